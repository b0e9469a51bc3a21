/*
 * Records each call the dialogs make to the DialogShell functions in file-level vectors, and
 * answers every folder pick with one stored folder, which RecordingDialogShell_choose sets and
 * RecordingDialogShell_reset clears. The getters return copies of the records.
 */
#include "RecordingDialogShell.h"

#include "dialogs/DialogShell.h"

static std::vector<FolderPick> picks;
static std::vector<OpenedDocument> opened;
static std::vector<std::string> told;
static std::string chosenFolder;

void RecordingDialogShell_reset()
{
    picks.clear();
    opened.clear();
    told.clear();
    chosenFolder.clear();
}

void RecordingDialogShell_choose(const std::string& folder) { chosenFolder = folder; }
std::vector<FolderPick> RecordingDialogShell_picks() { return picks; }
std::vector<OpenedDocument> RecordingDialogShell_opened() { return opened; }
std::vector<std::string> RecordingDialogShell_told() { return told; }

int DialogShell_pickFolder(HWND owner, const char* title, const char* start, std::string* chosen)
{
    picks.push_back({owner, title, start});
    // With no folder chosen, the pick reports a cancel and leaves *chosen untouched.
    if (chosenFolder.empty())
        return 0;
    *chosen = chosenFolder;
    return 1;
}

void DialogShell_openDocument(const char* document, int show) { opened.push_back({document, show}); }

void DialogShell_tell(HWND, const char* text) { told.push_back(text); }
