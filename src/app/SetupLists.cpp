/*
 * Holds the settings dialog's lists without any window. SetupLists_open fills the file lists from
 * the configured folders, the ports and the active files. Each choose, mark, select and move call
 * then edits selectedList and calls SetupLists_refresh, which rebuilds the item arrays and the
 * button flags. An item is a position in a control's sorted order, mapped to a list index through
 * the matching Items vector, while selectedItems keeps the active files' own order.
 * SetupLists_apply writes the edited values back to the configuration.
 */
#include "app/SetupLists.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/Configuration.h"
#include "core/AsciiCase.h"

namespace fs = std::filesystem;

// The order of a sorted control: by name ignoring ASCII letter case, then byte by byte.
static bool shownBefore(const char* a, const char* b)
{
    // Compares lowercased bytes up to the first difference; names equal except for case fall back
    // to strcmp, so "ABC" sorts before "abc" because 'A' is below 'a'.
    for (size_t i = 0;; ++i) {
        const char x = AsciiCase_lower(a[i]), y = AsciiCase_lower(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        if (x == '\0')
            return std::strcmp(a, b) < 0;
    }
}

// The indexes of `list`'s entries that `keep` accepts, in the order a sorted control shows them.
template <typename Keep>
static std::vector<int> sortedItems(const FileList* list, Keep keep)
{
    std::vector<int> items;
    for (int i = 0; i < FileList_getCount(list); ++i) {
        if (keep(i))
            items.push_back(i);
    }
    // stable_sort keeps entries with identical names in list order.
    std::stable_sort(items.begin(), items.end(), [list](int a, int b) {
        return shownBefore(FileList_getName(list, a), FileList_getName(list, b));
    });
    return items;
}

static std::vector<int> allSorted(const FileList* list)
{
    return sortedItems(list, [](int) { return true; });
}

// The item that shows entry `index`, or -1.
static int itemOf(const std::vector<int>& items, int index)
{
    const auto found = std::find(items.begin(), items.end(), index);
    // Returns the position within items, not the list index.
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

static int validItem(const std::vector<int>& items, int item)
{
    // Any item out of range, -1 included, becomes -1, meaning nothing is marked.
    return item >= 0 && item < static_cast<int>(items.size()) ? item : -1;
}

// The index of the first entry with this name and type, or -1.
static int indexOf(const FileList* list, const char* name, char type)
{
    for (int i = 0; i < FileList_getCount(list); ++i) {
        if (FileList_getType(list, i) == type && std::strcmp(FileList_getName(list, i), name) == 0)
            return i;
    }
    return -1;
}

SetupLists* SetupLists_create()
{
    // nothrow new yields null instead of throwing.
    SetupLists* setup = new (std::nothrow) SetupLists{};
    if (!setup)
        return nullptr;
    setup->languageList = FileList_create();
    setup->symbolsList = FileList_create();
    setup->portList = FileList_create();
    setup->boosterList = FileList_create();
    setup->selectedList = FileList_create();
    setup->languageItem = setup->symbolsItem = setup->portItem = -1;
    setup->selectableItem = setup->selectedItem = -1;
    if (!setup->languageList || !setup->symbolsList || !setup->portList || !setup->boosterList ||
        !setup->selectedList) {
        // A half-made setup is released through SetupLists_delete before null is returned.
        SetupLists_delete(setup);
        return nullptr;
    }
    return setup;
}

void SetupLists_delete(SetupLists* setup)
{
    if (!setup)
        return;
    FileList_delete(setup->languageList);
    FileList_delete(setup->symbolsList);
    FileList_delete(setup->portList);
    FileList_delete(setup->boosterList);
    FileList_delete(setup->selectedList);
    delete setup;
}

int AddFiles(FileList* list, const char* folder, const char* suffix, char type)
{
    // A null or empty folder adds nothing and returns 0.
    if (!folder || !*folder)
        return 0;
    const size_t suffixLength = std::strlen(suffix);
    std::vector<std::string> names;
    std::error_code error;
    // An error opening or advancing the directory ends the scan, keeping the names found so far.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < suffixLength)
            continue;
        // The suffix matches regardless of ASCII case: "Main.KVF" with ".kvf" adds "Main".
        const std::string tail = name.substr(name.size() - suffixLength);
        if (std::equal(tail.begin(), tail.end(), suffix,
                       [](char a, char b) { return AsciiCase_lower(a) == AsciiCase_lower(b); }))
            names.push_back(name.substr(0, name.size() - suffixLength));
    }
    // Returns 0 when nothing matched and when an add fails; names added before a failure stay in
    // the list.
    if (names.empty())
        return 0;
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return shownBefore(a.c_str(), b.c_str()); });
    for (const std::string& name : names) {
        if (!FileList_addFile(list, name.c_str(), type))
            return 0;
    }
    return 1;
}

// The delay sits in the bits from 5 up and 31 minus the speed in the low five: delay 2 and speed
// 10 give 64 + 21 = 85.
uint8_t RepeatByte_fromSliders(int delay, int speed) { return static_cast<uint8_t>(delay * 32 + 31 - speed); }

// Inverse of fromSliders: 85 gives delay 2 and speed 10; 200 gives delay 3 (200 >> 5 is 6,
// clamped) and speed 31 - 8 = 23.
void RepeatByte_toSliders(uint8_t repeatByte, int* delay, int* speed)
{
    *delay = std::min(repeatByte >> 5, 3);
    *speed = 31 - (repeatByte & 31);
}

static void updateButtons(SetupLists* setup)
{
    // Select needs a marked booster whose name lacks ACTIVE_FILES_SEPARATOR; otherwise
    // selectRefusal carries the reason to show.
    setup->selectEnabled = setup->selectableItem >= 0;
    setup->selectRefusal.clear();
    if (setup->selectEnabled) {
        const char* name = FileList_getName(setup->boosterList, setup->selectableItems[setup->selectableItem]);
        if (std::strchr(name, ACTIVE_FILES_SEPARATOR)) {
            setup->selectEnabled = 0;
            setup->selectRefusal = std::string("the booster \"") + name +
                                   "\" cannot be made active: its name contains ';', which separates the "
                                   "active files in the settings; rename the file";
        }
    }
    const int s = setup->selectedItem;
    const int count = static_cast<int>(setup->selectedItems.size());
    // Only boosters can be removed here; language and symbols entries change through their
    // choices.
    setup->unselectEnabled = s >= 0 && FileList_getType(setup->selectedList, setup->selectedItems[s]) == 'b';
    // Up needs an entry above and down one below; -1 disables both.
    setup->upEnabled = s > 0;
    setup->downEnabled = s >= 0 && s < count - 1;
}

void SetupLists_refresh(SetupLists* setup)
{
    FileList* selected = setup->selectedList;
    // Selectable boosters are those not already active, sorted by name.
    setup->selectableItems = sortedItems(setup->boosterList, [setup, selected](int i) {
        return !FileList_contains(selected, FileList_getName(setup->boosterList, i),
                                  FileList_getType(setup->boosterList, i));
    });
    setup->selectedItems.clear();
    // i advances only when the entry is kept, since a deletion shifts the next entry into place i;
    // active files found in none of the lists are dropped.
    for (int i = 0; i < FileList_getCount(selected);) {
        const char* name = FileList_getName(selected, i);
        const char type = FileList_getType(selected, i);
        if (FileList_contains(setup->boosterList, name, type) || FileList_contains(setup->languageList, name, type) ||
            FileList_contains(setup->symbolsList, name, type)) {
            setup->selectedItems.push_back(i);
            ++i;
        } else {
            FileList_deleteFile(selected, i);
        }
    }
    // Rebuilt arrays make old marks meaningless, so both are cleared before the buttons are
    // recomputed.
    setup->selectableItem = -1;
    setup->selectedItem = -1;
    updateButtons(setup);
}

// Shows the active file of `type` in its choice; one that `list` does not have leaves the
// active files. With several, the last one found is shown.
static int showActiveChoice(SetupLists* setup, const FileList* list, const std::vector<int>& items, char type)
{
    int item = -1;
    for (int i = 0; i < FileList_getCount(setup->selectedList);) {
        if (FileList_getType(setup->selectedList, i) != type) {
            ++i;
            continue;
        }
        const int index = indexOf(list, FileList_getName(setup->selectedList, i), type);
        if (index >= 0) {
            // Holds the item position, or -1 when the found index is not among the items.
            item = itemOf(items, index);
            ++i;
        } else {
            FileList_deleteFile(setup->selectedList, i);
        }
    }
    return item;
}

void SetupLists_open(SetupLists* setup)
{
    FileList_clear(setup->languageList);
    // Each list is cleared first, so reopening starts afresh; a folder that cannot be read leaves
    // its list empty or partial.
    AddFiles(setup->languageList, GetLanguageFolder(), ".kvf", 'l');
    FileList_clear(setup->symbolsList);
    AddFiles(setup->symbolsList, GetSymbolsFolder(), ".kvf", 's');
    FileList_clear(setup->portList);
    GetAvailablePorts(setup->portList);
    FileList_clear(setup->boosterList);
    AddFiles(setup->boosterList, GetBoosterFolder(), ".bst", 'b');
    FileList_clear(setup->selectedList);
    GetActiveFiles(setup->selectedList);

    RepeatByte_toSliders(GetRepeatParam(), &setup->repeatDelay, &setup->repeatSpeed);

    setup->languageItems = allSorted(setup->languageList);
    setup->languageItem = showActiveChoice(setup, setup->languageList, setup->languageItems, 'l');
    setup->symbolsItems = allSorted(setup->symbolsList);
    setup->symbolsItem = showActiveChoice(setup, setup->symbolsList, setup->symbolsItems, 's');

    setup->portItems = allSorted(setup->portList);
    setup->portItem = -1;
    const char* port = GetActivePort();
    for (size_t item = 0; item < setup->portItems.size(); ++item) {
        // The first port in sorted order whose name begins with the stored port, ignoring case, is
        // marked; with none, no port is marked.
        if (AsciiCase_beginsWith(FileList_getName(setup->portList, setup->portItems[item]), port)) {
            setup->portItem = static_cast<int>(item);
            break;
        }
    }

    // Kept in the setup so that refreshBoosters and apply use the dialog's folder, not the stored
    // one.
    setup->boosterFolder = GetBoosterFolder();
    SetupLists_refresh(setup);
}

// Replaces the active file of `type` by the chosen one, at the place of the last one.
static void chooseActive(SetupLists* setup, const FileList* list, const std::vector<int>& items, int item, char type)
{
    // place ends at the index of the last deleted entry of the type, counted after earlier
    // deletions, so the new choice takes its spot; with none, it is appended.
    int place = -1;
    for (int i = 0; i < FileList_getCount(setup->selectedList);) {
        if (FileList_getType(setup->selectedList, i) == type) {
            FileList_deleteFile(setup->selectedList, i);
            place = i;
        } else {
            ++i;
        }
    }
    // With item -1 the type is only removed from the active files.
    if (item >= 0) {
        const char* name = FileList_getName(list, items[item]);
        if (place < 0)
            FileList_addFile(setup->selectedList, name, type);
        else
            FileList_insertFile(setup->selectedList, place, name, type);
    }
    SetupLists_refresh(setup);
}

void SetupLists_chooseLanguage(SetupLists* setup, int item)
{
    setup->languageItem = validItem(setup->languageItems, item);
    chooseActive(setup, setup->languageList, setup->languageItems, setup->languageItem, 'l');
}

void SetupLists_chooseSymbols(SetupLists* setup, int item)
{
    setup->symbolsItem = validItem(setup->symbolsItems, item);
    chooseActive(setup, setup->symbolsList, setup->symbolsItems, setup->symbolsItem, 's');
}

// Only the mark changes; SetupLists_apply stores the port.
void SetupLists_choosePort(SetupLists* setup, int item) { setup->portItem = validItem(setup->portItems, item); }

void SetupLists_setRepeat(SetupLists* setup, int delay, int speed)
{
    // Clamped to the sliders' ranges, which keeps RepeatByte_fromSliders between 0 and 127.
    setup->repeatDelay = std::clamp(delay, 0, 3);
    setup->repeatSpeed = std::clamp(speed, 0, 31);
}

void SetupLists_markSelectable(SetupLists* setup, int item)
{
    setup->selectableItem = validItem(setup->selectableItems, item);
    updateButtons(setup);
}

void SetupLists_markSelected(SetupLists* setup, int item)
{
    setup->selectedItem = validItem(setup->selectedItems, item);
    updateButtons(setup);
}

int SetupLists_select(SetupLists* setup)
{
    if (!setup->selectEnabled)
        return 0;
    const int index = setup->selectableItems[setup->selectableItem];
    // A new booster goes to the front of the active files; the refresh then drops it from the
    // selectable list.
    FileList_insertFile(setup->selectedList, 0, FileList_getName(setup->boosterList, index),
                        FileList_getType(setup->boosterList, index));
    SetupLists_refresh(setup);
    return 1;
}

int SetupLists_unselect(SetupLists* setup)
{
    if (!setup->unselectEnabled)
        return 0;
    // selectedItems maps the marked item to its index in selectedList.
    FileList_deleteFile(setup->selectedList, setup->selectedItems[setup->selectedItem]);
    SetupLists_refresh(setup);
    return 1;
}

// Moves active entry i to `to` (i - 1 or i + 1) by copying it there and removing the original.
static void moveSelected(SetupLists* setup, int i, int to)
{
    FileList* list = setup->selectedList;
    const std::string name = FileList_getName(list, i);
    const char type = FileList_getType(list, i);
    // Up: inserting at i - 1 pushes the original to i + 1, which is removed. Down: insert at i +
    // 2, then remove i, so i = 1 in [A,B,C] gives [A,B,C,B] and then [A,C,B]. The original goes
    // only if the insert succeeded.
    if (to < i) {
        if (FileList_insertFile(list, to, name.c_str(), type))
            FileList_deleteFile(list, i + 1);
    } else {
        if (FileList_insertFile(list, i + 2, name.c_str(), type))
            FileList_deleteFile(list, i);
    }
    SetupLists_refresh(setup);
    // Uses the list index as an item; after refresh, each kept entry's item equals its index.
    SetupLists_markSelected(setup, to);
}

int SetupLists_moveUp(SetupLists* setup)
{
    if (!setup->upEnabled)
        return 0;
    // The marked item is turned into its list index before the move.
    const int i = setup->selectedItems[setup->selectedItem];
    moveSelected(setup, i, i - 1);
    return 1;
}

int SetupLists_moveDown(SetupLists* setup)
{
    if (!setup->downEnabled)
        return 0;
    const int i = setup->selectedItems[setup->selectedItem];
    moveSelected(setup, i, i + 1);
    return 1;
}

// Only remembers the folder; SetupLists_refreshBoosters rescans it.
void SetupLists_setBoosterFolder(SetupLists* setup, const char* folder) { setup->boosterFolder = folder; }

void SetupLists_refreshBoosters(SetupLists* setup)
{
    FileList_clear(setup->boosterList);
    // Active boosters missing from the new folder are dropped by the refresh.
    AddFiles(setup->boosterList, setup->boosterFolder.c_str(), ".bst", 'b');
    SetupLists_refresh(setup);
}

int SetupLists_apply(SetupLists* setup)
{
    // The setters' results are ANDed, so any failure gives 0 while the later ones still run; with
    // no port marked, the stored port stays.
    int stored = SetRepeatParam(RepeatByte_fromSliders(setup->repeatDelay, setup->repeatSpeed));
    if (setup->portItem >= 0)
        stored &= SetActivePort(FileList_getName(setup->portList, setup->portItems[setup->portItem]));
    stored &= SetBoosterFolder(setup->boosterFolder.c_str());
    stored &= SetActiveFiles(setup->selectedList);
    return stored;
}
