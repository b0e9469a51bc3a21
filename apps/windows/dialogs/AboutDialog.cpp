// The about box: the program's icon, name and what it does.
#include "../Dialogs.h"
#include "../ResourceIds.h"
#include "DialogProcedures.h"

// The connected picture at both sizes, loaded from the dialog's own module the first time
// the box opens and kept for the life of the process.
static HICON hIcon;
static HICON hSmallIcon;

static void loadIcons(HINSTANCE instance)
{
    if (!hIcon)
        hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_CONNECTED));
    if (!hSmallIcon)
        hSmallIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_CONNECTED), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                   LR_DEFAULTCOLOR));
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterWindow(dialog);
        loadIcons(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)));
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
        SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmallIcon));
        return TRUE;
    case WM_COMMAND:
        // OK, Esc and the close box
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

int AboutDialogBox(HINSTANCE instance, HWND parent)
{
    return static_cast<int>(DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ABOUT), parent, AboutDlgProc, 0));
}
