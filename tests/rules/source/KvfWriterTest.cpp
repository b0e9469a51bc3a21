/*
 * Checks the writer's symbol coding by reading its output back through KvfFile. The tests also
 * cover the writer's integer grouping and saving to a file. readBack writes the encoded bytes to a
 * test file and reads `count` values with KvfFile_readInt1, so each stream must decode to exactly
 * its symbols with no error left in the resources.
 */
#include <gtest/gtest.h>

#include "core/ErrorCodes.h"
#include "rules/RuleFixtures.h"
#include "rules/KvfFile.h"

namespace {

// Reads `count` symbols back from an encoded stream.
std::vector<int> readBack(const std::vector<unsigned char>& bytes, size_t count, int* error)
{
    KvfResources* resources = KvfResources_create();
    KvfFile* file = KvfFile_create(TestFiles_write("writer.bin", bytes).c_str(), resources);
    std::vector<int> values;
    // If KvfFile_create fails, no value is read, and the test sees the error the resources hold
    // along with a short vector.
    for (size_t i = 0; file && i < count; ++i)
        values.push_back(KvfFile_readInt1(file));
    *error = KvfResources_getError(resources);
    KvfResources_delete(resources);
    return values;
}

TEST(KvfWriter, SymbolStreamsComeBackExactly)
{
    // The edge cases come first: one value repeated, one zero, an empty stream and two values.
    std::vector<KvfSymbols> streams = {
        {7, 7, 7, 7}, // one value: a single-leaf tree
        {0},          // one zero
        {},           // nothing at all
        {0, 255},     // two values
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
    };
    KvfSymbols all;
    // Value v appears v % 7 + 1 times, so all 256 byte values occur, with counts from 1 to 7.
    for (int v = 0; v < 256; ++v)
        for (int n = 0; n <= v % 7; ++n)
            all.push_back(static_cast<uint8_t>(v));
    streams.push_back(all);
    KvfSymbols skewed; // Fibonacci-like frequencies give a deep tree
    int a = 1, b = 1;
    // Counts run 1, 1, 2, 3, 5, 8 and onward for 20 values.
    for (int v = 0; v < 20; ++v) {
        skewed.insert(skewed.end(), a, static_cast<uint8_t>(v));
        int next = a + b;
        a = b;
        b = next;
    }
    streams.push_back(skewed);

    for (const KvfSymbols& s : streams) {
        int error = -1;
        std::vector<int> back = readBack(KvfWriter_encode(s), s.size(), &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(back, std::vector<int>(s.begin(), s.end()));
    }
}

TEST(KvfWriter, SingleValueTakesNoBitsAfterTheTree)
{
    const auto bytes = KvfWriter_encode(KvfSymbols(1000, 0x41));
    // The expected bits are one bit followed by 0x41 in eight bits. The 1000 symbols add nothing
    // after them.
    EXPECT_EQ(bytes, bitsToBytes("1 01000001"));
}

TEST(KvfWriter, FrequentSymbolsGetShortCodes)
{
    KvfSymbols s(1000, 'e');
    s.push_back('q');
    s.push_back('z');
    // 'e' takes one bit: 1000 symbols fit in well under 200 bytes plus the tree.
    EXPECT_LT(KvfWriter_encode(s).size(), 140u);
}

TEST(KvfWriter, IntegersUseAsFewGroupsAsPossible)
{
    struct Case {
        uint32_t value;
        KvfSymbols symbols;
    };
    // Each group holds seven bits, most significant first, and every group but the last has 0x80
    // set. Since 300 = 2 × 128 + 44, it gives 0x82 then 0x2C. 0x7FFFFFFF needs 31 bits, hence five
    // groups, the first holding 0x07.
    const Case cases[] = {{0, {0x00}},         {5, {0x05}},         {127, {0x7F}},
                          {128, {0x81, 0x00}}, {300, {0x82, 0x2C}}, {0x7FFFFFFF, {0x87, 0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const Case& c : cases) {
        KvfSymbols s;
        KvfWriter_putInteger(s, c.value);
        EXPECT_EQ(s, c.symbols) << c.value;
    }
}

TEST(KvfWriter, SavesToAFile)
{
    KvfFileRecords file;
    file.components = {languageComponent("x", {{1, 2, 3, "abc"}})};
    const std::string path = TestFiles_path("saved.kvf");
    // KvfWriter_saveFile returns 1 on success. It returns 0 when the file cannot be made, as in a
    // folder that does not exist.
    ASSERT_EQ(KvfWriter_saveFile(file, path.c_str()), 1);
    KvfFileRecords read;
    ASSERT_EQ(KvfFileRecords_read(read, path.c_str()), 0);
    EXPECT_EQ(read, file);
    EXPECT_EQ(KvfWriter_saveFile(file, TestFiles_path("no-such-folder/x.kvf").c_str()), 0);
}

} // namespace
