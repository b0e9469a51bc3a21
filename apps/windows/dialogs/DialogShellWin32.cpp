// The dialogs' shell calls on Windows: the shell's folder picker, ShellExecuteExA and a
// message box.
#include "DialogShell.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

// Opens the picker at the folder handed over in `data` once it is ready to take a selection;
// with no folder it opens where it likes.
static int CALLBACK BrowseCallbackProc(HWND picker, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED && data && *reinterpret_cast<const char*>(data))
        SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

int DialogShell_pickFolder(HWND owner, const char* title, const char* start, std::string* chosen)
{
    // The picker is a COM component; this thread may not have initialised COM yet.
    const HRESULT com = CoInitialize(nullptr);
    char displayName[MAX_PATH] = "";
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    info.lpfn = BrowseCallbackProc;
    info.lParam = reinterpret_cast<LPARAM>(start);
    int result = 0;
    if (LPITEMIDLIST item = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH] = "";
        if (SHGetPathFromIDListA(item, path)) {
            *chosen = path;
            result = 1;
        }
        IMalloc* shellMemory = nullptr;
        if (SUCCEEDED(SHGetMalloc(&shellMemory))) {
            shellMemory->Free(item);
            shellMemory->Release();
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

void DialogShell_openDocument(const char* document, int show)
{
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = nullptr;
    info.lpFile = document;
    info.lpParameters = nullptr;
    info.lpDirectory = nullptr;
    info.nShow = show;
    if (ShellExecuteExA(&info) && info.hProcess)
        CloseHandle(info.hProcess);
}

void DialogShell_tell(HWND owner, const char* text)
{
    MessageBoxA(owner, text, "Korvanta Configuration", MB_OK | MB_ICONWARNING);
}
