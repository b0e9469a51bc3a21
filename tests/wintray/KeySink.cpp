// korvanta_keysink: the test's helper on the Windows side of the end-to-end run.
//   korvanta_keysink sink LOG        a focused window that appends every key message it gets
//                                    to LOG ("KEYDOWN 41", "CHAR 97", ...); on WM_APP + 1 it
//                                    appends "DOWN" and the keys that are down now
//   korvanta_keysink post CLASS MESSAGE WPARAM [TITLE]   posts to the window of that class
//                                    (and title); exit code 1 when there is none
//   korvanta_keysink find CLASS      exit code 0 when a window of that class exists
//   korvanta_keysink trayicons       prints how many icons the desktop's tray has shown since
//                                    it started, and how many balloons it shows now
// Numbers may be decimal or 0x hexadecimal.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char SINK_CLASS[] = "Korvanta Key Sink";
const UINT WM_REPORT_KEYS_DOWN = WM_APP + 1;
FILE* logFile = nullptr;

void logLine(const char* what, unsigned value)
{
    std::fprintf(logFile, "%s %u\n", what, value);
    std::fflush(logFile);
}

void logKeysDown()
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    std::string line = "DOWN";
    for (int vk = 1; vk < 256; ++vk)
        if ((state[vk] & 0x80) || (GetAsyncKeyState(vk) & 0x8000))
            line += " " + std::to_string(vk);
    std::fprintf(logFile, "%s\n", line.c_str());
    std::fflush(logFile);
}

LRESULT CALLBACK sinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN: logLine("KEYDOWN", static_cast<unsigned>(wParam)); return 0;
    case WM_KEYUP: logLine("KEYUP", static_cast<unsigned>(wParam)); return 0;
    case WM_SYSKEYDOWN: logLine("SYSKEYDOWN", static_cast<unsigned>(wParam)); return 0;
    case WM_SYSKEYUP: logLine("SYSKEYUP", static_cast<unsigned>(wParam)); return 0;
    case WM_CHAR: logLine("CHAR", static_cast<unsigned>(wParam)); return 0;
    case WM_SYSCHAR: logLine("SYSCHAR", static_cast<unsigned>(wParam)); return 0;
    case WM_REPORT_KEYS_DOWN: logKeysDown(); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

int sink(const char* path)
{
    logFile = std::fopen(path, "ab");
    if (!logFile)
        return 2;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = sinkProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = SINK_CLASS;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, SINK_CLASS, "Korvanta key sink", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 400,
                                  200, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 2;
    SetForegroundWindow(window);
    SetFocus(window);
    std::fprintf(logFile, "READY\n");
    std::fflush(logFile);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    std::fclose(logFile);
    return 0;
}

unsigned long number(const char* text) { return std::strtoul(text, nullptr, 0); }

// The desktop shell's tray makes a tooltip window, owned by the tray window, for every icon
// it shows (and keeps it when the icon goes); a balloon is a tooltip window of the balloon
// style, visible while it is shown.
struct TrayCount {
    HWND tray;
    int icons;
    int balloons;
};

BOOL CALLBACK countTrayWindow(HWND window, LPARAM context)
{
    auto* count = reinterpret_cast<TrayCount*>(context);
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (GetWindow(window, GW_OWNER) != count->tray || std::strcmp(name, "tooltips_class32") != 0)
        return TRUE;
    if (GetWindowLongA(window, GWL_STYLE) & TTS_BALLOON) {
        if (IsWindowVisible(window))
            ++count->balloons;
    } else {
        ++count->icons;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sink" && argc == 3)
        return sink(argv[2]);
    if (mode == "post" && (argc == 5 || argc == 6)) {
        HWND window = FindWindowA(argv[2], argc == 6 ? argv[5] : nullptr);
        if (!window)
            return 1;
        return PostMessageA(window, static_cast<UINT>(number(argv[3])), number(argv[4]), 0) ? 0 : 1;
    }
    if (mode == "find" && (argc == 3 || argc == 4))
        return FindWindowA(argv[2], argc == 4 ? argv[3] : nullptr) ? 0 : 1;
    if (mode == "trayicons") {
        TrayCount count{FindWindowA("Shell_TrayWnd", nullptr), 0, 0};
        if (count.tray)
            EnumWindows(countTrayWindow, reinterpret_cast<LPARAM>(&count));
        std::printf("%d %d\n", count.icons, count.balloons);
        return 0;
    }
    std::fprintf(
        stderr,
        "usage: korvanta_keysink sink LOG | post CLASS MESSAGE WPARAM [TITLE] | find CLASS [TITLE] | trayicons\n");
    return 2;
}
