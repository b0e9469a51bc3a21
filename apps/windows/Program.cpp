#include "Program.h"

#include "Dialogs.h"
#include "MainWindow.h"
#include "TrayIcons.h"
#include "WorkingSet.h"
#include "app/Configuration.h"

int RunKorvanta(HINSTANCE instance, int* workerEnded)
{
    if (workerEnded)
        *workerEnded = 1;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, INSTANCE_MUTEX_NAME);
    if (!mutex)
        return 0;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another copy runs: end silently, without touching it.
        CloseHandle(mutex);
        return 0;
    }
    UseInstanceMutex(mutex);
    LoadTrayPictures(instance);
    // Start-up goes on without settings: the controller then refuses to connect and says
    // which setting is missing.
    ReadConfiguration();
    InitDialogBoxResources(instance);
    HWND window = CreateMainWindow(instance, nullptr);
    if (!window) {
        UseInstanceMutex(nullptr);
        CloseHandle(mutex);
        return 0;
    }
    TrimWorkingSet();

    MSG message;
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1)
            break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    UseInstanceMutex(nullptr);
    CloseHandle(mutex);
    if (workerEnded)
        *workerEnded = DidWorkerEnd();
    return code;
}
