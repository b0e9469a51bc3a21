#include "rules/KvfResources.h"

#include <cstdint>
#include <cstdlib>

#include "core/ErrorCodes.h"

// Memory requests left until the one that is made to fail; 0: none is.
static int requestsUntilFailure = 0;

void KvfResources_failAllocation(int n) { requestsUntilFailure = n > 0 ? n : 0; }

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
    if (size <= SIZE_MAX - sizeof(alloced))
        block = static_cast<alloced*>(allocate(sizeof(alloced) + size));
    if (!block) {
        resources->error = ERROR_RULES_MEMORY;
        return nullptr;
    }
    block->next = resources->heap;
    resources->heap = block;
    return block + 1;
}

FILE* KvfResources_open(KvfResources* resources, const char* filename)
{
    if (resources->file) {
        resources->error = ERROR_RULES_ALREADY_OPEN;
        return nullptr;
    }
    resources->file = std::fopen(filename, "rb");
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
