// A test fixture standing in for the tray program in the setup program's test while that
// program is not part of the build: it has what the test looks for (a window of the tray
// program's class, ended by WM_CLOSE) and nothing else.

#include <windows.h>

static LRESULT CALLBACK standInWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = standInWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "Korvanta Control Application";
    if (!RegisterClassA(&windowClass))
        return 1;
    // Invisible, like the tray program's main window.
    if (!CreateWindowA(windowClass.lpszClassName, "Korvanta stand-in", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                       nullptr, instance, nullptr))
        return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
