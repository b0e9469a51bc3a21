#pragma once
// A stand-in for the dialogs' shell calls (dialogs/DialogShell.h) that records every call and
// answers the folder picker as the test says.
#include <string>
#include <vector>
#include <windows.h>

struct FolderPick {
    HWND owner;
    std::string title;
    std::string start;
};

struct OpenedDocument {
    std::string document;
    int show;
};

// Forgets every call; the picker is then cancelled.
void RecordingDialogShell_reset();
// The folder the next pickers choose; empty: the user cancels.
void RecordingDialogShell_choose(const std::string& folder);

std::vector<FolderPick> RecordingDialogShell_picks();
std::vector<OpenedDocument> RecordingDialogShell_opened();
// The texts the user was told, in order.
std::vector<std::string> RecordingDialogShell_told();
