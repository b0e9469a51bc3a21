#pragma once
#include <string>
#include <windows.h>

// What the dialogs ask of the desktop shell and cannot see answered inside their own
// windows: the folder picker, opening a document with its default program, and a message to
// the user. DialogShellWin32.cpp calls the shell; the dialog tests link a recording
// stand-in instead.

// Shows the folder picker owned by `owner`, with `title`, restricted to file-system folders
// and opened at `start`. 1 with the chosen folder's path in `chosen`; 0 when the user
// cancelled or the choice has no file-system path.
int DialogShell_pickFolder(HWND owner, const char* title, const char* start, std::string* chosen);

// Opens `document` with its default verb, no parameters, no working folder, shown as `show`
// (an SW_ value). The result is not reported.
void DialogShell_openDocument(const char* document, int show);

// Tells the user why something the dialog was asked to do was refused; returns when the
// user has read it.
void DialogShell_tell(HWND owner, const char* text);
