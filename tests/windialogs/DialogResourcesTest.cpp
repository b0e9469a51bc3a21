// The dialogs as their resources make them: controls, texts, styles, positions, pictures; the
// about box; and every icon and bitmap of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>
#include <commctrl.h>

#include "Dialogs.h"
#include "RecordingDialogShell.h"
#include "ResourceIds.h"
#include "app/Configuration.h"
#include "dialogs/DialogProcedures.h"
#include "fakes/FakeSettings.h"

namespace {

// The running executable's module, from which every dialog, icon and bitmap here is loaded, so the
// resources must be linked into the test program itself.
HINSTANCE self() { return GetModuleHandleA(nullptr); }

// Reads at most 299 characters of a window's text; a longer text comes back cut short, and a
// failed read returns the empty string the buffer starts with.
std::string textOf(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The class name, read the same way into a 64-byte buffer.
std::string classOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Checks the window against the primary screen with the same integer halving: a 300-pixel-wide
// window on a 1024-pixel screen must start at x 362, and any odd leftover pixel falls to the
// right.
void expectCentred(HWND window)
{
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

// The configuration dialog over settings with no files at all: only its controls matter here.
class SetupDialogControls : public ::testing::Test {
protected:
    // Made by SetUp, destroyed by TearDown.
    HWND dialog = nullptr;

    // The settings hold an empty port and empty active files. The configuration is read and the
    // dialog resources are initialised before CreateDialogParamA, the same order as open() in
    // SetupDialogTest. If ReadConfiguration does not return 1, the fixture stops.
    void SetUp() override
    {
        RecordingDialogShell_reset();
        FakeSettings_reset();
        FakeSettings_setProgramFolder("C:\\nowhere\\");
        FakeSettings_set(SETTING_KEYBOARD_EVENT_DELAY, "0");
        FakeSettings_set(SETTING_CONNECTIONS_FAILED, "0");
        FakeSettings_set(SETTING_REPEAT_RATE_DELAY, "0");
        FakeSettings_set(SETTING_BOOSTER_FOLDER, "C:\\nowhere");
        FakeSettings_set(SETTING_ACTIVE_PORT, "");
        FakeSettings_set(SETTING_ACTIVE_FILES, "");
        ASSERT_EQ(ReadConfiguration(), 1);
        InitDialogBoxResources(self());
        dialog = CreateDialogParamA(self(), MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
    }

    void TearDown() override { DestroyWindow(dialog); }
};

// Each style bit is checked on its own, so each missing one is a separate failure. WS_EX_APPWINDOW
// gives the taskbar button, and both the big and the small icon must be set.
TEST_F(SetupDialogControls, TheDialogHasItsTitleIconsTaskbarButtonAndIsCentred)
{
    EXPECT_EQ(textOf(dialog), "Korvanta Configuration");
    const LONG_PTR style = GetWindowLongPtrA(dialog, GWL_STYLE);
    for (LONG_PTR bit : {LONG_PTR{WS_CAPTION}, LONG_PTR{WS_SYSMENU}, LONG_PTR{WS_VISIBLE}, LONG_PTR{WS_POPUP}})
        EXPECT_EQ(style & bit, bit);
    EXPECT_TRUE(GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), 0);
    expectCentred(dialog);
}

// One row of the control table: the id, the class name GetClassNameA must report, the window text,
// the place, and two masks of style bits.
struct ControlCase {
    int id;
    const char* windowClass;
    const char* text;
    RECT place;    // x, y, width, height in dialog units
    LONG_PTR bits; // style bits it must have
    // Style bits the control must lack; 0 checks none.
    LONG_PTR without;
};

// Each table row runs as its own test over a dialog freshly made by SetupDialogControls.
class SetupDialogControl : public SetupDialogControls, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(SetupDialogControl, HasItsClassTextStyleAndPlace)
{
    const ControlCase& c = GetParam();
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(classOf(control).c_str(), c.windowClass);
    // Combo boxes and list boxes are given "" in the table, and their text is not compared.
    if (std::string(c.windowClass) != "ComboBox" && std::string(c.windowClass) != "ListBox") {
        EXPECT_EQ(textOf(control), c.text);
    }
    const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
    EXPECT_EQ(style & c.bits, c.bits);
    EXPECT_EQ(style & c.without, 0);

    // Each of x, y, width and height is converted to pixels by itself, as the dialog does.
    RECT expected = c.place;
    // expected.right and expected.bottom hold a width and a height. After mapping, they are
    // compared with the measured width and height, not with edges.
    ASSERT_TRUE(MapDialogRect(dialog, &expected));
    RECT actual;
    GetWindowRect(control, &actual);
    // GetWindowRect gives screen coordinates. The RECT is passed as its two corner POINTs and
    // moved into the dialog's client coordinates, where the mapped dialog units apply.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right - actual.left, expected.right);
    // A drop-down list is as high as its closed field (its resource height is the open
    // list's), and a list box shrinks to a whole number of items.
    const std::string kind = c.windowClass;
    if (kind != "ComboBox" && kind != "ListBox") {
        EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
    }
}

// Shared by the three combo boxes: a sorted drop-down list with a tab stop.
const LONG_PTR COMBO = CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP;
// Shared by the six picture buttons. Each of them must also lack BS_DEFPUSHBUTTON, so that only OK
// is the default button.
const LONG_PTR ICON_BUTTON = BS_ICON | WS_TABSTOP;

// Both trackbars must lack TBS_VERT, so they lie horizontally. IDC_SELECTED must lack LBS_SORT,
// because its order is the load order that SetupDialogTest checks, while IDC_SELECTABLE sorts.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupDialogControl,
    ::testing::Values(
        ControlCase{
            IDC_REPEAT_DELAY, TRACKBAR_CLASSA, "Slider2", {65, 31, 153, 15}, TBS_AUTOTICKS | WS_TABSTOP, TBS_VERT},
        ControlCase{
            IDC_REPEAT_SPEED, TRACKBAR_CLASSA, "Slider1", {64, 72, 153, 18}, TBS_AUTOTICKS | WS_TABSTOP, TBS_VERT},
        ControlCase{IDC_LANGUAGE, "ComboBox", "", {14, 114, 67, 143}, COMBO, 0},
        ControlCase{IDC_SYMBOLS, "ComboBox", "", {99, 114, 67, 143}, COMBO, 0},
        ControlCase{IDC_PORT, "ComboBox", "", {185, 114, 67, 143}, COMBO, 0},
        ControlCase{IDC_BROWSE, "Button", "Browse", {14, 152, 14, 14}, ICON_BUTTON, BS_DEFPUSHBUTTON},
        ControlCase{IDC_BOOSTER_FOLDER, "Edit", "C:\\nowhere", {34, 152, 198, 14}, ES_AUTOHSCROLL | WS_TABSTOP, 0},
        ControlCase{IDC_REFRESH, "Button", "Refresh", {238, 152, 14, 14}, ICON_BUTTON, BS_DEFPUSHBUTTON},
        ControlCase{IDC_SELECTABLE, "ListBox", "", {14, 172, 106, 74}, LBS_SORT | LBS_NOTIFY | WS_TABSTOP, 0},
        ControlCase{IDC_SELECT, "Button", "Select", {126, 172, 14, 14}, ICON_BUTTON, BS_DEFPUSHBUTTON},
        ControlCase{IDC_UNSELECT, "Button", "Unselect", {126, 192, 14, 14}, ICON_BUTTON, BS_DEFPUSHBUTTON},
        ControlCase{IDC_UP, "Button", "Up", {126, 212, 14, 14}, ICON_BUTTON, BS_DEFPUSHBUTTON},
        ControlCase{IDC_DOWN, "Button", "Down", {126, 232, 14, 14}, ICON_BUTTON, BS_DEFPUSHBUTTON},
        ControlCase{IDC_SELECTED, "ListBox", "", {146, 172, 106, 74}, LBS_NOTIFY | WS_TABSTOP, LBS_SORT},
        ControlCase{IDOK, "Button", "OK", {7, 260, 56, 14}, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
        ControlCase{IDC_APPLY, "Button", "Apply", {73, 260, 56, 14}, WS_TABSTOP, BS_DEFPUSHBUTTON},
        ControlCase{IDCANCEL, "Button", "Cancel", {139, 260, 56, 14}, WS_TABSTOP, BS_DEFPUSHBUTTON},
        ControlCase{IDC_HELP_BUTTON, "Button", "&Help", {204, 260, 56, 14}, WS_TABSTOP, BS_DEFPUSHBUTTON}));

TEST_F(SetupDialogControls, TheIconButtonsShowTheirPictures)
{
    for (int id : {IDC_BROWSE, IDC_REFRESH, IDC_SELECT, IDC_UNSELECT, IDC_UP, IDC_DOWN}) {
        SCOPED_TRACE(id);
        // BM_GETIMAGE with IMAGE_ICON returns the icon set on the button, or 0 if none is set.
        EXPECT_NE(SendDlgItemMessageA(dialog, id, BM_GETIMAGE, IMAGE_ICON, 0), 0);
    }
}

// The labels and group boxes have no id; they are found by their text, in tab order.
TEST_F(SetupDialogControls, TheLabelsAndGroupBoxesReadAsTheyShould)
{
    std::vector<std::string> texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const bool picture =
            classOf(child) == "Static" && (GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
        // Controls without an id report -1. The bitmap pictures are skipped by their style,
        // whatever their id.
        if (GetDlgCtrlID(child) == -1 && !picture)
            texts.push_back(textOf(child));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Korvanta Character Repeat S&ettings", "Repeat &Delay:", "Short", "Long",
                                               "&Repeat Speed:", "Slow", "Fast", "Select &Language", "Select &Symbols",
                                               "Select &Port", "Select &Boosters"}));
}

// The SS_BITMAP statics are expected in child order: first one of 24 by 24, then one of 24 by 14.
// These are the sizes BitmapResources requires of IDB_REPEAT_DELAY and IDB_REPEAT_SPEED.
TEST_F(SetupDialogControls, TheSliderPicturesAreTheRepeatBitmaps)
{
    int pictures = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP)
            continue;
        // STM_GETIMAGE returns the bitmap the static shows, and GetObjectA fills in its BITMAP
        // description to give the size.
        const HBITMAP shown = reinterpret_cast<HBITMAP>(SendMessageA(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
        ASSERT_NE(shown, nullptr);
        BITMAP bitmap;
        ASSERT_TRUE(GetObjectA(shown, sizeof bitmap, &bitmap));
        EXPECT_EQ(bitmap.bmWidth, 24);
        EXPECT_EQ(bitmap.bmHeight, pictures == 0 ? 24 : 14);
        ++pictures;
    }
    EXPECT_EQ(pictures, 2);
}

// ---- the about box

TEST(AboutBox, IsCentredWithItsIconAndClosesWithOkOrEscape)
{
    // The box is made twice, closed once with OK and once with Cancel, which is the command the
    // Escape key sends in a dialog. Everything is checked afresh each time.
    for (int button : {IDOK, IDCANCEL}) {
        HWND box = CreateDialogParamA(self(), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, AboutDlgProc, 0);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(textOf(box), "About Korvanta");
        EXPECT_NE(SendMessageA(box, WM_GETICON, ICON_BIG, 0), 0);
        EXPECT_NE(SendMessageA(box, WM_GETICON, ICON_SMALL, 0), 0);
        expectCentred(box);
        std::vector<std::string> texts;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            texts.push_back(textOf(child));
        // Exactly four children are expected. The second must name the program, the third must
        // hold some text, and the last is the OK button; the first child's text is not checked.
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_NE(texts[1].find("Korvanta"), std::string::npos);
        EXPECT_FALSE(texts[2].empty());
        EXPECT_EQ(texts[3], "OK");
        EXPECT_TRUE(IsWindowVisible(box));
        // The click arrives as the command the button itself sends, and the box must then be
        // hidden. DestroyWindow follows either way.
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        EXPECT_FALSE(IsWindowVisible(box));
        DestroyWindow(box);
    }
}

// ---- the pictures

// The sizes of the images an icon resource holds, from its directory in the resources.
std::vector<int> iconSizes(int id)
{
    std::vector<int> sizes;
    // An RT_GROUP_ICON directory is a 6-byte header followed by one 14-byte entry per image; the
    // first two bytes of each entry are its width and height.
    HRSRC found = FindResourceA(self(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    // An absent icon gives an empty list, which then fails the comparison with {16, 32}.
    if (!found)
        return sizes;
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(self(), found)));
    const DWORD size = SizeofResource(self(), found);
    // Fewer than 6 bytes cannot hold the header, so no count is read.
    if (!data || size < 6)
        return sizes;
    // The image count is the little-endian 16-bit value at offset 4.
    const int count = data[4] | data[5] << 8;
    // The loop stops before any entry that would run past the resource. For example, a count of 2
    // needs 6 + 2 × 14 = 34 bytes.
    for (int i = 0; i < count && 6 + 14u * (i + 1) <= size; ++i) {
        const unsigned char* entry = data + 6 + 14 * i;
        EXPECT_EQ(entry[0], entry[1]) << "a square icon";
        // In the icon format, a width byte of 0 means 256 pixels.
        sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
    }
    return sizes;
}

// Runs once for each icon id in the Ids list below.
class IconResource : public ::testing::TestWithParam<int> {};

TEST_P(IconResource, HoldsA16And32PixelImage)
{
    EXPECT_EQ(iconSizes(GetParam()), (std::vector<int>{16, 32}));
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        // Each size is requested in turn, and the colour bitmap made for it must have exactly
        // those dimensions.
        HICON icon = static_cast<HICON>(LoadImageA(self(), MAKEINTRESOURCEA(GetParam()), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info;
        // GetIconInfo creates colour and mask bitmaps that the caller must delete, which the end
        // of the loop does.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour;
        ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof colour, &colour));
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, IconResource,
                         ::testing::Values(IDI_CONNECTED, IDI_DISCONNECTED, IDI_DIALOG, IDI_CAPS_LOCK, IDI_FUNC_LOCK,
                                           IDI_NUM_LOCK, IDI_KSHIFT_LOCK, IDI_UP, IDI_DOWN, IDI_SELECT, IDI_UNSELECT,
                                           IDI_BROWSE, IDI_REFRESH));

TEST(BitmapResources, AreSizedForTheirPlaceBesideTheSliders)
{
    const struct {
        int id, width, height;
    } bitmaps[] = {{IDB_REPEAT_DELAY, 24, 24}, {IDB_REPEAT_SPEED, 24, 14}};
    for (const auto& b : bitmaps) {
        SCOPED_TRACE(b.id);
        // A size of 0 by 0 with no flags loads the bitmap at the size stored in the resource.
        HBITMAP loaded = static_cast<HBITMAP>(LoadImageA(self(), MAKEINTRESOURCEA(b.id), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(loaded, nullptr);
        BITMAP bitmap;
        ASSERT_TRUE(GetObjectA(loaded, sizeof bitmap, &bitmap));
        EXPECT_EQ(bitmap.bmWidth, b.width);
        EXPECT_EQ(bitmap.bmHeight, b.height);
        DeleteObject(loaded);
    }
}

} // namespace
