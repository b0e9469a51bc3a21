#include "rules/KvfResources.h"

#include <cstdint>
#include <cstdlib>

#include "core/ErrorCodes.h"

KvfResources* KvfResources_create()
{
    auto* resources = static_cast<KvfResources*>(std::malloc(sizeof(KvfResources)));
    if (!resources)
        return nullptr;
    resources->file = nullptr;
    resources->heap = nullptr;
    resources->error = 0;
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
        block = static_cast<alloced*>(std::malloc(sizeof(alloced) + size));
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

void KvfResources_setError(KvfResources* resources, int error)
{
    if (resources->error == 0)
        resources->error = error;
}

