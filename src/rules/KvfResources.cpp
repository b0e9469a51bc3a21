#include "rules/KvfResources.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/ErrorCodes.h"

// Memory requests left until the one that is made to fail; 0: none is.
static int requestsUntilFailure = 0;

void KvfResources_failAllocation(int n) { requestsUntilFailure = n > 0 ? n : 0; }

static size_t memoryBudget = KVF_MEMORY_BUDGET;

void KvfResources_setMemoryBudget(size_t bytes) { memoryBudget = bytes > 0 ? bytes : KVF_MEMORY_BUDGET; }

// Every memory request of a load goes through here.
static void* allocate(size_t size)
{
    if (requestsUntilFailure > 0 && --requestsUntilFailure == 0)
        return nullptr;
    return std::malloc(size);
}

KvfResources* KvfResources_create()
{
    auto* resources = static_cast<KvfResources*>(allocate(sizeof(KvfResources)));
    if (!resources)
        return nullptr;
    resources->file = nullptr;
    resources->heap = nullptr;
    resources->error = ERROR_NONE;
    resources->used = 0;
    return resources;
}

void KvfResources_delete(KvfResources* resources)
{
    if (!resources)
        return;
    alloced* block = resources->heap;
    while (block) {
        alloced* next = block->next;
        std::free(block);
        block = next;
    }
    if (resources->file)
        std::fclose(resources->file);
    std::free(resources);
}

void* KvfResources_alloc(KvfResources* resources, size_t size)
{
    alloced* block = nullptr;
    const size_t left = memoryBudget > resources->used ? memoryBudget - resources->used : 0;
    const bool withinBudget = size <= left && sizeof(alloced) <= left - size;
    if (withinBudget)
        block = static_cast<alloced*>(allocate(sizeof(alloced) + size));
    if (!block) {
        resources->error = ERROR_RULES_MEMORY;
        return nullptr;
    }
    block->next = resources->heap;
    resources->heap = block;
    resources->used += sizeof(alloced) + size;
    return block + 1;
}

// True when the stream can go to its end and back to its start: a regular file can, a pipe
// or a terminal cannot.
static bool isSeekable(FILE* file)
{
    return std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
}

FILE* KvfResources_open(KvfResources* resources, const char* filename)
{
    if (resources->file) {
        resources->error = ERROR_RULES_ALREADY_OPEN;
        return nullptr;
    }
    // A named pipe would block the open until a writer comes, a device could be read for
    // ever: only regular files (or links to them) are opened. The path could still be swapped
    // for something else between this check and the open; that needs write access to the
    // folder, and whatever was opened must then at least be seekable to a size, which rules
    // out pipes and terminals, so at worst that open waits for a writer.
    std::error_code unreadable; // a missing or unreadable path is no regular file either
    if (!std::filesystem::is_regular_file(filename, unreadable)) {
        resources->error = ERROR_RULES_OPEN;
        return nullptr;
    }
    resources->file = std::fopen(filename, "rb");
    if (resources->file && !isSeekable(resources->file)) {
        std::fclose(resources->file);
        resources->file = nullptr;
    }
    if (!resources->file)
        resources->error = ERROR_RULES_OPEN;
    return resources->file;
}

void KvfResources_close(KvfResources* resources)
{
    if (!resources->file)
        return;
    if (std::fclose(resources->file) != 0)
        resources->error = ERROR_RULES_CLOSE;
    resources->file = nullptr;
}

void KvfResources_setError(KvfResources* resources, ErrorCode error)
{
    if (resources->error == ERROR_NONE)
        resources->error = error;
}
