#pragma once
#include <cstddef>
#include <cstdio>

// Header in front of every arena block; links to the block allocated before it.
struct alignas(alignof(std::max_align_t)) alloced {
    alloced* next;
};

// The arena, the one open file and the sticky error code of one rule-set load.
struct KvfResources {
    FILE* file;
    alloced* heap;
    int error;
};

KvfResources* KvfResources_create();
// Frees every block, newest first, then closes a file still open, then the record itself.
void KvfResources_delete(KvfResources* resources);
// Uninitialised memory that lives until KvfResources_delete; none and 304 when short.
void* KvfResources_alloc(KvfResources* resources, size_t size);
// Opens a file as raw bytes; 301 while another is open, 302 when it cannot be opened.
FILE* KvfResources_open(KvfResources* resources, const char* filename);
// Closes the open file, if any; 303 when closing fails.
void KvfResources_close(KvfResources* resources);
// Records `error` only when none is recorded yet.
void KvfResources_setError(KvfResources* resources, int error);
inline int KvfResources_getError(const KvfResources* resources) { return resources->error; }
