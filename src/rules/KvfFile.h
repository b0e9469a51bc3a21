#pragma once
#include <cstdint>
#include <cstdio>

#include "rules/KvfResources.h"

// One node of a file's code tree: a leaf holds a byte value, an inner node -1.
struct node {
    node* left;  // child stored first; taken on a 1 bit
    node* right; // child stored second; taken on a 0 bit
    int value;
};

// Bit-level reader of one open rule file. Everything lives in the load's arena.
struct KvfFile {
    KvfResources* resources;
    FILE* file;
    int byte;     // byte whose bits are being read; -1 once the end of the file was met
    int bitIndex; // next bit of `byte`, 0 = most significant; 8: fetch a byte first
    node* root;
    int bufSize;
    char* buf;          // scratch buffer of readString
    long long fileSize; // bytes in the file, for bounding counts the file claims
    long long bytesRead;
    struct KvfDecodeStep* rootSteps; // where the unread bits of the current byte lead from the root
};

// From the root, the node that the n unread bits of a byte lead to and how many of them
// it takes; indexed by (1 << n) - 2 + bits, for n = 1..8.
struct KvfDecodeStep {
    node* reached;
    int bits;
};

// A tree over byte values never needs more inner nodes on one path than this.
constexpr int KVF_MAX_TREE_DEPTH = 255;

// Opens the file and reads its code tree. A failure inside the tree is left in the
// load's error code; the reader is still returned.
KvfFile* KvfFile_create(const char* filename, KvfResources* resources);
void KvfFile_close(KvfFile* kvfFile);

int KvfFile_readInt1(KvfFile* kvfFile);
int KvfFile_readInt2(KvfFile* kvfFile);
int32_t KvfFile_readInteger(KvfFile* kvfFile);
const char* KvfFile_readString(KvfFile* kvfFile);

// Whether `count` more symbols can still be in the file. A file can claim counts of
// millions; memory for them is taken only when the file has the bits to fill it.
int KvfFile_canHold(const KvfFile* kvfFile, long long count);
