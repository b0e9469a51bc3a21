/*
 * Holds entries as one malloc block each, the type byte then the name, in a slot array that grows
 * 64 slots at a time; insert and delete shift the later slots so indexes stay dense, and the
 * getters share one bounds check.
 */
#include "core/FileList.h"

#include <cstdlib>
#include <cstring>

static const int32_t SLOT_STEP = 64;

FileList* FileList_create()
{
    FileList* list = static_cast<FileList*>(std::malloc(sizeof(FileList)));
    if (!list)
        return nullptr;
    list->files = static_cast<char**>(std::malloc(SLOT_STEP * sizeof(char*)));
    if (!list->files) {
        std::free(list);
        return nullptr;
    }
    list->count = 0;
    list->size = SLOT_STEP;
    return list;
}

void FileList_delete(FileList* list)
{
    if (!list)
        return;
    FileList_clear(list);
    std::free(list->files);
    std::free(list);
}

int FileList_addFile(FileList* list, const char* name, char type)
{
    return FileList_insertFile(list, list->count, name, type);
}

int FileList_insertFile(FileList* list, int index, const char* name, char type)
{
    if (index < 0 || index > list->count)
        return 0;
    // A full array is replaced by one 64 slots larger before the name is copied; if the name's
    // block then fails, the list keeps the larger array but its entries are unchanged.
    if (list->count == list->size) {
        // Always one more step of slots, never doubling: the lists stay small.
        char** grown = static_cast<char**>(std::malloc((static_cast<size_t>(list->size) + SLOT_STEP) * sizeof(char*)));
        if (!grown)
            return 0;
        std::memcpy(grown, list->files, static_cast<size_t>(list->size) * sizeof(char*));
        std::free(list->files);
        list->files = grown;
        list->size += SLOT_STEP;
    }
    const size_t length = std::strlen(name);
    // Two bytes beyond the name: one for the type in front and one for the NUL; for "COM1" that is
    // 6 bytes.
    char* entry = static_cast<char*>(std::malloc(length + 2));
    if (!entry)
        return 0;
    // Slots move up only after every allocation has succeeded, so a failure never leaves a gap.
    for (int i = list->count; i > index; --i)
        list->files[i] = list->files[i - 1];
    entry[0] = type;
    std::memcpy(entry + 1, name, length + 1);
    list->files[index] = entry;
    ++list->count;
    return 1;
}

void FileList_deleteFile(FileList* list, int index)
{
    if (index < 0 || index >= list->count)
        return;
    std::free(list->files[index]);
    --list->count;
    for (int i = index; i < list->count; ++i)
        list->files[i] = list->files[i + 1];
}

void FileList_clear(FileList* list)
{
    for (int i = 0; i < list->count; ++i)
        std::free(list->files[i]);
    list->count = 0;
}

int FileList_getCount(const FileList* list) { return list->count; }

const char* FileList_getName(const FileList* list, int index)
{
    if (index < 0 || index >= list->count)
        return nullptr;
    return list->files[index] + 1;
}

char FileList_getType(const FileList* list, int index)
{
    if (index < 0 || index >= list->count)
        return 0;
    return list->files[index][0];
}

int FileList_contains(const FileList* list, const char* name, char type)
{
    for (int i = 0; i < list->count; ++i) {
        // Exact byte comparison, so letter case counts here, unlike the ASCII case helpers.
        if (list->files[i][0] == type && std::strcmp(list->files[i] + 1, name) == 0)
            return 1;
    }
    return 0;
}
