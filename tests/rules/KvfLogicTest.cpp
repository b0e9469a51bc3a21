/*
 * Tests the rule loader end to end: record sets are written to files through the fixtures,
 * `loadFiles` reads them into a `KvfLogic`, and `viewOf` turns the loaded chains into plain values
 * that are compared with what `expectedView` predicts from the same records. The prediction keeps
 * symbol rules in reading order, orders structure rules by shape and then by reading order, and
 * appends each named component's rules across files. The remaining tests cover reading files back
 * to records, the error code and null result of each failed load, paths that are not regular
 * files, the memory budget of the resources arena, cut and bit-flipped files, and how
 * `makeCapacity` grows the logic's buffer. Budget tests set the global budget back to 0 after
 * every budgeted load, as every test leaves it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <utility>

#include "core/ErrorCodes.h"
#include "RuleFixtures.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A loaded rule set as plain values: what a rule set built from files should come back as.
struct StructureView {
    std::vector<std::string> names; // used positions, in position order
    std::vector<std::vector<KvfLanguageRuleRecord>> lists;
    bool operator==(const StructureView&) const = default;
};
// The whole loaded set as values, so that one `EXPECT_EQ` compares symbol rules, the order of
// structure rules and every list they point to.
struct RuleSetView {
    std::vector<KvfSymbolRuleRecord> symbols;
    std::vector<StructureView> structures;
    bool operator==(const RuleSetView&) const = default;
};

// Walks the loaded symbol chain and structure chain in link order and copies each node into
// records. For a structure rule only positions that carry a name are kept, each paired with its
// language list copied in chain order, so `names` and `lists` stay aligned and look like
// `expectedView`, which knows only the stored names.
RuleSetView viewOf(const KvfLogic* logic)
{
    RuleSetView view;
    for (const KvfSymbolRule* r = logic->symbols; r; r = KvfSymbolRule_getNext(r))
        view.symbols.push_back(KvfSymbolRuleRecord_of(r));
    for (const KvfStructureRule* r = logic->structures; r; r = KvfStructureRule_getNext(r)) {
        StructureView s;
        for (int type = 0; type < KVF_POSITION_COUNT; ++type) {
            // A position without a name is skipped entirely, so no empty list is added for it.
            if (!KvfStructureRule_getName(r, type))
                continue;
            s.names.push_back(KvfStructureRule_getName(r, type));
            s.lists.emplace_back();
            for (const KvfLanguageRule* l = KvfStructureRule_getList(r, type); l; l = KvfLanguageRule_getNext(l))
                s.lists.back().push_back({l->left, l->middle, l->right, l->output});
        }
        view.structures.push_back(s);
    }
    return view;
}

// What loading `files` in order must give: symbol rules in reading order, structure rules
// grouped by shape, components merged across files by name.
RuleSetView expectedView(const std::vector<KvfFileRecords>& files)
{
    RuleSetView view;
    std::map<std::string, std::vector<KvfLanguageRuleRecord>> components;
    // One bucket per shape, in the order the loader chains them: a single name, leftmiddle plus
    // right, left plus middleright, then three names.
    std::vector<KvfStructureRuleRecord> byShape[4];
    for (const auto& file : files)
        for (const auto& c : file.components) {
            if (c.name == "symbols")
                view.symbols.insert(view.symbols.end(), c.symbolRules.begin(), c.symbolRules.end());
            else if (c.name == "structure")
                for (const auto& s : c.structureRules) {
                    // Examples: {"leftmiddleright-whole"} has one name and goes to 0;
                    // {"leftmiddle-lm", "right-r"} starts with leftmiddle and goes to 1;
                    // {"left-l", "middleright-mr"} has two names and goes to 2; {"left-l",
                    // "middle-m", "right-r"} goes to 3. A single name is tested first, so a lone
                    // leftmiddle name still lands in 0.
                    int shape = s.names.size() == 1                    ? 0
                                : s.names[0].starts_with("leftmiddle") ? 1
                                : s.names.size() == 2                  ? 2
                                                                       : 3;
                    byShape[shape].push_back(s);
                }
            else {
                // Rules of a component name are appended in file order, so in `richRuleSet`
                // "left-l" gives "b", "" from the first file and then "c" from the second.
                auto& list = components[c.name];
                list.insert(list.end(), c.languageRules.begin(), c.languageRules.end());
            }
        }
    for (const auto& shape : byShape)
        for (const auto& s : shape) {
            StructureView v;
            v.names = s.names;
            for (const auto& name : s.names)
                v.lists.push_back(components.at(name));
            view.structures.push_back(v);
        }
    return view;
}

// Sets only the output type and the left key set; every other field keeps the record type's
// default.
KvfSymbolRuleRecord symbolRule(int type, int16_t left)
{
    KvfSymbolRuleRecord s;
    s.type = type;
    s.left = left;
    return s;
}

// Every feature of the format at least once.
std::vector<KvfFileRecords> richRuleSet()
{
    // Type 0 output with a code, all five key sets set, and the flag values that the 0xFF/0xE1
    // case in the flag-byte test decodes.
    KvfSymbolRuleRecord command = symbolRule(0, 0x0001);
    command.code = 5;
    command.middle = 0x0200;
    command.right = 0x0400;
    command.function = 0x4000;
    command.special = 0x000F;
    command.exactMatch = 1;
    command.funcLock = 1;
    command.numLock = 1;
    command.spaceBefore = 8;
    command.spaceAfter = 7;
    command.capitalAfter = 3;
    command.description = "reset everything";

    KvfSymbolRuleRecord keys = symbolRule(1, 0x0002);
    // Length -1 is written as 0, because the stored length is the value plus one.
    keys.length = -1;
    // 256 keys: flags run from 0 to 255 while codes run from 255 down to 0, so every byte value
    // appears in both fields.
    for (int flags = 0; flags < 256; ++flags)
        keys.keys.push_back({static_cast<uint8_t>(255 - flags), static_cast<uint8_t>(flags)});
    keys.spaceBefore = 1;
    keys.spaceAfter = 0;

    KvfSymbolRuleRecord emptyKeys = symbolRule(1, 0x0003);
    emptyKeys.length = 0;

    // A large length with a single key, to check that the length is read as an integer and not
    // tied to the key count.
    KvfSymbolRuleRecord longCount = symbolRule(1, 0x0004);
    longCount.length = 1000000;
    longCount.keys = {{0x41, 0x03}};

    KvfSymbolRuleRecord text = symbolRule(2, 0x0005);
    // A long text followed by two bytes above 0x7F, so the text path is tested on length and on
    // high bytes.
    text.text = std::string(3000, 'q') + "\x82\xFA";
    text.spaceBefore = 5;
    text.spaceAfter = 6;
    text.capitalAfter = 1;

    // A text output with nothing set but the type, left and a lock flag.
    KvfSymbolRuleRecord emptyText = symbolRule(2, 0x0006);
    emptyText.numLock = 1;

    // The first file's structure rules name "right-r", which only the second file defines.
    // "unused" is never named by a structure rule, and "leftmiddleright-whole" has no rules.
    KvfFileRecords first;
    first.components = {
        symbolComponent({command, keys, emptyKeys}),
        structureComponent({{"left-l", "middle-m", "right-r"}, {"leftmiddleright-whole"}}),
        languageComponent("left-l", {{0x0001, 0, 0, "b"}, {0x0800, 0, 0, ""}}),
        languageComponent("middle-m", {{0, 0x0001, 0, "a"}}),
        languageComponent("leftmiddleright-whole", {}),
        languageComponent("unused", {{1, 2, 3, "never looked up"}}),
    };
    // Adds more rules to "left-l", puts a symbol component after a language component, and has a
    // component built directly with every list empty.
    KvfFileRecords second;
    second.components = {
        languageComponent("left-l", {{0x0002, 0, 0, "c"}}),
        symbolComponent({longCount, text, emptyText}),
        structureComponent({{"left-l", "middleright-mr"}, {"leftmiddle-lm", "right-r"}}),
        languageComponent("right-r", {{0, 0, 0x0004, "t"}, {0, 0, 0, ""}}),
        languageComponent("middleright-mr", {{0, 0x0001, 0x0001, "\x84"}}),
        languageComponent("leftmiddle-lm", {{0x0001, 0x0001, 0, "ba"}}),
        {"empty-component", {}, {}, {}},
    };
    return {first, second};
}

TEST(KvfLogic, RoundTripOfEveryFeatureAcrossFiles)
{
    const auto files = richRuleSet();
    Loaded loaded;
    // The two files have different extensions, and both are loaded.
    loadFiles(loaded, {writeRuleFile("rich1.kvf", files[0]), writeRuleFile("rich2.bst", files[1])});
    ASSERT_EQ(loaded.error, 0);
    ASSERT_NE(loaded.logic, nullptr);
    EXPECT_EQ(viewOf(loaded.logic), expectedView(files));
    // 100 bytes is the buffer size that a fresh load gives, the same as with no files in the
    // `makeCapacity` tests.
    EXPECT_EQ(loaded.logic->bufSize, 100);
}

// Each file is written, read back into records and compared with its source. The read records are
// then encoded again, and the bytes must match the bytes encoded from the source.
TEST(KvfLogic, FilesDecodeBackToTheirSource)
{
    for (const auto& file : richRuleSet()) {
        const std::string path = writeRuleFile("source.kvf", file);
        KvfFileRecords read;
        ASSERT_EQ(KvfFileRecords_read(read, path.c_str()), 0);
        EXPECT_EQ(read, file);
        EXPECT_EQ(KvfWriter_encodeFile(read), KvfWriter_encodeFile(file)) << "the writer is deterministic";
    }
}

// Five structure rules in a single component come back ordered by shape: the two single-name rules
// in reading order, then leftmiddle+right, then left+middleright, then three names.
TEST(KvfLogic, StructureRulesAreChainedByShape)
{
    KvfFileRecords file;
    file.components = {
        structureComponent({{"leftA", "middleB", "rightC"},
                            {"leftmiddlerightD"},
                            {"leftA", "middlerightE"},
                            {"leftmiddleF", "rightC"},
                            {"leftmiddlerightG"}}),
        languageComponent("leftA", {}),
        languageComponent("middleB", {}),
        languageComponent("rightC", {}),
        languageComponent("leftmiddlerightD", {}),
        languageComponent("middlerightE", {}),
        languageComponent("leftmiddleF", {}),
        languageComponent("leftmiddlerightG", {}),
    };
    Loaded loaded;
    loadFiles(loaded, {writeRuleFile("chain.kvf", file)});
    ASSERT_EQ(loaded.error, 0);
    std::vector<std::string> firstNames;
    for (const auto& s : viewOf(loaded.logic).structures)
        firstNames.push_back(s.names.front() + (s.names.size() > 1 ? "+" + s.names[1] : ""));
    EXPECT_EQ(firstNames, (std::vector<std::string>{"leftmiddlerightD", "leftmiddlerightG", "leftmiddleF+rightC",
                                                    "leftA+middlerightE", "leftA+middleB"}));
}

// No files at all, a file with no components, and a file whose components are all empty must each
// give a logic object whose symbol and structure chains are both null.
TEST(KvfLogic, EmptyListsAndEmptyFilesGiveAnEmptyRuleSet)
{
    KvfFileRecords empty;
    KvfFileRecords emptyComponents;
    emptyComponents.components = {symbolComponent({}), structureComponent({}), languageComponent("x", {})};
    for (const std::vector<std::string>& paths : {std::vector<std::string>{},
                                                  {writeRuleFile("empty.kvf", empty)},
                                                  {writeRuleFile("empty-components.kvf", emptyComponents)}}) {
        Loaded loaded;
        loadFiles(loaded, paths);
        ASSERT_EQ(loaded.error, 0);
        ASSERT_NE(loaded.logic, nullptr);
        EXPECT_EQ(loaded.logic->symbols, nullptr);
        EXPECT_EQ(loaded.logic->structures, nullptr);
    }
}

// A structure rule's names are resolved only after every file is read, so a component defined in a
// later file still fills the list. Position 0 is where a single leftmiddleright name is stored.
TEST(KvfLogic, StructureRuleMayNameAComponentOfALaterFile)
{
    KvfFileRecords structures;
    structures.components = {structureComponent({{"leftmiddlerightX"}})};
    KvfFileRecords later;
    later.components = {languageComponent("leftmiddlerightX", {{1, 1, 1, "late"}})};
    Loaded loaded;
    loadFiles(loaded, {writeRuleFile("s.kvf", structures), writeRuleFile("later.kvf", later)});
    ASSERT_EQ(loaded.error, 0);
    EXPECT_STREQ(KvfLanguageRule_getOutput(KvfStructureRule_getList(loaded.logic->structures, 0)), "late");
}

// One failing load: the bytes of each file in order, and the error code the load must report.
struct FailureCase {
    const char* name;
    std::vector<std::vector<unsigned char>> files; // empty entry: a path that does not exist
    int error;
};

// Encodes a file with the given components and version, so a case can write a version other than
// 1.
std::vector<unsigned char> encodedWith(std::vector<KvfComponentRecords> components, int version = 1)
{
    KvfFileRecords f;
    f.version = version;
    f.components = std::move(components);
    return KvfWriter_encodeFile(f);
}

// `good` comes first in most cases, so a failure after one file has been read must still leave no
// logic and report its own code.
TEST(KvfLogic, LoadFailuresLeaveNothingAndReportTheirCode)
{
    KvfSymbolRuleRecord typeThree = symbolRule(3, 1);
    const std::vector<unsigned char> good = encodedWith({languageComponent("x", {{1, 0, 0, "a"}})});
    const FailureCase cases[] = {
        {"missing file", {good, {}}, ERROR_RULES_OPEN},
        {"version 2", {good, encodedWith({}, 2)}, ERROR_RULES_BAD_VERSION},
        {"version 0", {encodedWith({}, 0)}, ERROR_RULES_BAD_VERSION},
        {"unknown component",
         {good, encodedWith({structureComponent({{"leftmiddlerightNope"}})})},
         ERROR_RULES_UNKNOWN_COMPONENT},
        {"bad structure", {encodedWith({structureComponent({{"leftA", "rightB"}})})}, ERROR_RULES_BAD_STRUCTURE},
        {"symbol type 3", {good, encodedWith({symbolComponent({typeThree})})}, ERROR_RULES_BAD_SYMBOL_TYPE},
        {"empty file", {good, std::vector<unsigned char>{}}, ERROR_RULES_TRUNCATED},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.files.size(); ++i) {
            // The index is part of the file name, so files of the same case do not overwrite each
            // other.
            std::string name = "fail" + std::to_string(i) + ".kvf";
            // Only the missing-file case turns an empty entry into a path that does not exist. The
            // empty-file case writes its empty vector as a zero-byte file.
            if (c.files[i].empty() && std::string(c.name) == "missing file")
                paths.push_back(TestFiles_path("no-such-file.kvf"));
            else
                paths.push_back(TestFiles_write(name, c.files[i]));
        }
        Loaded loaded;
        loadFiles(loaded, paths);
        EXPECT_EQ(loaded.error, c.error);
        EXPECT_EQ(loaded.logic, nullptr);
    }
}

// A named pipe, a device and a folder among the rule files: the load fails with the open
// code at once instead of waiting for a writer or reading for ever.
TEST(KvfLogic, RuleFilesThatAreNotRegularFilesFailToOpenAtOnce)
{
    // The folder, pipe and device are all given a .kvf name, so the extension alone does not
    // decide whether a path is opened.
    const std::string good = TestFiles_write("regular.kvf", encodedWith({languageComponent("x", {{1, 0, 0, "a"}})}));
    const std::string folder = TestFiles_path("a-folder.kvf");
    std::filesystem::create_directory(folder);
    std::vector<std::string> odd = {folder};
#ifndef _WIN32
    // A pipe and /dev/zero exist only on POSIX systems. A load could block opening the pipe, or
    // read /dev/zero for ever, if the loader did not refuse them.
    const std::string pipe = TestFiles_path("a-pipe.kvf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    odd.push_back(pipe);
    odd.push_back("/dev/zero");
#endif
    for (const std::string& path : odd) {
        SCOPED_TRACE(path);
        // The load runs on its own thread, so a load that hangs shows up as a timeout here instead
        // of stopping the test run.
        auto load = std::async(std::launch::async, [&] {
            Loaded loaded;
            loadFiles(loaded, {good, path});
            return std::make_pair(loaded.logic != nullptr, loaded.error);
        });
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
#ifndef _WIN32
            // Let a load blocked in opening the pipe go on, so that the test can end.
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            // Opening the write end without blocking releases a reader that is blocked in `open`.
            // With no reader waiting, this open fails and nothing is done.
            if (writer >= 0)
                ::close(writer);
#endif
            ADD_FAILURE() << "the load did not end";
        }
        // `get` still waits for the load to finish, after the pipe has been released.
        const auto [loadedOne, error] = load.get();
        EXPECT_FALSE(loadedOne);
        EXPECT_EQ(error, ERROR_RULES_OPEN);
    }
    // The good file alone loads, so each failure above came from the odd path.
    Loaded loaded;
    loadFiles(loaded, {good});
    EXPECT_NE(loaded.logic, nullptr) << "the regular file alone loads";
}

// Many copies of one rule: a few bits each in the file, tens of bytes each in memory.
static std::vector<unsigned char> manyRules(int count)
{
    // `count` identical language rules in a single component "x".
    return encodedWith({languageComponent("x", std::vector<KvfLanguageRuleRecord>(count, {1, 0, 0, "a"}))});
}

TEST(KvfLogic, ARuleSetBeyondTheMemoryBudgetFailsAsOutOfMemory)
{
    // 20000 rules are loaded first under the default budget, and the arena's `used` count is
    // recorded.
    const std::vector<unsigned char> bytes = manyRules(20000);
    const std::string path = TestFiles_write("many.kvf", bytes);
    Loaded loaded;
    loadFiles(loaded, {path});
    ASSERT_NE(loaded.logic, nullptr) << "within the default budget";
    const size_t used = loaded.logic->resources->used;
    EXPECT_GT(used, 20 * bytes.size()) << "memory takes many times the file's size";
    // The logic is deleted before `loaded` is reused by the budgeted loads.
    KvfLogic_delete(loaded.logic);
    loaded.logic = nullptr;

    // Half of what the set takes, and one byte less than that, must both fail with the memory
    // code. Together with the exact budget below, this shows the check allows used == budget and
    // that a load of the same file allocates the same amount each time.
    for (size_t budget : {used / 2, used - 1}) {
        KvfResources_setMemoryBudget(budget);
        loadFiles(loaded, {path});
        KvfResources_setMemoryBudget(0);
        EXPECT_EQ(loaded.logic, nullptr) << budget;
        EXPECT_EQ(loaded.error, ERROR_RULES_MEMORY) << budget;
    }
    KvfResources_setMemoryBudget(used);
    loadFiles(loaded, {path});
    KvfResources_setMemoryBudget(0);
    EXPECT_NE(loaded.logic, nullptr) << "a budget of exactly what the set takes is enough";
}

TEST(KvfLogic, TheArenaCountsEveryBlockAgainstTheBudget)
{
    // Every block costs its size plus a header of `sizeof(alloced)` bytes.
    KvfResources_setMemoryBudget(1000);
    KvfResources* resources = KvfResources_create();
    EXPECT_NE(KvfResources_alloc(resources, 500), nullptr);
    // If `used` is U after the first block, then `left` is 1000 - U. Asking for `left` needs 1000
    // - U + sizeof(alloced), which is over the budget.
    const size_t left = 1000 - resources->used;
    EXPECT_EQ(KvfResources_alloc(resources, left), nullptr) << "the block's header counts too";
    EXPECT_EQ(KvfResources_getError(resources), ERROR_RULES_MEMORY);
    // A request of SIZE_MAX must fail and not wrap around when the header is added.
    EXPECT_EQ(KvfResources_alloc(resources, SIZE_MAX), nullptr);
    // A failed request adds nothing to `used`, so the block of `left - sizeof(alloced)` plus its
    // header brings `used` to exactly 1000.
    EXPECT_NE(KvfResources_alloc(resources, left - sizeof(alloced)), nullptr) << "what is left fits exactly";
    EXPECT_EQ(resources->used, 1000u);
    KvfResources_delete(resources);
    KvfResources_setMemoryBudget(0);
}

// Every prefix of the second rich file, from 0 bytes up to one byte short, must fail with the
// truncated code. `ASSERT` stops at the first cut that does not.
TEST(KvfLogic, AFileCutAnywhereFailsCleanly)
{
    const std::vector<unsigned char> whole = KvfWriter_encodeFile(richRuleSet()[1]);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // Converts to a signed type for iterator arithmetic.
        std::vector<unsigned char> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        Loaded loaded;
        loadFiles(loaded, {TestFiles_write("cut.kvf", part)});
        ASSERT_EQ(loaded.logic, nullptr) << "cut at " << cut;
        ASSERT_EQ(loaded.error, ERROR_RULES_TRUNCATED) << "cut at " << cut;
    }
}

TEST(KvfLogic, DamagedBytesNeverCrashTheLoader)
{
    // Every single-bit flip of a small file: the load ends with a rule set or a rule file code.
    const std::vector<unsigned char> whole = KvfWriter_encodeFile(richRuleSet()[1]);
    // The step of 3 flips one bit in three, spread over the whole file.
    for (size_t bit = 0; bit < whole.size() * 8; bit += 3) {
        std::vector<unsigned char> damaged = whole;
        // Within a byte, bits are counted from the most significant one: bit 0 flips 0x80 and bit
        // 7 flips 0x01.
        damaged[bit / 8] ^= static_cast<unsigned char>(0x80 >> (bit % 8));
        Loaded loaded;
        loadFiles(loaded, {TestFiles_write("flip.kvf", damaged)});
        // A flipped bit may still give a valid file. Otherwise the code must be in the rule-file
        // range from ERROR_RULES_ALREADY_OPEN to ERROR_RULES_BAD_VERSION.
        if (loaded.logic)
            EXPECT_EQ(loaded.error, 0);
        else
            EXPECT_TRUE(loaded.error >= ERROR_RULES_ALREADY_OPEN && loaded.error <= ERROR_RULES_BAD_VERSION)
                << loaded.error;
    }
}

// A load with no files still gives a logic object with a 100-byte buffer.
TEST(KvfLogic, MakeCapacityGrowsOnlyWhenAsked)
{
    Loaded loaded;
    loadFiles(loaded, {});
    ASSERT_NE(loaded.logic, nullptr);
    char* first = loaded.logic->buf;
    // 99 fits in the 100-byte buffer, so the buffer is kept.
    makeCapacity(loaded.logic, 99);
    EXPECT_EQ(loaded.logic->buf, first);
    EXPECT_EQ(loaded.logic->bufSize, 100);
    // 100 does not fit, so a new 201-byte buffer replaces the old one.
    makeCapacity(loaded.logic, 100);
    EXPECT_NE(loaded.logic->buf, first);
    EXPECT_EQ(loaded.logic->bufSize, 201);
    loaded.logic->buf[200] = 'x'; // the whole new block is usable
}

// A request near INT32_MAX cannot be met. The old buffer and size stay usable, and the failure is
// recorded as the resources' memory error.
TEST(KvfLogic, MakeCapacityKeepsAUsableBufferWhenMemoryIsShort)
{
    Loaded loaded;
    loadFiles(loaded, {});
    char* first = loaded.logic->buf;
    makeCapacity(loaded.logic, INT32_MAX - 10);
    EXPECT_EQ(loaded.logic->buf, first);
    EXPECT_EQ(loaded.logic->bufSize, 100);
    EXPECT_EQ(KvfResources_getError(loaded.logic->resources), ERROR_RULES_MEMORY);
}

} // namespace
