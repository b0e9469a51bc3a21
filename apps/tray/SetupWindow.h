#pragma once
#include <QString>

class QComboBox;
class QDialog;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QToolButton;
class QWidget;
struct SetupLists;

// The configuration window: the widgets that show the configuration dialog's record
// (app/SetupLists.h). Every control's event calls the record's operation and shows the
// record again; the window keeps no list rules of its own.
//
// Each control has an object name, which the tests use to find it: repeatDelay,
// repeatSpeed, language, symbols, port, boosterFolder, browse, refresh, selectable, select,
// unselect, up, down, selected, ok, apply, cancel, help.
struct SetupWindow {
    QDialog* dialog;
    SetupLists* lists;

    QSlider* repeatDelay; // 0 short to 3 long
    QSlider* repeatSpeed; // 0 slow to 31 fast
    QComboBox* language;
    QComboBox* symbols;
    QComboBox* port;
    QLineEdit* boosterFolder;
    QToolButton* browse;
    QToolButton* refresh;
    QListWidget* selectable; // boosters not active, sorted
    QToolButton* select;
    QToolButton* unselect;
    QToolButton* up;
    QToolButton* down;
    QListWidget* selected; // active files in load order
    QPushButton* ok;
    QPushButton* apply;
    QPushButton* cancel;
    QPushButton* help;

    // While the record is being shown, the widgets' change signals are not the user's.
    bool showing;
};

// The window, filled from the stored settings and the folders, not shown yet. Closing it
// (OK, Cancel, Esc, the close box) only hides it; the owner deletes it. Null when memory ran
// out for the lists.
SetupWindow* SetupWindow_create(QWidget* parent);
void SetupWindow_delete(SetupWindow* window);

// Shows the record in the widgets again.
void SetupWindow_show(SetupWindow* window);

// OK and Apply: stores everything, and asks a running connection to start again with it.
void SetupWindow_apply(SetupWindow* window);

// Opens the manual with the desktop's program for it (also the tray menu's Help).
void OpenHelp();
