#pragma once
#include <cstdint>

// An ordered list of names, each with a one-character type: the active rule files in load
// order, the rule files found in a folder, the serial ports found on the machine.
//
// Types: 'l' language file, 's' symbols file, 'b' booster file (names without folder and
// extension), 'c' a serial port, 'u' the USB port "USB <-> Serial". Other types are carried
// unchanged. The list keeps its own copy of every name and never prevents duplicates.
//
// Results: 1 for success, 0 (or null) when memory ran out or an index is outside the list;
// a failed call leaves the list exactly as it was.
//
// Not safe for use by two threads at once; the owner serialises access.

struct FileList {
    int32_t count; // entries in use
    int32_t size;  // slots allocated: 64 at creation, then grows by 64
    char** files;  // slot i < count: one block, the type character, then the name and its NUL
};

// An empty list with 64 slots, or null.
FileList* FileList_create();
void FileList_delete(FileList* list);

// Appends a copy of (type, name).
int FileList_addFile(FileList* list, const char* name, char type);
// Inserts a copy of (type, name) so that it becomes entry `index`, 0 <= index <= count.
int FileList_insertFile(FileList* list, int index, const char* name, char type);
// Removes entry `index`; an index outside the list does nothing.
void FileList_deleteFile(FileList* list, int index);
// Removes every entry; the slots stay allocated.
void FileList_clear(FileList* list);

int FileList_getCount(const FileList* list);
// The list's own copy of the name of entry `index`, valid until that entry is deleted or the
// list is cleared or deleted. Null for an index outside the list.
const char* FileList_getName(const FileList* list, int index);
// The type of entry `index`; 0 for an index outside the list.
char FileList_getType(const FileList* list, int index);
// 1 when some entry has exactly this type and a name equal byte for byte.
int FileList_contains(const FileList* list, const char* name, char type);
