#include "rules/KvfFile.h"

#include <climits>
#include <cstring>

#include "core/ErrorCodes.h"

namespace {

const int masks[8] = {128, 64, 32, 16, 8, 4, 2, 1};
constexpr int INITIAL_BUF_SIZE = 10;

// Fetches the next byte of the file; false (and ERROR_RULES_TRUNCATED recorded) when none
// is left.
bool fetchByte(KvfFile* f)
{
    int c = std::fgetc(f->file);
    if (c == EOF) {
        f->byte = -1;
        KvfResources_setError(f->resources, ERROR_RULES_TRUNCATED);
        return false;
    }
    f->byte = c;
    f->bytesRead++;
    f->bitIndex = 0;
    return true;
}

inline int readBit(KvfFile* f)
{
    if (f->bitIndex > 7 && !fetchByte(f))
        return 0;
    return (f->byte & masks[f->bitIndex++]) ? 1 : 0;
}

node* newNode(KvfFile* f)
{
    auto* n = static_cast<node*>(KvfResources_alloc(f->resources, sizeof(node)));
    if (!n)
        return nullptr;
    n->left = nullptr;
    n->right = nullptr;
    n->value = -1;
    return n;
}

// Reads the pre-order tree without recursion: a file decides how deep it nests, and a
// damaged one must not run this thread out of stack.
node* getNode(KvfFile* f)
{
    struct Pending {
        node* inner; // inner node whose second child comes next
        int depth;   // inner nodes on the path down to it, itself included
    };
    Pending pending[KVF_MAX_TREE_DEPTH];
    int pendingCount = 0;
    node* root = nullptr;
    node** slot = &root;
    int depth = 0;
    for (;;) {
        node* n = newNode(f);
        if (KvfResources_getError(f->resources))
            return root;
        *slot = n;
        int isLeaf = readBit(f);
        if (KvfResources_getError(f->resources))
            return root;
        if (!isLeaf) {
            if (depth >= KVF_MAX_TREE_DEPTH) {
                KvfResources_setError(f->resources, ERROR_RULES_TRUNCATED);
                return root;
            }
            ++depth;
            pending[pendingCount++] = {n, depth};
            slot = &n->left;
            continue;
        }
        int value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 1) | readBit(f);
        n->value = value;
        if (KvfResources_getError(f->resources) || pendingCount == 0)
            return root;
        Pending p = pending[--pendingCount];
        slot = &p.inner->right;
        depth = p.depth;
    }
}

constexpr int DECODE_STEP_COUNT = 510;

// Decoding walks the tree a bit at a time; most codes are short, so a table gives the
// walk over the unread bits of the current byte in one step.
KvfDecodeStep* buildRootSteps(KvfFile* f)
{
    auto* steps =
        static_cast<KvfDecodeStep*>(KvfResources_alloc(f->resources, sizeof(KvfDecodeStep) * DECODE_STEP_COUNT));
    if (!steps)
        return nullptr;
    for (int unread = 1; unread <= 8; ++unread)
        for (int bits = 0; bits < (1 << unread); ++bits) {
            node* n = f->root;
            int used = 0;
            while (used < unread && n->value < 0)
                n = ((bits >> (unread - 1 - used++)) & 1) ? n->left : n->right;
            steps[(1 << unread) - 2 + bits] = {n, used};
        }
    return steps;
}

int decode(KvfFile* f)
{
    node* n = f->root;
    if (!n || n->value >= 0)
        return n ? n->value : 0;
    if (f->rootSteps && (f->bitIndex <= 7 || fetchByte(f))) {
        const int unread = 8 - f->bitIndex;
        const KvfDecodeStep step = f->rootSteps[(1 << unread) - 2 + (f->byte & ((1 << unread) - 1))];
        n = step.reached;
        f->bitIndex += step.bits;
    }
    while (n && n->value < 0) {
        if (f->bitIndex > 7 && !fetchByte(f)) {
            n = n->right; // a missing bit reads as 0
            continue;
        }
        // Both children loaded and one picked by index: the bits are random, so a branch
        // on them would be mispredicted half the time.
        node* const children[2] = {n->right, n->left};
        n = children[(f->byte >> (7 - f->bitIndex++)) & 1];
    }
    return n ? n->value : 0;
}

// With a tree that is a single leaf every symbol is that leaf's value and costs no bit:
// such a file never ends a string unless the value is 0, nor an Integer if it has bit 7.
bool endlessSymbol(const KvfFile* f, int (*ends)(int value))
{
    return f->root && f->root->value >= 0 && !ends(f->root->value);
}

} // namespace

KvfFile* KvfFile_create(const char* filename, KvfResources* resources)
{
    auto* f = static_cast<KvfFile*>(KvfResources_alloc(resources, sizeof(KvfFile)));
    if (!f)
        return nullptr;
    f->resources = resources;
    f->file = KvfResources_open(resources, filename);
    if (!f->file)
        return nullptr;
    f->bufSize = INITIAL_BUF_SIZE;
    f->buf = static_cast<char*>(KvfResources_alloc(resources, INITIAL_BUF_SIZE));
    if (!f->buf)
        return nullptr;
    f->fileSize = LLONG_MAX;
    if (std::fseek(f->file, 0, SEEK_END) == 0) {
        long size = std::ftell(f->file);
        if (size >= 0)
            f->fileSize = size;
    }
    std::rewind(f->file);
    f->bytesRead = 0;
    f->byte = 0;
    f->bitIndex = 8;
    f->rootSteps = nullptr;
    f->root = getNode(f);
    if (!KvfResources_getError(resources) && f->root->value < 0)
        f->rootSteps = buildRootSteps(f);
    return f;
}

void KvfFile_close(KvfFile* kvfFile) { KvfResources_close(kvfFile->resources); }

int KvfFile_readInt1(KvfFile* kvfFile)
{
    if (KvfResources_getError(kvfFile->resources))
        return 0;
    return decode(kvfFile);
}

int KvfFile_readInt2(KvfFile* kvfFile)
{
    int low = KvfFile_readInt1(kvfFile);
    int high = KvfFile_readInt1(kvfFile);
    return low + 256 * high;
}

int32_t KvfFile_readInteger(KvfFile* kvfFile)
{
    if (KvfResources_getError(kvfFile->resources))
        return 0;
    if (endlessSymbol(kvfFile, [](int v) { return (v & 0x80) == 0 ? 1 : 0; })) {
        KvfResources_setError(kvfFile->resources, ERROR_RULES_TRUNCATED);
        return 0;
    }
    int32_t value = 0;
    for (;;) {
        int symbol = KvfFile_readInt1(kvfFile);
        if (value > (INT32_MAX >> 7)) {
            // More 7-bit groups than a 32-bit count holds: no rule file needs them.
            KvfResources_setError(kvfFile->resources, ERROR_RULES_TRUNCATED);
            return 0;
        }
        value = value * 128 + (symbol & 0x7F);
        if (!(symbol & 0x80) || KvfResources_getError(kvfFile->resources))
            break;
    }
    return KvfResources_getError(kvfFile->resources) ? 0 : value;
}

const char* KvfFile_readString(KvfFile* kvfFile)
{
    KvfResources* resources = kvfFile->resources;
    if (KvfResources_getError(resources))
        return "";
    if (endlessSymbol(kvfFile, [](int v) { return v == 0 ? 1 : 0; })) {
        KvfResources_setError(resources, ERROR_RULES_TRUNCATED);
        return "";
    }
    int length = 0;
    for (;;) {
        int symbol = KvfFile_readInt1(kvfFile);
        if (length == kvfFile->bufSize) {
            if (kvfFile->bufSize > INT_MAX / 2) {
                KvfResources_setError(resources, ERROR_RULES_MEMORY);
                return "";
            }
            auto* bigger = static_cast<char*>(KvfResources_alloc(resources, 2 * static_cast<size_t>(kvfFile->bufSize)));
            if (!bigger)
                return "";
            std::memcpy(bigger, kvfFile->buf, kvfFile->bufSize);
            kvfFile->buf = bigger;
            kvfFile->bufSize *= 2;
        }
        kvfFile->buf[length] = static_cast<char>(symbol);
        if (symbol == 0)
            break;
        ++length;
    }
    if (KvfResources_getError(resources))
        return "";
    auto* text = static_cast<char*>(KvfResources_alloc(resources, static_cast<size_t>(length) + 1));
    if (!text)
        return "";
    std::memcpy(text, kvfFile->buf, static_cast<size_t>(length) + 1);
    return text;
}

int KvfFile_canHold(const KvfFile* kvfFile, long long count)
{
    if (kvfFile->root && kvfFile->root->value >= 0)
        return 1; // a single-leaf tree decodes symbols without reading
    if (kvfFile->fileSize == LLONG_MAX)
        return 1; // size unknown: the reads themselves will find the end
    long long bitsLeft =
        (kvfFile->fileSize - kvfFile->bytesRead) * 8 + (kvfFile->bitIndex <= 7 ? 8 - kvfFile->bitIndex : 0);
    return count <= bitsLeft ? 1 : 0;
}
