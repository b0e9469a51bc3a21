// The shell's own folder picker, as the configuration dialog's Browse button opens it: a
// timer on this thread fires inside the picker's modal loop, finds the picker, notes what it
// shows and answers it as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <windows.h>
#include <commctrl.h>

#include "dialogs/DialogShell.h"
#include "fakes/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct Answer {
    int button = IDCANCEL;   // what the timer presses in the picker
    std::string title;       // the title the picker should show
    std::string wanted;      // the folder name the picker should open at; empty: press at once
    int ticks = 0;           // timer ticks spent waiting for the picker to arrive there
    HWND picker = nullptr;   // the picker found
    bool titleShown = false; // a child of the picker shows the title
    std::string shown;       // the folder selected in the picker when the button was pressed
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

BOOL CALLBACK findTree(HWND child, LPARAM found)
{
    char name[32] = "";
    GetClassNameA(child, name, sizeof name);
    if (std::string(name) != WC_TREEVIEWA)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

HWND treeOf(HWND picker)
{
    HWND tree = nullptr;
    EnumChildWindows(picker, findTree, reinterpret_cast<LPARAM>(&tree));
    return tree;
}

HTREEITEM selectedItem(HWND tree)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// The name of the folder selected in the picker's folder tree.
std::string selectedFolder(HWND picker)
{
    HWND tree = treeOf(picker);
    HTREEITEM item = tree ? selectedItem(tree) : nullptr;
    if (!item)
        return "";
    char text[MAX_PATH] = "";
    TVITEMA data = {};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

// Clicks the selected folder, as a user does before OK: Wine's picker returns the folder of
// the last selection change it was told of, and one made while it opens may not be told.
void clickSelectedFolder(HWND picker)
{
    HWND tree = treeOf(picker);
    HTREEITEM item = tree ? selectedItem(tree) : nullptr;
    if (!item)
        return;
    const auto parent =
        reinterpret_cast<LPARAM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
    if (parent)
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, parent);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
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
    // Up to two seconds for the tree to open down to the folder; a picker that never does is
    // cancelled, and the test sees where it was.
    answer.shown = selectedFolder(answer.picker);
    if (!answer.wanted.empty() && answer.shown != answer.wanted && ++answer.ticks < 20)
        return;
    KillTimer(nullptr, timer);
    EnumChildWindows(answer.picker, findTitle, 0);
    if (!answer.wanted.empty() && answer.shown != answer.wanted)
        answer.button = IDCANCEL;
    if (answer.button == IDOK)
        clickSelectedFolder(answer.picker);
    PostMessageA(answer.picker, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED), 0);
}

// Runs the picker opened at `start`, the timer answering `button` once the picker shows
// `wanted` selected; 1 and the chosen folder, or 0.
int pick(int button, const std::string& start, const std::string& wanted, std::string* chosen)
{
    answer = Answer{};
    answer.button = button;
    answer.title = "Select a Booster folder";
    answer.wanted = wanted;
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

// Wine's picker now and then leaves a selection asked for while it opens unmade (about one
// start in four here); a picker that opens elsewhere five times running is a fault of ours.
TEST(FolderPicker, OpensAtTheGivenFolderWithTheTitleAndReturnsTheChoice)
{
    const std::string start = windowsPath(TestFiles_path("booster folder"));
    fs::create_directories(start);
    std::string chosen = "unchanged";
    int result = 0;
    for (int attempt = 0; attempt < 5 && answer.shown != "booster folder"; ++attempt)
        result = pick(IDOK, start, "booster folder", &chosen);
    ASSERT_EQ(result, 1);
    EXPECT_NE(answer.picker, nullptr);
    EXPECT_TRUE(answer.titleShown);
    EXPECT_EQ(answer.shown, "booster folder");
    EXPECT_EQ(_stricmp(chosen.c_str(), start.c_str()), 0) << chosen << " " << start;
}

TEST(FolderPicker, CancelledReturnsNothing)
{
    std::string chosen = "unchanged";
    EXPECT_EQ(pick(IDCANCEL, windowsPath(TestFiles_path("")), "", &chosen), 0);
    EXPECT_NE(answer.picker, nullptr);
    EXPECT_EQ(chosen, "unchanged");
}

} // namespace
