// The configuration dialog: a window around the list logic of app/SetupLists.h. Each
// control event calls one SetupLists_ function, and the dialog then shows the record again.
//
// The sorted controls (language, symbols, port, selectable boosters) order their items
// themselves, which need not be the record's order; every item carries the index of its
// entry as item data, and items are matched to the record by that index, never by position.
#include <string>
#include <vector>
#include <windows.h>
#include <commctrl.h>

#include "../Dialogs.h"
#include "../ResourceIds.h"
#include "DialogProcedures.h"
#include "DialogShell.h"
#include "app/SetupLists.h"

static SetupLists* setup; // the lists, refilled at every opening; null when memory ran out
static HICON hIcon;       // the dialog's own icon, big and small
static HICON hSmallIcon;
static HICON hBrowseIcon, hRefreshIcon, hSelectIcon, hUnselectIcon, hUpIcon, hDownIcon;

static HICON loadIcon(HINSTANCE instance, int id, int size)
{
    return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

void InitDialogBoxResources(HINSTANCE instance)
{
    // The trackbars are common controls; their window class exists only after this.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (!setup)
        setup = SetupLists_create();
    if (!hIcon) {
        hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_DIALOG));
        hSmallIcon = loadIcon(instance, IDI_DIALOG, GetSystemMetrics(SM_CXSMICON));
        // The buttons are 14 dialog units square, room for a small icon.
        hBrowseIcon = loadIcon(instance, IDI_BROWSE, 16);
        hRefreshIcon = loadIcon(instance, IDI_REFRESH, 16);
        hSelectIcon = loadIcon(instance, IDI_SELECT, 16);
        hUnselectIcon = loadIcon(instance, IDI_UNSELECT, 16);
        hUpIcon = loadIcon(instance, IDI_UP, 16);
        hDownIcon = loadIcon(instance, IDI_DOWN, 16);
    }
}

static LRESULT sendItem(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

// The messages that differ between a combo box and a list box.
struct ItemMessages {
    UINT reset, add, setData, getData, count, setSelection, getSelection;
};
static const ItemMessages COMBO = {CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA,
                                   CB_GETCOUNT,     CB_SETCURSEL, CB_GETCURSEL};
static const ItemMessages LIST = {LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA,
                                  LB_GETCOUNT,     LB_SETCURSEL, LB_GETCURSEL};

// The control's position of the item that carries entry `index`, or -1.
static int positionOf(HWND dialog, int id, const ItemMessages& m, int index)
{
    const int count = static_cast<int>(sendItem(dialog, id, m.count));
    for (int position = 0; position < count; ++position) {
        if (sendItem(dialog, id, m.getData, position) == index)
            return position;
    }
    return -1;
}

// Shows a record item list in a control: an item per entry of `items`, named from `list`,
// carrying the entry's index; `chosen` (an item of `items`, -1 for none) selected.
static void showItems(HWND dialog, int id, const ItemMessages& m, const FileList* list, const std::vector<int>& items,
                      int chosen)
{
    sendItem(dialog, id, m.reset);
    for (int index : items) {
        const LRESULT position =
            sendItem(dialog, id, m.add, 0, reinterpret_cast<LPARAM>(FileList_getName(list, index)));
        if (position >= 0)
            sendItem(dialog, id, m.setData, static_cast<WPARAM>(position), index);
    }
    const int position = chosen >= 0 ? positionOf(dialog, id, m, items[chosen]) : -1;
    sendItem(dialog, id, m.setSelection, static_cast<WPARAM>(position));
}

// The record item that the control's selected item stands for, or -1.
static int chosenItem(HWND dialog, int id, const ItemMessages& m, const std::vector<int>& items)
{
    const LRESULT position = sendItem(dialog, id, m.getSelection);
    if (position < 0)
        return -1;
    const LRESULT index = sendItem(dialog, id, m.getData, static_cast<WPARAM>(position));
    for (size_t item = 0; item < items.size(); ++item) {
        if (items[item] == index)
            return static_cast<int>(item);
    }
    return -1;
}

static void enable(HWND dialog, int id, int enabled) { EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE); }

static void showButtons(HWND dialog)
{
    // Select stays clickable for a booster it refuses, so that the click can say why.
    enable(dialog, IDC_SELECT, setup->selectEnabled || !setup->selectRefusal.empty());
    enable(dialog, IDC_UNSELECT, setup->unselectEnabled);
    enable(dialog, IDC_UP, setup->upEnabled);
    enable(dialog, IDC_DOWN, setup->downEnabled);
}

// RefreshLists: both booster lists and the buttons, after every change of the lists.
static void RefreshLists(HWND dialog)
{
    showItems(dialog, IDC_SELECTABLE, LIST, setup->boosterList, setup->selectableItems, setup->selectableItem);
    sendItem(dialog, IDC_SELECTED, LB_RESETCONTENT);
    for (int index : setup->selectedItems) {
        const LRESULT position = sendItem(dialog, IDC_SELECTED, LB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(FileList_getName(setup->selectedList, index)));
        if (position >= 0)
            sendItem(dialog, IDC_SELECTED, LB_SETITEMDATA, static_cast<WPARAM>(position), index);
    }
    sendItem(dialog, IDC_SELECTED, LB_SETCURSEL, static_cast<WPARAM>(setup->selectedItem));
    showButtons(dialog);
}

static void setButtonIcon(HWND dialog, int id, HICON icon)
{
    sendItem(dialog, id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

static void OnInitDialog(HWND dialog)
{
    CenterWindow(dialog);
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmallIcon));
    setButtonIcon(dialog, IDC_BROWSE, hBrowseIcon);
    setButtonIcon(dialog, IDC_REFRESH, hRefreshIcon);
    setButtonIcon(dialog, IDC_SELECT, hSelectIcon);
    setButtonIcon(dialog, IDC_UNSELECT, hUnselectIcon);
    setButtonIcon(dialog, IDC_UP, hUpIcon);
    setButtonIcon(dialog, IDC_DOWN, hDownIcon);

    SetupLists_open(setup);

    sendItem(dialog, IDC_REPEAT_DELAY, TBM_SETRANGE, TRUE, MAKELPARAM(0, 3));
    sendItem(dialog, IDC_REPEAT_DELAY, TBM_SETPOS, TRUE, setup->repeatDelay);
    sendItem(dialog, IDC_REPEAT_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(0, 31));
    sendItem(dialog, IDC_REPEAT_SPEED, TBM_SETPOS, TRUE, setup->repeatSpeed);

    showItems(dialog, IDC_LANGUAGE, COMBO, setup->languageList, setup->languageItems, setup->languageItem);
    showItems(dialog, IDC_SYMBOLS, COMBO, setup->symbolsList, setup->symbolsItems, setup->symbolsItem);
    showItems(dialog, IDC_PORT, COMBO, setup->portList, setup->portItems, setup->portItem);

    SetDlgItemTextA(dialog, IDC_BOOSTER_FOLDER, setup->boosterFolder.c_str());
    RefreshLists(dialog);
}

// The whole text of the booster folder field. A folder whose search pattern would not fit
// MAX_PATH is refused: the user is told and the field's text is marked for correction.
static int readBoosterFolder(HWND dialog, std::string* folder)
{
    HWND edit = GetDlgItem(dialog, IDC_BOOSTER_FOLDER);
    const int length = GetWindowTextLengthA(edit);
    if (length > BOOSTER_FOLDER_LIMIT) {
        const std::string text = "The booster folder's path has " + std::to_string(length) +
                                 " characters; a booster folder may have at most " +
                                 std::to_string(BOOSTER_FOLDER_LIMIT) + ". Choose a folder with a shorter path.";
        DialogShell_tell(dialog, text.c_str());
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        return 0;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), length + 1)));
    *folder = text;
    return 1;
}

static void OnRefresh(HWND dialog)
{
    std::string folder;
    if (!readBoosterFolder(dialog, &folder))
        return;
    SetupLists_setBoosterFolder(setup, folder.c_str());
    SetupLists_refreshBoosters(setup);
    RefreshLists(dialog);
}

static void OnBrowse(HWND dialog)
{
    HWND edit = GetDlgItem(dialog, IDC_BOOSTER_FOLDER);
    const int length = GetWindowTextLengthA(edit);
    std::string start;
    // A text longer than any folder path cannot be opened in the picker anyway.
    if (length < MAX_PATH) {
        start.assign(static_cast<size_t>(length) + 1, '\0');
        start.resize(static_cast<size_t>(GetWindowTextA(edit, start.data(), length + 1)));
    }
    std::string chosen;
    if (!DialogShell_pickFolder(dialog, "Select a Booster folder", start.c_str(), &chosen))
        return;
    SetWindowTextA(edit, chosen.c_str());
    OnRefresh(dialog);
}

// Stores everything and asks the main window to reconnect; 0, with nothing stored, when the
// booster folder was refused.
static int OnApply(HWND dialog)
{
    std::string folder;
    if (!readBoosterFolder(dialog, &folder))
        return 0;
    const int delay = static_cast<int>(sendItem(dialog, IDC_REPEAT_DELAY, TBM_GETPOS));
    const int speed = static_cast<int>(sendItem(dialog, IDC_REPEAT_SPEED, TBM_GETPOS));
    SetupLists_setRepeat(setup, delay, speed);
    SetupLists_choosePort(setup, chosenItem(dialog, IDC_PORT, COMBO, setup->portItems));
    SetupLists_setBoosterFolder(setup, folder.c_str());
    // A failed write is not reported: the settings keep the new values for this run.
    SetupLists_apply(setup);
    PostMessageA(GetParent(dialog), WM_RECONNECT, 0, 0);
    return 1;
}

static void OnSelectableSelection(HWND dialog)
{
    SetupLists_markSelectable(setup, chosenItem(dialog, IDC_SELECTABLE, LIST, setup->selectableItems));
    showButtons(dialog);
}

static void OnSelectedSelection(HWND dialog)
{
    SetupLists_markSelected(setup, chosenItem(dialog, IDC_SELECTED, LIST, setup->selectedItems));
    showButtons(dialog);
}

static void OnSelect(HWND dialog)
{
    OnSelectableSelection(dialog);
    if (SetupLists_select(setup)) {
        RefreshLists(dialog);
    } else if (!setup->selectRefusal.empty()) {
        const std::string refusal = setup->selectRefusal;
        DialogShell_tell(dialog, refusal.c_str());
    }
}

// Unselect, Up and Down act on the active file selected in the list box now.
static void onSelectedButton(HWND dialog, int (*action)(SetupLists*))
{
    OnSelectedSelection(dialog);
    if (action(setup))
        RefreshLists(dialog);
}

static void OnUnselect(HWND dialog) { onSelectedButton(dialog, SetupLists_unselect); }
static void OnUp(HWND dialog) { onSelectedButton(dialog, SetupLists_moveUp); }
static void OnDown(HWND dialog) { onSelectedButton(dialog, SetupLists_moveDown); }

static void OnLanguageSelection(HWND dialog)
{
    SetupLists_chooseLanguage(setup, chosenItem(dialog, IDC_LANGUAGE, COMBO, setup->languageItems));
    RefreshLists(dialog);
}

static void OnSymbolsSelection(HWND dialog)
{
    SetupLists_chooseSymbols(setup, chosenItem(dialog, IDC_SYMBOLS, COMBO, setup->symbolsItems));
    RefreshLists(dialog);
}

INT_PTR CALLBACK SetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        if (!setup) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        OnInitDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND || !setup)
        return FALSE;
    const int id = LOWORD(wParam);
    const int event = HIWORD(wParam);
    switch (id) {
    case IDOK:
        if (OnApply(dialog))
            EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case IDC_APPLY: OnApply(dialog); return TRUE;
    case IDC_HELP_BUTTON: OnHelp(); return TRUE;
    // Selection changes are reported as not handled, like every other list notification.
    case IDC_LANGUAGE:
        if (event == CBN_SELCHANGE)
            OnLanguageSelection(dialog);
        return FALSE;
    case IDC_SYMBOLS:
        if (event == CBN_SELCHANGE)
            OnSymbolsSelection(dialog);
        return FALSE;
    case IDC_SELECTABLE:
        if (event == LBN_SELCHANGE)
            OnSelectableSelection(dialog);
        return FALSE;
    case IDC_SELECTED:
        if (event == LBN_SELCHANGE)
            OnSelectedSelection(dialog);
        return FALSE;
    }
    if (event != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDC_BROWSE: OnBrowse(dialog); return TRUE;
    case IDC_REFRESH: OnRefresh(dialog); return TRUE;
    case IDC_SELECT: OnSelect(dialog); return TRUE;
    case IDC_UNSELECT: OnUnselect(dialog); return TRUE;
    case IDC_UP: OnUp(dialog); return TRUE;
    case IDC_DOWN: OnDown(dialog); return TRUE;
    default: return FALSE;
    }
}

int SetupDialogBox(HINSTANCE instance, HWND parent)
{
    if (!setup)
        return 0;
    return static_cast<int>(DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), parent, SetupDlgProc, 0));
}
