/*
 * Tests KvfFile, a reader that first decodes a prefix code tree from the file's bits and then
 * decodes each symbol by walking that tree. In the tree bits, 0 is an inner node and 1 followed by
 * eight bits is a leaf. The Int1, Int2, Integer and String reads are built from these symbols.
 * KvfResources is the arena behind the reader: it holds at most one open FILE, hands out memory
 * blocks and keeps only the first error code it is given. Once an error is recorded, every read
 * returns zero or an empty string and the reader's position stops moving, which is why the tests
 * recreate the arena between cases.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/ErrorCodes.h"
#include "RuleFixtures.h"
#include "rules/KvfFile.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// A reader over a file with the given bytes, in an arena freed with the fixture.
class KvfFileTest : public ::testing::Test {
protected:
    // A fresh arena for each test. TearDown deletes it, and with it the reader, so no test frees
    // file itself.
    KvfResources* resources = KvfResources_create();
    KvfFile* file = nullptr;

    KvfFile* open(const std::vector<unsigned char>& bytes)
    {
        // The code tree is decoded while the reader is created, so a bad tree already shows in
        // error() before any read.
        file = KvfFile_create(TestFiles_write("reader.bin", bytes).c_str(), resources);
        return file;
    }
    // KvfWriter_encode builds a tree over the given symbols and writes the bits that spell them,
    // so value tests need not write bits by hand.
    KvfFile* openSymbols(const KvfSymbols& symbols) { return open(KvfWriter_encode(symbols)); }
    int error() const { return KvfResources_getError(resources); }
    void TearDown() override { KvfResources_delete(resources); }
};

TEST_F(KvfFileTest, ThreeNodeTreeDecodesOneToFirstChildAndZeroToSecond)
{
    // inner, leaf 'A', leaf 'B'; then symbols 1 0 0 1
    ASSERT_NE(open(bitsToBytes("0 1 01000001 1 01000010  1 0 0 1")), nullptr);
    // The data bits 1 0 0 1 each start at the root: 1 takes the first child, 'A', and 0 takes the
    // second, 'B'.
    EXPECT_EQ(KvfFile_readInt1(file), 'A');
    EXPECT_EQ(KvfFile_readInt1(file), 'B');
    EXPECT_EQ(KvfFile_readInt1(file), 'B');
    EXPECT_EQ(KvfFile_readInt1(file), 'A');
    EXPECT_EQ(error(), 0);
}

TEST_F(KvfFileTest, SingleLeafTreeDecodesWithoutReadingBits)
{
    // Only the tree's nine bits exist; the padding bits of that byte pair are never needed.
    ASSERT_NE(open(bitsToBytes("1 00000111")), nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(KvfFile_readInt1(file), 7);
    EXPECT_EQ(error(), 0);
    // A one-leaf tree spends no bits on a symbol, so a hundred reads leave the count at the two
    // bytes the nine tree bits needed.
    EXPECT_EQ(file->bytesRead, 2);
}

TEST_F(KvfFileTest, EmptyFileFailsWhileReadingTheTree)
{
    // Even when the tree cannot be read, create still returns a reader, and its reads then yield
    // zero.
    ASSERT_NE(open({}), nullptr);
    EXPECT_EQ(error(), ERROR_RULES_TRUNCATED);
    EXPECT_EQ(KvfFile_readInt1(file), 0);
}

TEST_F(KvfFileTest, BytesAfterTheLastNeededBitAreNeverRead)
{
    // 2 + 9 + 9 tree bits plus one data bit make 21 bits, which fit in three bytes; the two 0xEE
    // bytes after them must stay unread.
    auto bytes = bitsToBytes("0 1 01000001 1 01000010  1");
    bytes.push_back(0xEE);
    bytes.push_back(0xEE);
    ASSERT_NE(open(bytes), nullptr);
    EXPECT_EQ(KvfFile_readInt1(file), 'A');
    EXPECT_EQ(file->bytesRead, 3);
    EXPECT_EQ(error(), 0);
}

struct ValueCase {
    const char* name;
    KvfSymbols symbols;
    int expected;
};

TEST_F(KvfFileTest, ValueEncodings)
{
    // Int2 is two symbols, low byte first: 0x34 + 0x12 * 256 = 0x1234. An Integer is a run of
    // seven-bit groups, highest first, where a set top bit means more groups follow: 0x82 0x2C
    // gives 2 * 128 + 44 = 300, and 0x87 followed by three 0xFF and a 0x7F gives 7 * 2^28 + 127 *
    // (2^21 + 2^14 + 2^7 + 1) = INT32_MAX. The trailing 0x99 shows that no symbol past the value
    // was taken.
    const ValueCase cases[] = {
        {"Int2 low byte first", {0x34, 0x12, 0x99}, 0x1234},
        {"Int2 top", {0xFF, 0xFF, 0x99}, 0xFFFF},
        {"Integer one group", {0x05, 0x99}, 5},
        {"Integer two groups", {0x82, 0x2C, 0x99}, 300},
        {"Integer leading empty group", {0x80, 0x00, 0x99}, 0},
        {"Integer largest", {0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x99}, INT32_MAX},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors are sticky, so each case gets a new arena rather than one that still holds an
        // earlier case's code.
        KvfResources_delete(resources);
        resources = KvfResources_create();
        ASSERT_NE(openSymbols(c.symbols), nullptr);
        // The name prefix picks the read: only cases named "Int2" use readInt2.
        int value = std::strncmp(c.name, "Int2", 4) == 0 ? KvfFile_readInt2(file) : KvfFile_readInteger(file);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(KvfFile_readInt1(file), 0x99) << "the value took exactly its own symbols";
        EXPECT_EQ(error(), 0);
    }
}

TEST_F(KvfFileTest, IntegerBeyond32BitsIsRefused)
{
    // 0x88 puts 8 in the top group, and 8 * 2^28 = 2^31 is one past INT32_MAX, so the read yields
    // zero and records the truncation code.
    ASSERT_NE(openSymbols({0x88, 0x80, 0x80, 0x80, 0x00, 0x01}), nullptr); // 2^31
    EXPECT_EQ(KvfFile_readInteger(file), 0);
    EXPECT_EQ(error(), ERROR_RULES_TRUNCATED);
}

TEST_F(KvfFileTest, EndlessValuesOfASingleLeafTreeAreRefused)
{
    // A one-leaf tree of 0x85: every Integer group says "more follows", forever.
    ASSERT_NE(open(bitsToBytes("1 10000101")), nullptr);
    // The one-leaf tree never runs out of bits, so the reader has to stop by itself.
    EXPECT_EQ(KvfFile_readInteger(file), 0);
    EXPECT_EQ(error(), ERROR_RULES_TRUNCATED);

    KvfResources_delete(resources);
    resources = KvfResources_create();
    // A one-leaf tree of 'a': a string that never ends.
    ASSERT_NE(open(bitsToBytes("1 01100001")), nullptr);
    // A refused string comes back empty, not as the part built so far.
    EXPECT_STREQ(KvfFile_readString(file), "");
    EXPECT_EQ(error(), ERROR_RULES_TRUNCATED);
}

TEST_F(KvfFileTest, StringsGrowTheScratchBufferByDoubling)
{
    const std::string ten(10, 'x');
    const std::string twentyFive = "abcdefghijklmnopqrstuvwxy";
    KvfSymbols symbols;
    KvfWriter_putString(symbols, "");
    KvfWriter_putString(symbols, "short");
    KvfWriter_putString(symbols, ten);
    KvfWriter_putString(symbols, twentyFive);
    ASSERT_NE(openSymbols(symbols), nullptr);

    EXPECT_STREQ(KvfFile_readString(file), "");
    EXPECT_STREQ(KvfFile_readString(file), "short");
    // After "short" the scratch buffer holds 10. Ten characters plus a terminator need 11 slots,
    // so it doubles to 20; twenty-five plus a terminator need 26, so it doubles to 40.
    EXPECT_EQ(file->bufSize, 10);
    EXPECT_EQ(KvfFile_readString(file), ten);
    EXPECT_EQ(file->bufSize, 20) << "the terminator of ten characters needs a slot of its own";
    const char* text = KvfFile_readString(file);
    EXPECT_EQ(text, twentyFive);
    EXPECT_EQ(file->bufSize, 40);
    EXPECT_NE(text, file->buf) << "the result is a copy, not the scratch buffer";
    EXPECT_EQ(error(), 0);
}

TEST_F(KvfFileTest, LongStringsComeBackWhole)
{
    std::string text;
    // Bytes cycle through 1 to 255 and are never zero, so no byte ends the string early; 100,000
    // of them push the buffer through many doublings.
    for (int i = 0; i < 100000; ++i)
        text.push_back(static_cast<char>(1 + i % 255));
    KvfSymbols symbols;
    KvfWriter_putString(symbols, text);
    ASSERT_NE(openSymbols(symbols), nullptr);
    EXPECT_EQ(KvfFile_readString(file), text);
}

TEST_F(KvfFileTest, AfterAnErrorEveryReadGivesZeroAndTheFileDoesNotMove)
{
    ASSERT_NE(openSymbols({1, 2, 3, 4, 5, 6}), nullptr);
    // Any recorded error freezes the reader; a version code is used here.
    KvfResources_setError(resources, ERROR_RULES_BAD_VERSION);
    // The position is captured so the checks below can show that no read advances after the error.
    const long long before = file->bytesRead;
    const int bitIndex = file->bitIndex;
    EXPECT_EQ(KvfFile_readInt1(file), 0);
    EXPECT_EQ(KvfFile_readInt2(file), 0);
    EXPECT_EQ(KvfFile_readInteger(file), 0);
    EXPECT_STREQ(KvfFile_readString(file), "");
    EXPECT_EQ(file->bytesRead, before);
    EXPECT_EQ(file->bitIndex, bitIndex);
}

TEST_F(KvfFileTest, TruncatedSymbolRecordsTheEndOfFile)
{
    ASSERT_NE(open(bitsToBytes("0 1 01000001 1 01000010")), nullptr); // tree only, no padding bits to spare
    EXPECT_EQ(error(), 0);
    // Eight reads need more symbols than the padding bits of the last byte can supply, so one of
    // them must reach the end of the file.
    KvfFile_readInt1(file);
    KvfFile_readInt1(file);
    KvfFile_readInt1(file);
    KvfFile_readInt1(file);
    KvfFile_readInt1(file);
    KvfFile_readInt1(file);
    KvfFile_readInt1(file);
    KvfFile_readInt1(file); // the padding bits of the last byte decode as symbols; then the file ends
    EXPECT_EQ(error(), ERROR_RULES_TRUNCATED);
}

TEST_F(KvfFileTest, DeeplyNestedTreeIsRefusedWithoutRecursion)
{
    // 100,000 inner nodes in a row: far deeper than a tree over byte values can be.
    std::string bits(100000, '0');
    // The zeros are all inner nodes. Reading the tree has to fail at a depth limit rather than by
    // exhausting the stack.
    ASSERT_NE(open(bitsToBytes(bits)), nullptr);
    EXPECT_EQ(error(), ERROR_RULES_TRUNCATED);
    EXPECT_EQ(KvfFile_readInt1(file), 0);
}

TEST_F(KvfFileTest, TreeOfTheLargestDepthIsAccepted)
{
    // 255 inner nodes down the first-child side, each with a leaf as its second child.
    std::string bits;
    // The bits come in pre-order: KVF_MAX_TREE_DEPTH inner nodes, each the first child of the one
    // before; then leaf 0 as the deepest first child; then one leaf 1 as the second child of each
    // inner node, from the deepest up to the root.
    for (int i = 0; i < KVF_MAX_TREE_DEPTH; ++i)
        bits += "0";
    bits += "1 00000000"; // deepest first child
    for (int i = 0; i < KVF_MAX_TREE_DEPTH; ++i)
        bits += "1 00000001";
    // Value 0 lies exactly at the depth limit, KVF_MAX_TREE_DEPTH first-child steps down, so the
    // limit itself must be accepted. Value 1 is the root's second child and takes one bit.
    bits += std::string(KVF_MAX_TREE_DEPTH, '1'); // the path to value 0
    bits += "0";                                  // value 1
    ASSERT_NE(open(bitsToBytes(bits)), nullptr);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(KvfFile_readInt1(file), 0);
    EXPECT_EQ(KvfFile_readInt1(file), 1);
    EXPECT_EQ(error(), 0);
}

TEST_F(KvfFileTest, ResourcesOpenOneFileAtATime)
{
    const std::string a = TestFiles_write("a.bin", std::string("a"));
    // The arena holds at most one FILE. A second open returns null with ERROR_RULES_ALREADY_OPEN
    // and leaves the first stream in place.
    FILE* first = KvfResources_open(resources, a.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KvfResources_open(resources, a.c_str()), nullptr);
    EXPECT_EQ(error(), ERROR_RULES_ALREADY_OPEN);
    EXPECT_EQ(resources->file, first) << "the first file stays open";
    KvfResources_close(resources);
    EXPECT_EQ(resources->file, nullptr);
    KvfResources_close(resources); // nothing open: nothing happens
    EXPECT_EQ(error(), ERROR_RULES_ALREADY_OPEN);
}

TEST_F(KvfFileTest, MissingFileAndStickyErrors)
{
    // A missing file makes create return null and record ERROR_RULES_OPEN.
    EXPECT_EQ(KvfFile_create(TestFiles_path("does-not-exist.kvf").c_str(), resources), nullptr);
    EXPECT_EQ(error(), ERROR_RULES_OPEN);
    KvfResources_setError(resources, ERROR_RULES_TRUNCATED);
    EXPECT_EQ(error(), ERROR_RULES_OPEN) << "setError keeps the first code";

    // A second arena checks that the first code wins without the open error already in place.
    KvfResources* fresh = KvfResources_create();
    KvfResources_setError(fresh, ERROR_RULES_TRUNCATED);
    KvfResources_setError(fresh, ERROR_RULES_BAD_VERSION);
    EXPECT_EQ(KvfResources_getError(fresh), ERROR_RULES_TRUNCATED);
    KvfResources_delete(fresh);
}

TEST_F(KvfFileTest, CloseFailureIsRecordedAndTheFileForgotten)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows runtime ends the process on a descriptor closed underneath it";
#else
    const std::string a = TestFiles_write("close.bin", std::string("a"));
    FILE* stream = KvfResources_open(resources, a.c_str());
    ASSERT_NE(stream, nullptr);
    ::close(fileno(stream)); // the system's close of the stream will now fail
    // The failed close records ERROR_RULES_CLOSE and still clears the stream pointer.
    KvfResources_close(resources);
    EXPECT_EQ(error(), ERROR_RULES_CLOSE);
    EXPECT_EQ(resources->file, nullptr);
#endif
}

TEST_F(KvfFileTest, AllocationFailureRecordsOutOfMemory)
{
    // A size this large cannot be allocated, so alloc returns null and records ERROR_RULES_MEMORY.
    EXPECT_EQ(KvfResources_alloc(resources, SIZE_MAX - 8), nullptr);
    EXPECT_EQ(error(), ERROR_RULES_MEMORY);
    // A size of zero still yields a non-null block, even with an error already recorded.
    void* block = KvfResources_alloc(resources, 0);
    EXPECT_NE(block, nullptr) << "an empty block is still a block";
}

TEST_F(KvfFileTest, CountsTheRestOfTheFileCannotHoldAreNoticed)
{
    // canHold compares a symbol count with the bits left in the file. Four 2-bit symbols fit, but
    // 1000 do not, and a count near LLONG_MAX / 16 must be refused too.
    ASSERT_NE(openSymbols({1, 2, 3, 4}), nullptr); // tree of 4 leaves: 2 bits a symbol
    EXPECT_TRUE(KvfFile_canHold(file, 4));
    EXPECT_FALSE(KvfFile_canHold(file, 1000));
    EXPECT_FALSE(KvfFile_canHold(file, LLONG_MAX / 16));
}

} // namespace
