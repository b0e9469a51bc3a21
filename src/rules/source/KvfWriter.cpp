/*
 * Turns rule records into a flat stream of byte symbols and compresses that stream with a Huffman
 * code. The put functions append fixed-width little-endian integers, base-128 counts and
 * zero-terminated strings, and KvfWriter_putFile drives them over the components in order.
 * KvfWriter_encode then counts symbol frequencies, builds the tree in buildTree, and writes it
 * with writeTree while collecting each value's bit path. It then emits every symbol's path into
 * one BitSink, whose bytes are the file.
 */
#include "rules/source/KvfWriter.h"

#include <cstdio>
#include <queue>
#include <tuple>

namespace {

// Packs bits most significant first, and a partial last byte is padded with zero bits: bits 1, 0,
// 1 give the byte 0xA0.
struct BitSink {
    std::vector<uint8_t> bytes;
    int used = 8; // bits used in the last byte; 8: start a new byte

    void put(int bit)
    {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if (bit)
            bytes.back() |= static_cast<uint8_t>(0x80 >> used);
        ++used;
    }
    void put(const std::vector<bool>& bits)
    {
        for (bool b : bits)
            put(b ? 1 : 0);
    }
};

struct TreeNode {
    int value;  // byte value of a leaf, -1 for an inner node
    int first;  // index of the child stored first (path bit 1)
    int second; // index of the child stored second (path bit 0)
};

// Huffman tree over the symbol frequencies. Ties are broken by creation order, so the
// tree depends on the frequencies alone. Returns the index of the root.
int buildTree(const KvfSymbols& symbols, std::vector<TreeNode>& nodes)
{
    uint64_t counts[256] = {};
    for (uint8_t s : symbols)
        counts[s]++;
    using Entry = std::tuple<uint64_t, int>; // weight, node index
    // A min-queue on (weight, index): equal weights pop the lower index first, which makes the
    // tree depend on the frequencies alone.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (int v = 0; v < 256; ++v)
        if (counts[v]) {
            nodes.push_back({v, -1, -1});
            queue.emplace(counts[v], static_cast<int>(nodes.size()) - 1);
        }
    // An empty stream still gets one leaf, of value 0, so the output always starts with a tree.
    if (nodes.empty()) {
        nodes.push_back({0, -1, -1});
        return 0;
    }
    // Each round merges the two lightest nodes, and the lighter becomes `first` (bit 1). With
    // counts 'a':5, 'b':2, 'c':1 (leaves 0, 1, 2), c and b merge into node 3 of weight 3, then
    // node 3 and a merge into node 4, giving the codes c=11, b=10, a=0.
    while (queue.size() > 1) {
        auto [wa, a] = queue.top();
        queue.pop();
        auto [wb, b] = queue.top();
        queue.pop();
        nodes.push_back({-1, a, b});
        queue.emplace(wa + wb, static_cast<int>(nodes.size()) - 1);
    }
    // With one distinct value no merge happens, and the root is that leaf, whose path is empty.
    return std::get<1>(queue.top());
}

// Writes the tree in pre-order (0 for an inner node, 1 and eight value bits for a leaf)
// and collects each leaf's path code.
void writeTree(const std::vector<TreeNode>& nodes, int root, BitSink& sink, std::vector<bool> codes[256])
{
    struct Visit {
        int index;
        std::vector<bool> path;
    };
    // Pushing `second` before `first` pops `first` first, which gives pre-order: the example tree
    // above is written 0, 0, 1+'c', 1+'b', 1+'a'.
    std::vector<Visit> stack{{root, {}}};
    while (!stack.empty()) {
        Visit v = std::move(stack.back());
        stack.pop_back();
        const TreeNode& n = nodes[v.index];
        if (n.value >= 0) {
            sink.put(1);
            for (int i = 7; i >= 0; --i)
                sink.put((n.value >> i) & 1);
            codes[n.value] = v.path;
            continue;
        }
        sink.put(0);
        // The copy is taken before `v.path` grows, so the two children's paths differ only in
        // their last bit.
        std::vector<bool> second = v.path;
        second.push_back(false);
        v.path.push_back(true);
        stack.push_back({n.second, std::move(second)});
        stack.push_back({n.first, std::move(v.path)});
    }
}

} // namespace

void KvfWriter_putInt1(KvfSymbols& symbols, int value) { symbols.push_back(static_cast<uint8_t>(value)); }

void KvfWriter_putInt2(KvfSymbols& symbols, int value)
{
    // Low byte first: 0x1234 becomes 0x34, 0x12.
    KvfWriter_putInt1(symbols, value & 0xFF);
    KvfWriter_putInt1(symbols, (value >> 8) & 0xFF);
}

// Seven bits per byte, most significant group first, with 0x80 set on every byte but the last. 300
// splits into the groups 44 and 2, written as 0x82, 0x2C, and zero still writes the one byte 0x00.
void KvfWriter_putInteger(KvfSymbols& symbols, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (count > 1)
        KvfWriter_putInt1(symbols, groups[--count] | 0x80);
    KvfWriter_putInt1(symbols, groups[0]);
}

void KvfWriter_putString(KvfSymbols& symbols, const std::string& text)
{
    for (char c : text)
        if (c != 0) // a zero would end the string early
            KvfWriter_putInt1(symbols, static_cast<uint8_t>(c));
    KvfWriter_putInt1(symbols, 0);
}

void KvfWriter_putLanguageRule(KvfSymbols& symbols, const KvfLanguageRuleRecord& rule)
{
    KvfWriter_putInt2(symbols, rule.left);
    KvfWriter_putInt2(symbols, rule.middle);
    KvfWriter_putInt2(symbols, rule.right);
    KvfWriter_putString(symbols, rule.output);
}

void KvfWriter_putStructureRule(KvfSymbols& symbols, const KvfStructureRuleRecord& rule)
{
    // No count precedes the names; each one is only zero-terminated.
    for (const std::string& name : rule.names)
        KvfWriter_putString(symbols, name);
}

void KvfWriter_putSymbolRule(KvfSymbols& symbols, const KvfSymbolRuleRecord& rule)
{
    KvfWriter_putInt2(symbols, rule.left);
    KvfWriter_putInt2(symbols, rule.middle);
    KvfWriter_putInt2(symbols, rule.right);
    KvfWriter_putInt2(symbols, rule.function);
    KvfWriter_putInt2(symbols, rule.special);
    // Bits 0-1 hold capitalAfter, bits 2-4 spaceAfter and bits 5-7 spaceBefore minus one.
    // capitalAfter 1, spaceAfter 2 and spaceBefore 1 give 1 | 2<<2 | 0<<5 = 0x09.
    KvfWriter_putInt1(symbols, (rule.capitalAfter & 0x03) | (rule.spaceAfter & 0x07) << 2 |
                                   ((rule.spaceBefore - 1) & 0x07) << 5);
    KvfWriter_putInt1(symbols, (rule.type & 0x03) | (rule.numLock ? 0x20 : 0) | (rule.funcLock ? 0x40 : 0) |
                                   (rule.exactMatch ? 0x80 : 0));
    switch (rule.type) {
    case 0: KvfWriter_putInt1(symbols, rule.code); break;
    case 1:
        // The length is stored plus one, followed by the number of keys and one code/flags byte
        // pair per key.
        KvfWriter_putInteger(symbols, static_cast<uint32_t>(rule.length + 1));
        KvfWriter_putInteger(symbols, static_cast<uint32_t>(rule.keys.size()));
        for (const virtualKey& key : rule.keys) {
            KvfWriter_putInt1(symbols, key.code);
            KvfWriter_putInt1(symbols, key.flags);
        }
        break;
    case 2: KvfWriter_putString(symbols, rule.text); break;
    default: return; // an invalid type ends the record: a reader stops at it
    }
    KvfWriter_putString(symbols, rule.description);
}

void KvfWriter_putFile(KvfSymbols& symbols, const KvfFileRecords& file)
{
    KvfWriter_putInt1(symbols, file.version);
    // Components keep their stored order, and the name decides which rule list follows: any name
    // other than "symbols" or "structure" is written with language rules.
    KvfWriter_putInteger(symbols, static_cast<uint32_t>(file.components.size()));
    for (const KvfComponentRecords& c : file.components) {
        KvfWriter_putString(symbols, c.name);
        if (c.name == "symbols") {
            KvfWriter_putInteger(symbols, static_cast<uint32_t>(c.symbolRules.size()));
            for (const auto& rule : c.symbolRules)
                KvfWriter_putSymbolRule(symbols, rule);
        } else if (c.name == "structure") {
            KvfWriter_putInteger(symbols, static_cast<uint32_t>(c.structureRules.size()));
            for (const auto& rule : c.structureRules)
                KvfWriter_putStructureRule(symbols, rule);
        } else {
            KvfWriter_putInteger(symbols, static_cast<uint32_t>(c.languageRules.size()));
            for (const auto& rule : c.languageRules)
                KvfWriter_putLanguageRule(symbols, rule);
        }
    }
}

std::vector<uint8_t> KvfWriter_encode(const KvfSymbols& symbols)
{
    std::vector<TreeNode> nodes;
    int root = buildTree(symbols, nodes);
    BitSink sink;
    std::vector<bool> codes[256];
    writeTree(nodes, root, sink, codes);
    // No symbol count or end marker is written: the coded bits follow the tree directly.
    for (uint8_t s : symbols)
        sink.put(codes[s]);
    return sink.bytes;
}

std::vector<uint8_t> KvfWriter_encodeFile(const KvfFileRecords& file)
{
    KvfSymbols symbols;
    KvfWriter_putFile(symbols, file);
    return KvfWriter_encode(symbols);
}

int KvfWriter_saveFile(const KvfFileRecords& file, const char* path)
{
    std::vector<uint8_t> bytes = KvfWriter_encodeFile(file);
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return 0;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write, and a
    // failed close also counts as failure.
    ok = (std::fclose(f) == 0) && ok;
    return ok ? 1 : 0;
}
