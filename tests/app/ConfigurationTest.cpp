/*
 * Checks the configuration module against a fake settings store. It covers reading every setting
 * in a fixed order, parsing numbers, and the ';'-separated list of active files. It also covers
 * setters that write through and keep their value in memory, the listing of ports, and copies
 * taken while another thread changes the settings. SetUp resets the fake store to a full valid set
 * before each test. The helpers translate between a FileList and strings of the form
 * "<type><name>", the type being the first character.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Configuration.h"
#include "core/FileList.h"
#include "fakes/FakeSettings.h"
#include "fakes/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string sep(1, PATH_SEPARATOR);

// Flattens each entry to its type character followed by its name: type 'l' and name "Alpha" give
// "lAlpha".
std::vector<std::string> entries(const FileList* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < FileList_getCount(list); ++i)
        out.push_back(std::string(1, FileList_getType(list, i)) + FileList_getName(list, i));
    return out;
}

// Reads the active files into a fresh list and expects GetActiveFiles to report 1 each time.
std::vector<std::string> activeFiles()
{
    FileList* list = FileList_create();
    EXPECT_EQ(GetActiveFiles(list), 1);
    std::vector<std::string> out = entries(list);
    FileList_delete(list);
    return out;
}

// Sets `entries` ("<type><name>" each) as the active files.
int setActiveFiles(const std::vector<std::string>& files)
{
    FileList* list = FileList_create();
    for (const std::string& f : files)
        FileList_addFile(list, f.c_str() + 1, f[0]);
    const int result = SetActiveFiles(list);
    FileList_delete(list);
    return result;
}

class ConfigurationTest : public ::testing::Test {
protected:
    // Ends in a separator, because the expected folders are formed by appending names to it
    // directly.
    std::string programFolder = sep + "opt" + sep + "korvanta" + sep;

    void SetUp() override
    {
        // Every value here reads without error, so ReadConfiguration succeeds until a test removes
        // or replaces one.
        FakeSettings_reset();
        FakeSettings_set("KeyboardEventDelay", "10");
        FakeSettings_set("ConnectionsFailed", "2");
        FakeSettings_set("RepeatRateDelay", "106");
        FakeSettings_set("BoosterFolder", "/home/anna/boosters");
        FakeSettings_set("ActivePort", "/dev/ttyUSB0");
        FakeSettings_set("ActiveFiles", "lAlpha;sBeta;bGamma");
        FakeSettings_setProgramFolder(programFolder);
    }
};

TEST_F(ConfigurationTest, ReadsEverySetting)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetMissingSetting(), nullptr);
    EXPECT_EQ(GetMissingSettingText(), "");
    EXPECT_EQ(GetKeyboardEventDelay(), 10);
    EXPECT_EQ(GetConnectionsFailed(), 2);
    EXPECT_EQ(GetRepeatParam(), 106);
    EXPECT_STREQ(GetBoosterFolder(), "/home/anna/boosters");
    EXPECT_STREQ(GetActivePort(), "/dev/ttyUSB0");
    EXPECT_EQ(activeFiles(), (std::vector<std::string>{"lAlpha", "sBeta", "bGamma"}));
    EXPECT_EQ(GetProgramFolder(), programFolder);
    // The language, symbols and help locations all derive from the program folder.
    EXPECT_EQ(GetLanguageFolder(), programFolder + "language");
    EXPECT_EQ(GetSymbolsFolder(), programFolder + "symbols");
    EXPECT_EQ(GetHelpFile(), programFolder + "manual" + sep + "index.htm");
}

TEST_F(ConfigurationTest, ReadsNumbersFromTheStartOfTheText)
{
    // Numbers are read from the start after leading blanks and stop at the first non-digit; no
    // digits gives 0, a sign needs a digit right after it, and values outside int saturate. The
    // repeat value keeps only the low byte: -3 gives 253 (256 - 3), 300 gives 44 (300 - 256),
    // INT_MAX gives 255.
    const struct {
        const char* text;
        int number;
        int repeatByte;
    } cases[] = {
        {"10", 10, 10},
        {"  \t12", 12, 12},
        {"+7", 7, 7},
        {"-3x", -3, 253},
        {"1 2", 1, 1},
        {"abc", 0, 0},
        {"", 0, 0},
        {"- 5", 0, 0},
        {"300", 300, 44},
        {"255", 255, 255},
        {"99999999999", INT_MAX, 255},
        {"-99999999999", INT_MIN, 0},
    };
    // All three numeric settings get the same text, so one table checks each of them.
    for (const auto& c : cases) {
        FakeSettings_set("KeyboardEventDelay", c.text);
        FakeSettings_set("ConnectionsFailed", c.text);
        FakeSettings_set("RepeatRateDelay", c.text);
        ASSERT_EQ(ReadConfiguration(), 1) << c.text;
        EXPECT_EQ(GetKeyboardEventDelay(), c.number) << c.text;
        EXPECT_EQ(GetConnectionsFailed(), c.number) << c.text;
        EXPECT_EQ(GetRepeatParam(), c.repeatByte) << c.text;
    }
}

TEST_F(ConfigurationTest, SplitsTheActiveFilesAtEverySemicolon)
{
    // Every ';' splits. Empty pieces are dropped, and any other piece keeps its first character as
    // the type, even 'x' or a name with a blank.
    const struct {
        const char* text;
        std::vector<std::string> files;
    } cases[] = {
        {"lAlpha;sBeta;bGamma", {"lAlpha", "sBeta", "bGamma"}},
        {"", {}},
        {"l", {"l"}},
        {"bB;lA", {"bB", "lA"}},
        {"lA;;bB", {"lA", "bB"}}, // an empty piece has no type: skipped
        {";lA;", {"lA"}},
        {"lWith Blank;xOdd", {"lWith Blank", "xOdd"}},
    };
    for (const auto& c : cases) {
        FakeSettings_set("ActiveFiles", c.text);
        ASSERT_EQ(ReadConfiguration(), 1) << c.text;
        EXPECT_EQ(activeFiles(), c.files) << c.text;
    }
}

TEST_F(ConfigurationTest, StoresTheActiveFilesInTheFormItReads)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    const struct {
        std::vector<std::string> files;
        const char* text;
    } cases[] = {
        {{"lAlpha", "sBeta", "bGamma"}, "lAlpha;sBeta;bGamma"},
        {{}, ""},
        {{"b"}, "b"},
        {{"bFirst", "lAlpha"}, "bFirst;lAlpha"},
    };
    // Each case checks the stored text, the list in memory, and that reading the text back gives
    // the same list.
    for (const auto& c : cases) {
        ASSERT_EQ(setActiveFiles(c.files), 1);
        EXPECT_EQ(FakeSettings_get("ActiveFiles"), c.text);
        EXPECT_EQ(activeFiles(), c.files);
        ASSERT_EQ(ReadConfiguration(), 1);
        EXPECT_EQ(activeFiles(), c.files) << c.text;
    }
}

// The stored format separates the entries with ';': a name holding one cannot be stored (it
// would come back as two entries), and a stored text splits at every ';'.
TEST_F(ConfigurationTest, ANameWithASemicolonIsRefusedAndAStoredOneSplits)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    const std::vector<std::string> before = activeFiles();
    const auto stored = FakeSettings_get("ActiveFiles");
    // The refused call leaves both the list in memory and the stored text as they were.
    EXPECT_EQ(setActiveFiles({"lEnglish", "bAl;pha"}), 0);
    EXPECT_EQ(activeFiles(), before);
    EXPECT_EQ(FakeSettings_get("ActiveFiles"), stored);
    EXPECT_EQ(setActiveFiles({"lEnglish", "bA,B"}), 1) << "only the separator is refused";
    EXPECT_EQ(FakeSettings_get("ActiveFiles"), "lEnglish;bA,B");

    // A ';' written into the store directly cannot be told from a separator.
    FakeSettings_set("ActiveFiles", "lAl;pha");
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(activeFiles(), (std::vector<std::string>{"lAl", "pha"}));
}

TEST_F(ConfigurationTest, GetActiveFilesAppendsAfterWhatTheListHolds)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    FileList* list = FileList_create();
    FileList_addFile(list, "Already", 'b');
    ASSERT_EQ(GetActiveFiles(list), 1);
    // The earlier entry stays first, since GetActiveFiles clears nothing.
    EXPECT_EQ(entries(list), (std::vector<std::string>{"bAlready", "lAlpha", "sBeta", "bGamma"}));
    FileList_delete(list);
}

// Reading stops at the first value that cannot be read; it and all later ones stay unset.
TEST_F(ConfigurationTest, NamesTheFirstSettingThatCouldNotBeRead)
{
    const struct {
        const char* removed; // a stored value, or "program folder"
        const char* text;
    } cases[] = {
        {"KeyboardEventDelay", "The setting \"KeyboardEventDelay\" could not be read."},
        {"program folder", "The program folder with the language and symbols files was not found."},
        {"ConnectionsFailed", "The setting \"ConnectionsFailed\" could not be read."},
        {"RepeatRateDelay", "The setting \"RepeatRateDelay\" could not be read."},
        {"BoosterFolder", "The setting \"BoosterFolder\" could not be read."},
        {"ActivePort", "The setting \"ActivePort\" could not be read."},
        {"ActiveFiles", "The setting \"ActiveFiles\" could not be read."},
    };
    for (const auto& c : cases) {
        // Runs SetUp again to restore the value that the previous case removed.
        SetUp();
        // An empty program folder counts as not found; it is checked second, between the first two
        // stored values.
        if (std::string(c.removed) == "program folder")
            FakeSettings_setProgramFolder("");
        else
            FakeSettings_remove(c.removed);
        EXPECT_EQ(ReadConfiguration(), 0) << c.removed;
        ASSERT_NE(GetMissingSetting(), nullptr) << c.removed;
        EXPECT_STREQ(GetMissingSetting(), c.removed);
        EXPECT_EQ(GetMissingSettingText(), c.text);
        // After a failed read, GetConnectionSettings returns 0 and leaves its target untouched.
        ConnectionSettings settings;
        settings.activePort = "untouched";
        EXPECT_EQ(GetConnectionSettings(&settings), 0) << c.removed;
        EXPECT_EQ(settings.activePort, "untouched");
    }
}

TEST_F(ConfigurationTest, SettingsAfterAMissingOneStayUnset)
{
    // RepeatRateDelay is read third: the two settings before it are read, while it and those after
    // it keep empty values.
    FakeSettings_remove("RepeatRateDelay");
    ASSERT_EQ(ReadConfiguration(), 0);
    EXPECT_EQ(GetKeyboardEventDelay(), 10);
    EXPECT_EQ(GetConnectionsFailed(), 2);
    EXPECT_EQ(GetRepeatParam(), 0);
    EXPECT_STREQ(GetBoosterFolder(), "");
    EXPECT_STREQ(GetActivePort(), "");
    EXPECT_EQ(activeFiles(), std::vector<std::string>{});
}

TEST_F(ConfigurationTest, WithoutAStoreNothingIsReadAndNothingIsCreated)
{
    // Without a store the first setting is named, and the message changes once the fake reports a
    // problem.
    FakeSettings_setExists(false);
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_STREQ(GetMissingSetting(), "KeyboardEventDelay");
    EXPECT_EQ(GetMissingSettingText(), "No settings were found.");
    FakeSettings_setProblem("the file cannot be read: Permission denied");
    EXPECT_EQ(GetMissingSettingText(), "The settings could not be read: the file cannot be read: Permission denied.");
    // Setters fail without a store, yet the value still changes in memory; the store, once back,
    // holds its old values.
    EXPECT_EQ(SetConnectionsFailed(1), 0);
    EXPECT_EQ(SetActivePort("COM1"), 0);
    EXPECT_EQ(GetConnectionsFailed(), 1); // kept in memory all the same
    FakeSettings_setExists(true);
    EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), "2");
    EXPECT_EQ(FakeSettings_get("ActivePort"), "/dev/ttyUSB0");
}

TEST_F(ConfigurationTest, AFailedConnectionCountsUpToTheLargestIntAndStaysThere)
{
    const struct {
        int before;
        int after;
        const char* stored;
    } cases[] = {
        {0, 1, "1"},
        {INT_MAX - 1, INT_MAX, "2147483647"},
        {INT_MAX, INT_MAX, "2147483647"},
    };
    // Counting saturates: from INT_MAX - 1 one step reaches INT_MAX, and from INT_MAX it stays
    // there, stored as "2147483647".
    ASSERT_EQ(ReadConfiguration(), 1);
    for (const auto& c : cases) {
        ASSERT_EQ(SetConnectionsFailed(c.before), 1);
        EXPECT_EQ(CountFailedConnection(), 1) << c.before;
        EXPECT_EQ(GetConnectionsFailed(), c.after) << c.before;
        EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), c.stored) << c.before;
    }
}

TEST_F(ConfigurationTest, SettersWriteTheirTextAndKeepTheValueWhenTheWriteFails)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(SetConnectionsFailed(3), 1);
    EXPECT_EQ(SetRepeatParam(200), 1);
    EXPECT_EQ(SetBoosterFolder("/srv/boost"), 1);
    EXPECT_EQ(SetActivePort("USB <-> Serial"), 1);
    // Each setter writes one "name=value" entry, in the order of the calls.
    EXPECT_EQ(FakeSettings_writes(),
              (std::vector<std::string>{"ConnectionsFailed=3", "RepeatRateDelay=200", "BoosterFolder=/srv/boost",
                                        "ActivePort=USB <-> Serial"}));
    // Negative values are accepted and stored as written.
    EXPECT_EQ(SetConnectionsFailed(-1), 1);
    EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), "-1");

    // With writes failing, every setter returns 0, yet the new values are in memory and the store
    // keeps the last text that was written.
    FakeSettings_failWrites(true);
    EXPECT_EQ(SetConnectionsFailed(4), 0);
    EXPECT_EQ(SetRepeatParam(7), 0);
    EXPECT_EQ(SetBoosterFolder("/elsewhere"), 0);
    EXPECT_EQ(SetActivePort("COM2"), 0);
    EXPECT_EQ(setActiveFiles({"lOther"}), 0);
    EXPECT_EQ(GetConnectionsFailed(), 4);
    EXPECT_EQ(GetRepeatParam(), 7);
    EXPECT_STREQ(GetBoosterFolder(), "/elsewhere");
    EXPECT_STREQ(GetActivePort(), "COM2");
    EXPECT_EQ(activeFiles(), (std::vector<std::string>{"lOther"}));
    EXPECT_EQ(FakeSettings_get("ActivePort"), "USB <-> Serial");
    EXPECT_EQ(GetMissingSetting(), nullptr);
}

TEST_F(ConfigurationTest, ASetterSuppliesAValueThatWasMissing)
{
    FakeSettings_remove("ActivePort");
    ASSERT_EQ(ReadConfiguration(), 0);
    EXPECT_STREQ(GetMissingSetting(), "ActivePort");
    // Supplying the missing value moves the report on to the next setting in read order, which was
    // never read.
    ASSERT_EQ(SetActivePort("COM1"), 1);
    EXPECT_STREQ(GetMissingSetting(), "ActiveFiles"); // read after the port: never reached
    ASSERT_EQ(setActiveFiles({"lAlpha"}), 1);
    EXPECT_EQ(GetMissingSetting(), nullptr);
    EXPECT_EQ(FakeSettings_get("ActivePort"), "COM1");
    ConnectionSettings settings;
    EXPECT_EQ(GetConnectionSettings(&settings), 1);
}

TEST_F(ConfigurationTest, TheTextsGrowWithLongerValues)
{
    // Values of 1000 and 3000 bytes come back whole, both from the store and from a setter.
    const std::string longFolder(1000, 'f');
    FakeSettings_set("BoosterFolder", longFolder);
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetBoosterFolder(), longFolder);
    const std::string longer(3000, 'g');
    ASSERT_EQ(SetBoosterFolder(longer.c_str()), 1);
    EXPECT_EQ(GetBoosterFolder(), longer);
}

TEST_F(ConfigurationTest, CopiesEverythingAConnectionNeeds)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    ConnectionSettings settings;
    ASSERT_EQ(GetConnectionSettings(&settings), 1);
    EXPECT_EQ(settings.keyboardEventDelay, 10);
    EXPECT_EQ(settings.repeatParam, 106);
    EXPECT_EQ(settings.activePort, "/dev/ttyUSB0");
    EXPECT_EQ(settings.languageFolder, programFolder + "language");
    EXPECT_EQ(settings.symbolsFolder, programFolder + "symbols");
    EXPECT_EQ(settings.boosterFolder, "/home/anna/boosters");
    ASSERT_EQ(settings.activeFiles.size(), 3u);
    EXPECT_EQ(settings.activeFiles[0].type, 'l');
    EXPECT_EQ(settings.activeFiles[0].name, "Alpha");
    EXPECT_EQ(settings.activeFiles[2].type, 'b');
    EXPECT_EQ(settings.activeFiles[2].name, "Gamma");
}

class PortsTest : public ConfigurationTest {
protected:
    std::string folder;
    // Creates a real folder on disk, with or without the empty COM.txt marker, and reads the
    // configuration again so the program folder points there.
    void useProgramFolder(bool marker)
    {
        folder = TestFiles_path(marker ? "withMarker" : "withoutMarker");
        fs::create_directories(folder);
        if (marker)
            TestFiles_write(std::string("withMarker") + sep + "COM.txt", "");
        FakeSettings_setProgramFolder(folder + sep);
        ASSERT_EQ(ReadConfiguration(), 1);
    }
    // The list starts with an unrelated entry to show that ports are appended; `expected` is the
    // result GetAvailablePorts should return.
    std::vector<std::string> ports(int expected)
    {
        FileList* list = FileList_create();
        FileList_addFile(list, "earlier", 'x');
        EXPECT_EQ(GetAvailablePorts(list), expected);
        std::vector<std::string> out = entries(list);
        FileList_delete(list);
        return out;
    }
};

TEST_F(PortsTest, ListsTheSystemsPortsThenTheUsbPort)
{
    useProgramFolder(false);
    FakeSettings_setSerialPorts({"COM3", "COM1"});
    // The system's order is kept (COM3 before COM1), the USB entry of type 'u' comes last, and
    // without the marker the fake records a probe flag of 0.
    EXPECT_EQ(ports(1), (std::vector<std::string>{"xearlier", "cCOM3", "cCOM1", "uUSB <-> Serial"}));
    EXPECT_EQ(FakeSettings_lastProbe(), 0);
}

TEST_F(PortsTest, TheComMarkerAsksForProbing)
{
    useProgramFolder(true);
    FakeSettings_setSerialPorts({"COM1", "COM7"});
    EXPECT_EQ(ports(1), (std::vector<std::string>{"xearlier", "cCOM1", "cCOM7", "uUSB <-> Serial"}));
    // With the marker present, the probe flag is 1.
    EXPECT_EQ(FakeSettings_lastProbe(), 1);
}

TEST_F(PortsTest, WithoutSerialPortsOnlyTheUsbPortIsListed)
{
    useProgramFolder(false);
    EXPECT_EQ(ports(1), (std::vector<std::string>{"xearlier", "uUSB <-> Serial"}));
}

TEST_F(PortsTest, AFailedSearchKeepsWhatItFoundButAddsNoUsbPort)
{
    useProgramFolder(false);
    // The second argument makes the fake's search fail: the found port stays, but the result is 0
    // and no USB entry is added.
    FakeSettings_setSerialPorts({"COM1"}, false);
    EXPECT_EQ(ports(0), (std::vector<std::string>{"xearlier", "cCOM1"}));
}

// A thread that copies the settings while the main thread keeps replacing them finds each
// setting whole: one version of the port, one whole list of files.
TEST_F(ConfigurationTest, ACopyTakenDuringChangesHoldsWholeSettings)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    // Setters keep their value in memory even when the write fails, so the loop below changes only
    // the settings in memory.
    FakeSettings_failWrites(true); // the store's speed is not what this is about
    // Starts from an empty list, which the reader accepts as the version before any change.
    setActiveFiles({});
    std::atomic<bool> changing{true};
    std::vector<std::string> broken;
    std::thread reader([&] {
        int copies = 0;
        // `copies == 0` forces at least one copy even if the writer finishes before this thread
        // runs.
        while (changing || copies == 0) {
            ConnectionSettings s;
            if (GetConnectionSettings(&s) != 1) {
                broken.push_back("no copy");
                continue;
            }
            ++copies;
            // Version k has k + 1 files named "<k>-<i>".
            if (s.activeFiles.empty())
                continue; // the version read at the start
            // The version is the part of the name before '-': with type 'l' stripped, "3-0" gives
            // version 3.
            const std::string k = s.activeFiles[0].name.substr(0, s.activeFiles[0].name.find('-'));
            if (s.activeFiles.size() != static_cast<size_t>(std::stoi(k) + 1))
                broken.push_back("list of version " + k + " has " + std::to_string(s.activeFiles.size()));
            for (size_t i = 0; i < s.activeFiles.size(); ++i) {
                if (s.activeFiles[i].name != k + "-" + std::to_string(i))
                    broken.push_back("mixed list: " + s.activeFiles[i].name);
            }
            // The port must be one of the written "port-<k>" values or the one from SetUp.
            if (s.activePort.rfind("port-", 0) != 0 && s.activePort != "/dev/ttyUSB0")
                broken.push_back("port " + s.activePort);
        }
    });
    // Versions cycle through k % 40, so list sizes run from 1 to 40: k = 41 writes "l1-0" and
    // "l1-1".
    for (int k = 0; k < 300; ++k) {
        std::vector<std::string> files;
        for (int i = 0; i <= k % 40; ++i)
            files.push_back(std::string("l") + std::to_string(k % 40) + "-" + std::to_string(i));
        setActiveFiles(files);
        SetActivePort(("port-" + std::to_string(k)).c_str());
    }
    changing = false;
    reader.join();
    EXPECT_TRUE(broken.empty()) << broken.front();
}

} // namespace

// The optional reconnect setting: off when missing or not a number, any other number is on,
// and whether it is there or not never makes the other settings fail.
TEST_F(ConfigurationTest, ReconnectWhenPresentIsOptionalAndOffUnlessSet)
{
    struct Case {
        const char* stored; // null: no value
        int expected;
    };
    // Any number other than 0 counts as on, including " 7" and "-1"; text that is not a number,
    // and an empty value, count as off.
    const Case cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {" 7", 1}, {"-1", 1}, {"yes", 0}, {"", 0}};
    for (const Case& c : cases) {
        if (c.stored)
            FakeSettings_set("ReconnectWhenPresent", c.stored);
        else
            FakeSettings_remove("ReconnectWhenPresent");
        ASSERT_EQ(ReadConfiguration(), 1) << (c.stored ? c.stored : "(missing)");
        EXPECT_EQ(GetReconnectWhenPresent(), c.expected) << (c.stored ? c.stored : "(missing)");
        EXPECT_EQ(GetMissingSetting(), nullptr);
    }

    // Read even when an earlier required setting is missing, and forgotten on the next read.
    FakeSettings_set("ReconnectWhenPresent", "1");
    // KeyboardEventDelay is read first, so the read fails at once, yet the optional value is still
    // read; a later read without it resets it to 0.
    FakeSettings_remove("KeyboardEventDelay");
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_EQ(GetReconnectWhenPresent(), 1);
    FakeSettings_remove("ReconnectWhenPresent");
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_EQ(GetReconnectWhenPresent(), 0);
}

TEST_F(ConfigurationTest, ReconnectWhenPresentIsWrittenAsZeroOrOne)
{
    ASSERT_EQ(ReadConfiguration(), 1);
    // Any nonzero value is written as 1.
    EXPECT_EQ(SetReconnectWhenPresent(5), 1);
    EXPECT_EQ(GetReconnectWhenPresent(), 1);
    EXPECT_EQ(SetReconnectWhenPresent(0), 1);
    EXPECT_EQ(FakeSettings_writes(), (std::vector<std::string>{"ReconnectWhenPresent=1", "ReconnectWhenPresent=0"}));
    FakeSettings_failWrites(true);
    EXPECT_EQ(SetReconnectWhenPresent(1), 0);
    EXPECT_EQ(GetReconnectWhenPresent(), 1); // kept in memory, as every setter does
}
