// The shell's own folder picker, as the configuration dialog's Browse button opens it: a
// timer on this thread fires inside the picker's modal loop, finds the picker, notes what it
// shows and answers it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <windows.h>

#include "dialogs/DialogShell.h"
#include "fakes/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct Answer {
    int button = IDCANCEL;   // what the timer presses in the picker
    HWND picker = nullptr;   // the picker found
    bool titleShown = false; // a child of the picker shows the title
    std::string title;
};

Answer answer;

BOOL CALLBACK findTitle(HWND child, LPARAM)
{
    char text[300] = "";
    GetWindowTextA(child, text, sizeof text);
    if (answer.title == text)
        answer.titleShown = true;
    return TRUE;
}

BOOL CALLBACK findPicker(HWND window, LPARAM)
{
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "#32770" && IsWindowVisible(window)) {
        answer.picker = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK pressButton(HWND, UINT, UINT_PTR timer, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), findPicker, 0);
    if (!answer.picker)
        return; // not shown yet: the next tick looks again
    KillTimer(nullptr, timer);
    EnumChildWindows(answer.picker, findTitle, 0);
    PostMessageA(answer.picker, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED), 0);
}

// Runs the picker with the timer answering `button`; 1 and the chosen folder, or 0.
int pick(int button, const std::string& start, std::string* chosen)
{
    answer = Answer{};
    answer.button = button;
    answer.title = "Select a Booster folder";
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, pressButton);
    EXPECT_NE(timer, 0u);
    const int result = DialogShell_pickFolder(nullptr, answer.title.c_str(), start.c_str(), chosen);
    KillTimer(nullptr, timer);
    return result;
}

std::string windowsPath(const std::string& path)
{
    std::string text = fs::path(path).lexically_normal().string();
    for (char& c : text)
        c = c == '/' ? '\\' : c;
    return text;
}

TEST(FolderPicker, OpensAtTheGivenFolderWithTheTitleAndReturnsTheChoice)
{
    const std::string start = windowsPath(TestFiles_path("booster folder"));
    fs::create_directories(start);
    std::string chosen = "unchanged";
    ASSERT_EQ(pick(IDOK, start, &chosen), 1);
    EXPECT_NE(answer.picker, nullptr);
    EXPECT_TRUE(answer.titleShown);
    EXPECT_EQ(_stricmp(chosen.c_str(), start.c_str()), 0) << chosen << " " << start;
}

TEST(FolderPicker, CancelledReturnsNothing)
{
    std::string chosen = "unchanged";
    EXPECT_EQ(pick(IDCANCEL, windowsPath(TestFiles_path("")), &chosen), 0);
    EXPECT_NE(answer.picker, nullptr);
    EXPECT_EQ(chosen, "unchanged");
}

} // namespace
