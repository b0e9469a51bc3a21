// The settings store in the registry, on its own and under the configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestRegistry.h"
#include "app/Configuration.h"
#include "core/Chars.h"
#include "core/FileList.h"
#include "platform/Settings.h"
#include "platform/win32/RegistryKeys.h"

namespace {

const char* const KEY = REGISTRY_SETTINGS_KEY;

// Copies each (type letter, name) pair in list order so that whole lists compare in one EXPECT_EQ.
std::vector<std::pair<char, std::string>> entriesOf(const FileList* list)
{
    std::vector<std::pair<char, std::string>> entries;
    for (int i = 0; i < FileList_getCount(list); ++i)
        entries.emplace_back(FileList_getType(list, i), FileList_getName(list, i));
    return entries;
}

// The active files as the configuration holds them, so this is only meaningful after
// ReadConfiguration.
std::vector<std::pair<char, std::string>> activeFiles()
{
    FileList* list = FileList_create();
    GetActiveFiles(list);
    auto entries = entriesOf(list);
    FileList_delete(list);
    return entries;
}

// The text that Settings_read gives for `name`, starting from the configuration's 256 bytes;
// "<failed>" when it fails.
std::string readSetting(const char* name)
{
    Chars* value = Chars_create(256);
    const int ok = Settings_read(name, value);
    std::string text = ok ? std::string(Chars_get(value)) : "<failed>";
    Chars_delete(value);
    return text;
}

class RegistrySettings : public ::testing::Test {
protected:
    // Each test starts from the six values a full read needs. ActiveFiles is a type letter and a
    // name per entry, separated by ';', giving three entries here.
    void SetUp() override
    {
        TestRegistry_removeKey(KEY);
        TestRegistry_setText(KEY, "KeyboardEventDelay", "15");
        TestRegistry_setText(KEY, "ConnectionsFailed", "2");
        TestRegistry_setText(KEY, "RepeatRateDelay", "43");
        TestRegistry_setText(KEY, "BoosterFolder", "C:\\Boosters");
        TestRegistry_setText(KEY, "ActivePort", "COM7");
        TestRegistry_setText(KEY, "ActiveFiles", "lAlpha;sBeta;bGamma");
    }
    void TearDown() override { TestRegistry_removeKey(KEY); }

    // Reads the raw bytes straight from the registry and requires REG_SZ, so writes are checked
    // byte for byte, including their NUL.
    static std::string stored(const char* name)
    {
        DWORD type = 0;
        std::string data;
        EXPECT_TRUE(TestRegistry_get(KEY, name, &type, &data)) << name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << name;
        return data;
    }
};

TEST_F(RegistrySettings, ReadsEveryValue)
{
    EXPECT_EQ(Settings_exists(), 1);
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetKeyboardEventDelay(), 15);
    EXPECT_EQ(GetConnectionsFailed(), 2);
    EXPECT_EQ(GetRepeatParam(), 43);
    EXPECT_STREQ(GetBoosterFolder(), "C:\\Boosters");
    EXPECT_STREQ(GetActivePort(), "COM7");
    EXPECT_EQ(activeFiles(),
              (std::vector<std::pair<char, std::string>>{{'l', "Alpha"}, {'s', "Beta"}, {'b', "Gamma"}}));
    const std::string folder = GetProgramFolder();
    // These three are derived from the program folder and are not stored in the key.
    EXPECT_EQ(std::string(GetLanguageFolder()), folder + "language");
    EXPECT_EQ(std::string(GetSymbolsFolder()), folder + "symbols");
    EXPECT_EQ(std::string(GetHelpFile()), folder + "manual\\index.htm");
}

TEST_F(RegistrySettings, WritesEveryValueAsTextWithItsNul)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(SetConnectionsFailed(-3), 1);
    EXPECT_EQ(SetRepeatParam(200), 1);
    EXPECT_EQ(SetBoosterFolder("D:\\More boosters"), 1);
    EXPECT_EQ(SetActivePort("USB <-> Serial"), 1);
    FileList* list = FileList_create();
    FileList_addFile(list, "One", 'l');
    FileList_addFile(list, "Two", 'b');
    EXPECT_EQ(SetActiveFiles(list), 1);
    FileList_delete(list);

    // The length argument keeps the terminating NUL as a byte of its own, so "-3" must be stored
    // as exactly three bytes: the text and one NUL.
    EXPECT_EQ(stored("ConnectionsFailed"), std::string("-3", 3));
    EXPECT_EQ(stored("RepeatRateDelay"), std::string("200", 4));
    EXPECT_EQ(stored("BoosterFolder"), std::string("D:\\More boosters", 17));
    EXPECT_EQ(stored("ActivePort"), std::string("USB <-> Serial", 15));
    EXPECT_EQ(stored("ActiveFiles"), std::string("lOne;bTwo", 10));

    // A second read gives back what was written, including the negative count.
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetConnectionsFailed(), -3);
    EXPECT_EQ(GetRepeatParam(), 200);
    EXPECT_STREQ(GetActivePort(), "USB <-> Serial");
}

// The optional reconnect value: off while the key does not hold it, read when it does, and
// written as text like the others; the six values stay as they are.
TEST_F(RegistrySettings, ReconnectWhenPresentIsOptionalAndStoredAsText)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetReconnectWhenPresent(), 0);
    // With the value absent, Settings_read fails, yet ReadConfiguration still succeeds and leaves
    // the flag at 0.
    EXPECT_EQ(readSetting("ReconnectWhenPresent"), "<failed>");

    EXPECT_EQ(SetReconnectWhenPresent(1), 1);
    EXPECT_EQ(stored("ReconnectWhenPresent"), std::string("1", 2));
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetReconnectWhenPresent(), 1);
    // Writing the optional value leaves the others untouched: ActivePort is still COM7 and
    // ConnectionsFailed is still "2" with its NUL.
    EXPECT_EQ(GetActivePort(), std::string("COM7"));
    EXPECT_EQ(stored("ConnectionsFailed"), std::string("2", 2));

    TestRegistry_setText(KEY, "ReconnectWhenPresent", "0");
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetReconnectWhenPresent(), 0);
}

TEST_F(RegistrySettings, ReadsATextLongerThanTheFirstBuffer)
{
    std::string text;
    std::vector<std::pair<char, std::string>> expected;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Language file " + std::to_string(i);
        // Builds "lLanguage file 0;lLanguage file 1;…". Forty entries of about 17 bytes each come
        // to well over the 256 bytes the read starts with.
        text += (i ? ";l" : "l") + name;
        expected.emplace_back('l', name);
    }
    ASSERT_GT(text.size(), 256u);
    TestRegistry_setText(KEY, "ActiveFiles", text);
    EXPECT_EQ(readSetting("ActiveFiles"), text);
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(activeFiles(), expected);
}

// One case: the gtest name, the registry type, the raw bytes stored, and the text the read must
// give.
struct StoredValue {
    const char* name;
    DWORD type;
    std::string data;
    std::string text;
};

// gtest prints the parameter with this, so a failure shows the case name rather than up to 70000
// bytes of data.
void PrintTo(const StoredValue& v, std::ostream* out) { *out << v.name; }

class StoredValues : public RegistrySettings, public ::testing::WithParamInterface<StoredValue> {};

// Whatever the stored type and however the data ends, the read gives a text and nothing more.
TEST_P(StoredValues, ReadAsText)
{
    TestRegistry_set(KEY, "ActivePort", GetParam().type, GetParam().data);
    EXPECT_EQ(readSetting("ActivePort"), GetParam().text);
}

// A trailing NUL is dropped and a missing one is tolerated. The REG_DWORD bytes "AB\0\0" read as
// "AB" because the text ends at the first NUL. The 256 bytes with no NUL need 257 with the
// terminator, one more than the starting buffer.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StoredValues,
    ::testing::Values(StoredValue{"TextWithoutNul", REG_SZ, "COM3", "COM3"}, StoredValue{"Empty", REG_SZ, "", ""},
                      StoredValue{"ExpandableText", REG_EXPAND_SZ, std::string("COM4\0", 5), "COM4"},
                      StoredValue{"Binary", REG_BINARY, "COM5", "COM5"},
                      StoredValue{"Number", REG_DWORD, std::string("AB\0\0", 4), "AB"},
                      StoredValue{"Exactly256WithoutNul", REG_BINARY, std::string(256, 'x'), std::string(256, 'x')},
                      StoredValue{"Exactly256WithNul", REG_SZ, std::string(255, 'y') + '\0', std::string(255, 'y')},
                      StoredValue{"Long", REG_SZ, std::string(70000, 'z') + '\0', std::string(70000, 'z')}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct RepeatCase {
    const char* stored;
    int repeat;
};

class RepeatValues : public RegistrySettings, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatValues, KeepTheLowEightBitsOfTheNumber)
{
    TestRegistry_setText(KEY, "RepeatRateDelay", GetParam().stored);
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetRepeatParam(), GetParam().repeat);
}

// "300" is 0x12C, and its low eight bits 0x2C give 44. "abc" reads as 0. " 12x" gives 12: the
// leading space is skipped and the trailing letter is ignored.
INSTANTIATE_TEST_SUITE_P(Texts, RepeatValues,
                         ::testing::Values(RepeatCase{"300", 44}, RepeatCase{"abc", 0}, RepeatCase{"255", 255},
                                           RepeatCase{" 12x", 12}));

TEST_F(RegistrySettings, AMissingValueStopsTheReadAtItsStep)
{
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, KEY, 0, KEY_SET_VALUE, &h), ERROR_SUCCESS);
    // Only RepeatRateDelay goes; it is read after KeyboardEventDelay and ConnectionsFailed.
    RegDeleteValueA(h, "RepeatRateDelay");
    RegCloseKey(h);

    EXPECT_EQ(readSetting("RepeatRateDelay"), "<failed>");
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_STREQ(GetMissingSetting(), "RepeatRateDelay");
    // The step before the missing value was already read, so ConnectionsFailed holds the stored 2
    // even though the read as a whole failed.
    EXPECT_EQ(GetConnectionsFailed(), 2);
}

TEST_F(RegistrySettings, AMissingKeyStopsTheReadAtTheFirstStep)
{
    TestRegistry_removeKey(KEY);
    EXPECT_EQ(Settings_exists(), 0);
    EXPECT_EQ(readSetting("KeyboardEventDelay"), "<failed>");
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_STREQ(GetMissingSetting(), "KeyboardEventDelay");
    // A key that is simply missing is not a problem to describe: the missing setting says it.
    Chars* problem = Chars_create(16);
    EXPECT_EQ(Settings_describeProblem(problem), 0);
    Chars_delete(problem);
}

TEST_F(RegistrySettings, AReadableKeyHasNoProblemToDescribe)
{
    Chars* problem = Chars_create(16);
    // With every value present, there is likewise no problem to describe.
    EXPECT_EQ(Settings_describeProblem(problem), 0);
    Chars_delete(problem);
}

TEST_F(RegistrySettings, AWriteToARemovedKeyFailsAndCreatesNothing)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    TestRegistry_removeKey(KEY);
    // The write fails on the removed key; the next lines show that the in-memory value still
    // changes and that the key is not recreated.
    EXPECT_EQ(Settings_write("ActivePort", "COM9"), 0);
    EXPECT_EQ(SetActivePort("COM9"), 0);
    EXPECT_STREQ(GetActivePort(), "COM9"); // kept in memory
    EXPECT_FALSE(TestRegistry_keyExists(KEY));
}

TEST_F(RegistrySettings, AWriteCreatesAMissingValueInAnExistingKey)
{
    // A value that is absent from an existing key is created as text with its NUL.
    EXPECT_EQ(Settings_write("NewValue", "text"), 1);
    EXPECT_EQ(stored("NewValue"), std::string("text", 5));
}

} // namespace
