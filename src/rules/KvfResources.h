#pragma once
#include <cstddef>
#include <cstdio>

#include "core/ErrorCodes.h"

// Header in front of every arena block; links to the block allocated before it.
struct alignas(alignof(std::max_align_t)) alloced {
    alloced* next;
};

// The arena, the one open file and the sticky error code of one rule-set load.
struct KvfResources {
    FILE* file;
    alloced* heap;
    ErrorCode error;
    size_t used; // bytes the arena's blocks hold, headers included
};

// The most memory one rule set's arena may take. A rule file is compact (a rule of one
// symbol is a few bits), so a small file from an untrusted folder could otherwise make a
// rule set of gigabytes. The largest real dictionaries, a few hundred thousand entries, take
// some tens of megabytes; beyond the budget the load fails with ERROR_RULES_MEMORY.
inline constexpr size_t KVF_MEMORY_BUDGET = 256u * 1024 * 1024;

KvfResources* KvfResources_create();
// Frees every block, newest first, then closes a file still open, then the record itself.
void KvfResources_delete(KvfResources* resources);
// Uninitialised memory that lives until KvfResources_delete; none and ERROR_RULES_MEMORY
// when short or when the arena would grow past the memory budget.
void* KvfResources_alloc(KvfResources* resources, size_t size);
// Opens a file as raw bytes; ERROR_RULES_ALREADY_OPEN while another is open,
// ERROR_RULES_OPEN when it cannot be opened or is not a regular file (a folder, a device or a
// named pipe, which could block the open or a read for ever).
FILE* KvfResources_open(KvfResources* resources, const char* filename);
// Closes the open file, if any; ERROR_RULES_CLOSE when closing fails.
void KvfResources_close(KvfResources* resources);
// Records `error` only when none is recorded yet.
void KvfResources_setError(KvfResources* resources, ErrorCode error);
inline ErrorCode KvfResources_getError(const KvfResources* resources) { return resources->error; }

// For tests of running out of memory: the `n`-th memory request of the rule loads from now
// on (KvfResources_create or KvfResources_alloc, counting from 1) fails as if memory were
// short, and later ones succeed again; 0 lets every request through. Not thread-safe: set it
// only while no load runs.
void KvfResources_failAllocation(int n);

// For tests of the memory budget: the budget of the rule loads from now on; 0 restores
// KVF_MEMORY_BUDGET. Not thread-safe, like KvfResources_failAllocation.
void KvfResources_setMemoryBudget(size_t bytes);
