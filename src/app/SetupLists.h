#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileList.h"

// The configuration dialog's logic without its window: the lists it shows, what each of its
// controls holds, and what each control does. A Windows dialog and a command-line front end
// drive the same record; each control's event calls one function here, and the front end
// then shows the record again.
//
// The controls:
//   - language choice (a sorted drop-down list): the files of the language folder;
//   - symbols choice (the same): the files of the symbols folder;
//   - port choice (the same): the available ports;
//   - repeat delay slider (0 short to 3 long) and repeat speed slider (0 slow to 31 fast);
//   - booster folder (a text field) with a Refresh button;
//   - selectable boosters (a sorted list): the booster folder's files not active yet;
//   - active files (a list in load order): language, symbols and booster files, with the
//     buttons Select, Unselect, Up and Down.
// A sorted control shows its items ordered by name, ignoring ASCII letter case. An item list
// below holds, for each item in the order shown, the index of the entry it stands for; an
// item number is a position in that order, -1 for none.
//
// The repeat byte sent to the device: bits 5 and 6 the delay, bits 0 to 4 31 - speed (so 0
// is the fastest repeat), bit 7 clear.

struct SetupLists {
    FileList* languageList; // type 'l', names without ".kvf"
    FileList* symbolsList;  // type 's', names without ".kvf"
    FileList* portList;     // types 'c' and 'u'
    FileList* boosterList;  // type 'b', names without ".bst"
    FileList* selectedList; // the working copy of the active files, in load order

    std::vector<int> languageItems; // languageList indexes, sorted by name
    int languageItem;
    std::vector<int> symbolsItems; // symbolsList indexes, sorted by name
    int symbolsItem;
    std::vector<int> portItems; // portList indexes, sorted by name
    int portItem;
    std::vector<int> selectableItems; // boosterList indexes not in selectedList, sorted by name
    int selectableItem;
    std::vector<int> selectedItems; // selectedList indexes, in load order
    int selectedItem;

    int repeatDelay; // 0 to 3
    int repeatSpeed; // 0 to 31
    std::string boosterFolder;

    // Whether each button works now.
    int selectEnabled;
    // Why Select does not work for the marked selectable booster, for the front end to show;
    // empty when it works or nothing is marked. The active files are stored as one text with
    // ';' between the entries, so a booster whose name holds ';' cannot be one of them.
    std::string selectRefusal;
    int unselectEnabled;
    int upEnabled;
    int downEnabled;
};

// The five lists, empty, and every control empty; null when memory ran out.
SetupLists* SetupLists_create();
void SetupLists_delete(SetupLists* setup);

// Appends every entry of `folder` whose name ends in `suffix` (ASCII letter case ignored),
// without the suffix, with `type`, in name order. Folders count like files. Returns 0 with
// `list` unchanged when the folder cannot be read or nothing matches, 0 also when memory ran
// out; else 1.
int AddFiles(FileList* list, const char* folder, const char* suffix, char type);

// The repeat byte for the two sliders' positions, and the positions for a byte (a delay
// above 3 shows as 3, as the slider cannot go further).
uint8_t RepeatByte_fromSliders(int delay, int speed);
void RepeatByte_toSliders(uint8_t repeatByte, int* delay, int* speed);

// Fills everything from the stored settings (Configuration.h) and the folders: the three
// folder lists, the ports, the active files, the sliders, the booster folder. The language
// and symbols choices show the active ones; an active language or symbols file that the
// folder no longer has leaves the active files. The port choice is the first port, in the
// order shown, whose name begins with the stored port (letter case ignored), or none.
void SetupLists_open(SetupLists* setup);

// Rebuilds both booster lists from the lists; an active file that is no longer in the
// language, symbols or booster list leaves the active files. Both lists then have no
// selection, and the buttons follow.
void SetupLists_refresh(SetupLists* setup);

// Chooses a language (an item of languageItems, -1 for none): the active language is
// replaced at its place in the load order, or, when there was none, the new one is added
// last. The same for the symbols. Choosing a port only marks it.
void SetupLists_chooseLanguage(SetupLists* setup, int item);
void SetupLists_chooseSymbols(SetupLists* setup, int item);
void SetupLists_choosePort(SetupLists* setup, int item);

// Moves the sliders, each held within its range.
void SetupLists_setRepeat(SetupLists* setup, int delay, int speed);

// Marks an item of the selectable or the active list as selected (-1: none) and enables
// the buttons: Select with a selectable booster whose name has no ';'; Unselect with an active booster (language
// and symbols files cannot be unselected); Up with an active item that is not the first;
// Down with one that is not the last.
void SetupLists_markSelectable(SetupLists* setup, int item);
void SetupLists_markSelected(SetupLists* setup, int item);

// The buttons. Each does nothing and returns 0 while it is not enabled, else returns 1.
// Select puts the selected booster first in the load order. Unselect removes the selected
// active booster. Up and Down move the selected active file one place and keep it selected.
int SetupLists_select(SetupLists* setup);
int SetupLists_unselect(SetupLists* setup);
int SetupLists_moveUp(SetupLists* setup);
int SetupLists_moveDown(SetupLists* setup);

// The booster folder's text field, and Refresh: the selectable boosters are read again from
// the folder in the text field, and active boosters not in it leave the active files. The
// stored booster folder changes only with SetupLists_apply.
void SetupLists_setBoosterFolder(SetupLists* setup, const char* folder);
void SetupLists_refreshBoosters(SetupLists* setup);

// Stores everything, changed or not: the repeat byte, the chosen port (with no port chosen
// the stored one stays), the booster folder's text and the active files. Returns 1 when every
// value was written to the store, 0 otherwise. The caller then asks a running connection to
// restart with the new settings (reconnectKorvanta).
int SetupLists_apply(SetupLists* setup);
