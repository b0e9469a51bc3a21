/*
 * Tests reading and writing the [Keyboard] section of a settings file of name=value lines, on real
 * files in fresh test folders. SettingsFile_read returns 0 and leaves the value alone when the
 * file, section or name is missing. SettingsFile_write changes only an existing file that holds
 * the section: it replaces the line in place or adds it at the end of the section, and refuses
 * values that would not read back the same. Further tests cover the first-run file, the per-user
 * path, the choice between user and system files, and the copy made on a user's first change. The
 * last tests cover concurrent readers and writers and the temporary files a rewrite leaves beside
 * the settings.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/linux/SettingsFile.h"
#include "fakes/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Reads raw bytes so line endings can be compared exactly.
std::string contentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A read that succeeds without setting the value gives "<unchanged>"; a failed read gives
// "<missing>".
std::string readValue(const std::string& file, const char* name)
{
    std::string value = "<unchanged>";
    if (!SettingsFile_read(file.c_str(), name, &value))
        return "<missing>";
    return value;
}

// A complete file as the program writes it: one section with six values.
const std::string typical = "[Keyboard]\n"
                            "KeyboardEventDelay=10\n"
                            "ConnectionsFailed=0\n"
                            "RepeatRateDelay=106\n"
                            "BoosterFolder=/home/anna/boosters\n"
                            "ActivePort=USB <-> Serial\n"
                            "ActiveFiles=lDeutsch;sZahlen;bMedizin\n";

TEST(SettingsFile, ReadsEveryValueOfTheSection)
{
    const std::string file = TestFiles_write("typical.ini", typical);
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"KeyboardEventDelay", "10"},     {"ConnectionsFailed", "0"},
        {"RepeatRateDelay", "106"},       {"BoosterFolder", "/home/anna/boosters"},
        {"ActivePort", "USB <-> Serial"}, {"ActiveFiles", "lDeutsch;sZahlen;bMedizin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readValue(file, c.name), c.value) << c.name;
    EXPECT_EQ(SettingsFile_holdsSettings(file.c_str()), 1);
}

// Lines outside the section and in other sections are ignored. Section and value names match
// ignoring case and surrounding blanks, and the value loses its blanks and CR. '#' lines are
// comments, the first match in the section wins, and only the first '=' splits the name from the
// value.
TEST(SettingsFile, ReadsHandWrittenFilesTheWayTheirAuthorMeantThem)
{
    const std::string file = TestFiles_write("hand.ini", "; my keyboard\r\n"
                                                         "ActivePort=outside any section\r\n"
                                                         "[Other]\r\n"
                                                         "BoosterFolder=/not/this\r\n"
                                                         "[ keyboard ]\r\n"
                                                         "# a comment=with an equals sign\r\n"
                                                         "  activeport =  /dev/ttyUSB0 \t\r\n"
                                                         "ActivePort=/dev/ttyS0\r\n"
                                                         "ActiveFiles=\r\n"
                                                         "RepeatRateDelay=a=b\r\n"
                                                         "[Later]\r\n"
                                                         "KeyboardEventDelay=5\r\n");
    EXPECT_EQ(readValue(file, "ActivePort"), "/dev/ttyUSB0"); // the first in the section counts
    EXPECT_EQ(readValue(file, "ActiveFiles"), "");
    EXPECT_EQ(readValue(file, "RepeatRateDelay"), "a=b");
    EXPECT_EQ(readValue(file, "BoosterFolder"), "<missing>");
    EXPECT_EQ(readValue(file, "KeyboardEventDelay"), "<missing>");
    EXPECT_EQ(readValue(file, "# a comment"), "<missing>");
}

// A missing section, an empty file and an absent file all fail. A header with nothing under it
// still holds the settings but has no values, and on failure the value passed in is kept.
TEST(SettingsFile, ReportsWhatIsMissingWithoutChangingTheValue)
{
    const std::string noSection = TestFiles_write("nosection.ini", "ActivePort=/dev/ttyS0\n[Other]\nActivePort=x\n");
    const std::string empty = TestFiles_write("empty.ini", "");
    const std::string onlyHeader = TestFiles_write("header.ini", "[Keyboard]");
    const std::string absent = TestFiles_path("absent.ini");
    for (const std::string& file : {noSection, empty, absent}) {
        EXPECT_EQ(readValue(file, "ActivePort"), "<missing>") << file;
        EXPECT_EQ(SettingsFile_holdsSettings(file.c_str()), 0) << file;
    }
    EXPECT_EQ(SettingsFile_holdsSettings(onlyHeader.c_str()), 1);
    EXPECT_EQ(readValue(onlyHeader, "ActivePort"), "<missing>");
    std::string value = "kept";
    EXPECT_EQ(SettingsFile_read(absent.c_str(), "ActivePort", &value), 0);
    EXPECT_EQ(value, "kept");
}

// The first matching line, though padded and in a different case, becomes name=value with the name
// as written. The later duplicate, the comment and the other section stay as they were. Afterwards
// only the lock file sits beside the settings.
TEST(SettingsFile, WriteReplacesTheValueAndKeepsEveryOtherLine)
{
    const std::string folder = TestFiles_freshFolder("replace");
    const std::string before = "; kept comment\n"
                               "[Keyboard]\n"
                               "Unknown=stays\n"
                               "  activePort = /dev/ttyS0\n"
                               "ActivePort=/dev/ttyS1\n"
                               "\n"
                               "[Other]\n"
                               "ActivePort=other section\n";
    const std::string file = TestFiles_write("replace/k.ini", before);
    ASSERT_EQ(SettingsFile_write(file.c_str(), "ActivePort", "USB <-> Serial"), 1);
    EXPECT_EQ(contentsOf(file), "; kept comment\n"
                                "[Keyboard]\n"
                                "Unknown=stays\n"
                                "activePort=USB <-> Serial\n"
                                "ActivePort=/dev/ttyS1\n"
                                "\n"
                                "[Other]\n"
                                "ActivePort=other section\n");
    EXPECT_EQ(readValue(file, "ActivePort"), "USB <-> Serial");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"k.ini", "k.ini.lock"})) << "a temporary file was left";
}

// A new line goes after the section's last value, before a blank line that precedes the next
// section, and uses the file's line ending (CRLF in the fourth case). A file with no final newline
// gets one only between its old last line and the new line.
TEST(SettingsFile, WriteAddsAMissingValueAtTheEndOfTheSection)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"[Keyboard]\nA=1\n\n[Other]\nB=2\n", "[Keyboard]\nA=1\nActivePort=COM1\n\n[Other]\nB=2\n"},
        {"[Keyboard]\n", "[Keyboard]\nActivePort=COM1\n"},
        {"[Keyboard]", "[Keyboard]\nActivePort=COM1"},
        {"[Keyboard]\r\nA=1\r\n", "[Keyboard]\r\nA=1\r\nActivePort=COM1\r\n"},
        {"x=0\n[Keyboard]\nA=1", "x=0\n[Keyboard]\nA=1\nActivePort=COM1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = TestFiles_write("add" + std::to_string(n++) + ".ini", c.before);
        ASSERT_EQ(SettingsFile_write(file.c_str(), "ActivePort", "COM1"), 1) << c.before;
        EXPECT_EQ(contentsOf(file), c.after) << c.before;
        EXPECT_EQ(readValue(file, "ActivePort"), "COM1");
    }
}

// Refused: values with line breaks or leading or trailing blanks, and names that are empty,
// contain '=', look like a section header or are padded. Each refusal returns 0 and leaves the
// file unchanged byte for byte. An empty value and inner blanks are accepted.
TEST(SettingsFile, WriteRefusesWhatWouldNotReadBackAndLeavesTheFileAlone)
{
    const std::string file = TestFiles_write("refuse.ini", typical);
    const struct {
        const char* name;
        const char* value;
    } refused[] = {
        {"BoosterFolder", "two\nlines"},
        {"BoosterFolder", "ends\r"},
        {"BoosterFolder", " leading blank"},
        {"BoosterFolder", "trailing blank\t"},
        {"", "x"},
        {"Bad=Name", "x"},
        {"[Keyboard]", "x"},
        {" Padded", "x"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(SettingsFile_write(file.c_str(), r.name, r.value), 0) << r.name << "=" << r.value;
    EXPECT_EQ(contentsOf(file), typical);
    ASSERT_EQ(SettingsFile_write(file.c_str(), "BoosterFolder", ""), 1);
    EXPECT_EQ(readValue(file, "BoosterFolder"), "");
    ASSERT_EQ(SettingsFile_write(file.c_str(), "BoosterFolder", "C:\\with inner blanks\\x"), 1);
    EXPECT_EQ(readValue(file, "BoosterFolder"), "C:\\with inner blanks\\x");
}

// With no file, or no section, write returns 0. The folder ends up holding only other.ini, so no
// settings, lock or temporary file was made.
TEST(SettingsFile, WriteNeverCreatesTheSettings)
{
    const std::string folder = TestFiles_freshFolder("nocreate");
    const std::string absent = folder + "/k.ini";
    EXPECT_EQ(SettingsFile_write(absent.c_str(), "ActivePort", "COM1"), 0);
    EXPECT_FALSE(fs::exists(absent));
    const std::string noSection = TestFiles_write("nocreate/other.ini", "[Other]\nA=1\n");
    EXPECT_EQ(SettingsFile_write(noSection.c_str(), "ActivePort", "COM1"), 0);
    EXPECT_EQ(contentsOf(noSection), "[Other]\nA=1\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// writeInitial creates the missing folders and writes the section with the values in the given
// order. It returns 0 for an existing file, and creates nothing if any value is refused.
TEST(SettingsFile, WriteInitialMakesTheFileAndItsFoldersButNeverOverwrites)
{
    const std::string folder = TestFiles_freshFolder("initial");
    const std::string file = folder + "/config/korvanta/korvanta.ini";
    const SettingsValue values[] = {
        {"KeyboardEventDelay", "10"}, {"ConnectionsFailed", "0"},     {"RepeatRateDelay", "106"},
        {"BoosterFolder", ""},        {"ActivePort", "/dev/ttyUSB0"}, {"ActiveFiles", "lDeutsch;sZahlen"},
    };
    ASSERT_EQ(SettingsFile_writeInitial(file.c_str(), values, 6), 1);
    EXPECT_EQ(contentsOf(file), "[Keyboard]\n"
                                "KeyboardEventDelay=10\n"
                                "ConnectionsFailed=0\n"
                                "RepeatRateDelay=106\n"
                                "BoosterFolder=\n"
                                "ActivePort=/dev/ttyUSB0\n"
                                "ActiveFiles=lDeutsch;sZahlen\n");
    for (const auto& v : values)
        EXPECT_EQ(readValue(file, v.name), v.value);

    const SettingsValue other[] = {{"ActivePort", "COM9"}};
    EXPECT_EQ(SettingsFile_writeInitial(file.c_str(), other, 1), 0);
    EXPECT_EQ(readValue(file, "ActivePort"), "/dev/ttyUSB0");

    const std::string refused = folder + "/refused.ini";
    const SettingsValue bad[] = {{"ActivePort", "COM1"}, {"BoosterFolder", "a\nb"}};
    EXPECT_EQ(SettingsFile_writeInitial(refused.c_str(), bad, 2), 0);
    EXPECT_FALSE(fs::exists(refused));
}

// The xdg argument is used only when it is an absolute path; otherwise home/.config is used, and
// with neither the result is empty.
TEST(SettingsFile, UserPathFollowsTheXdgConfigFolder)
{
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/cfg", "/home/anna", "/cfg/korvanta/korvanta.ini"},
        {nullptr, "/home/anna", "/home/anna/.config/korvanta/korvanta.ini"},
        {"", "/home/anna", "/home/anna/.config/korvanta/korvanta.ini"},
        {"relative/cfg", "/home/anna", "/home/anna/.config/korvanta/korvanta.ini"},
        {nullptr, nullptr, ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFile_userPath(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// The user's file wins only if it holds the settings. The result is one of the two pointers passed
// in, compared by address, or null when neither file holds them.
TEST(SettingsFile, TheUsersFileComesBeforeTheSystemWideOne)
{
    const std::string folder = TestFiles_freshFolder("choose");
    const std::string user = TestFiles_write("choose/user.ini", "[Keyboard]\nActivePort=user\n");
    const std::string system = TestFiles_write("choose/system.ini", "[Keyboard]\nActivePort=system\n");
    const std::string userWithout = TestFiles_write("choose/userWithout.ini", "; nothing yet\n");
    const std::string absent = folder + "/absent.ini";
    EXPECT_EQ(SettingsFile_choose(user.c_str(), system.c_str()), user.c_str());
    EXPECT_EQ(SettingsFile_choose(absent.c_str(), system.c_str()), system.c_str());
    EXPECT_EQ(SettingsFile_choose(userWithout.c_str(), system.c_str()), system.c_str());
    EXPECT_EQ(SettingsFile_choose(absent.c_str(), absent.c_str()), nullptr);
    EXPECT_EQ(SettingsFile_choose("", ""), nullptr);
}

// The first layered write copies the system file into a new user file, creating its folders, and
// changes the value there. Later writes go to the user file, and the system file is never touched.
TEST(SettingsFile, AUsersFirstChangeStartsFromTheSystemWideSettings)
{
    const std::string folder = TestFiles_freshFolder("layered");
    const std::string system = TestFiles_write("layered/system.ini", typical);
    const std::string user = folder + "/home/.config/korvanta/korvanta.ini";
    ASSERT_EQ(SettingsFile_writeLayered(user.c_str(), system.c_str(), "ConnectionsFailed", "1"), 1);
    EXPECT_EQ(contentsOf(system), typical);
    EXPECT_EQ(readValue(user, "ConnectionsFailed"), "1");
    EXPECT_EQ(readValue(user, "ActiveFiles"), "lDeutsch;sZahlen;bMedizin");
    ASSERT_EQ(SettingsFile_writeLayered(user.c_str(), system.c_str(), "ActivePort", "COM2"), 1);
    EXPECT_EQ(readValue(user, "ConnectionsFailed"), "1");
    EXPECT_EQ(readValue(user, "ActivePort"), "COM2");
    EXPECT_EQ(contentsOf(system), typical);
}

// With no settings file anywhere nothing is created. A user file without the section is neither
// overwritten nor filled from the system file.
TEST(SettingsFile, LayeredWritesCreateNothingWithoutSettingsSomewhere)
{
    const std::string folder = TestFiles_freshFolder("layeredNone");
    const std::string user = folder + "/user/korvanta.ini";
    const std::string system = folder + "/system.ini";
    EXPECT_EQ(SettingsFile_writeLayered(user.c_str(), system.c_str(), "ActivePort", "COM1"), 0);
    EXPECT_FALSE(fs::exists(folder + "/user"));
    // A user's file of another kind is not replaced by the system's.
    const std::string systemWith = TestFiles_write("layeredNone/systemWith.ini", typical);
    const std::string userWithout = TestFiles_write("layeredNone/userWithout.ini", "; mine\n");
    EXPECT_EQ(SettingsFile_writeLayered(userWithout.c_str(), systemWith.c_str(), "ActivePort", "COM1"), 0);
    EXPECT_EQ(contentsOf(userWithout), "; mine\n");
}

#ifndef _WIN32
// Writing through a symlink rewrites the target, and both the link and the target's owner-only
// permissions remain.
TEST(SettingsFile, ARewrittenFileKeepsItsPermissionsAndItsLink)
{
    const std::string folder = TestFiles_freshFolder("perms");
    const std::string target = TestFiles_write("perms/real.ini", typical);
    const std::string link = folder + "/link.ini";
    fs::create_symlink("real.ini", link);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(SettingsFile_write(link.c_str(), "ActivePort", "COM3"), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readValue(target, "ActivePort"), "COM3");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}
#endif

// While one thread keeps rewriting a long value, another keeps reading it: every read finds
// one whole version, never a file caught half-written.
TEST(SettingsFile, AReaderNeverSeesAHalfWrittenFile)
{
    TestFiles_freshFolder("race");
    const std::string file = TestFiles_write("race/k.ini", "[Keyboard]\nActiveFiles=" + std::string(4000, 'a') + "\n");
    // Versions differ in length by multiples of 37 and in their repeated letter, so a read that
    // mixed two versions would show a wrong length or mixed letters.
    auto version = [](int k) { return std::string(4000 + 37 * (k % 5), static_cast<char>('a' + k % 26)); };
    std::atomic<bool> writing{true};
    std::atomic<int> lastWritten{0};

    std::thread writer([&] {
        for (int k = 1; k <= 200; ++k) {
            if (SettingsFile_write(file.c_str(), "ActiveFiles", version(k).c_str()))
                lastWritten = k;
        }
        writing = false;
    });
    int reads = 0, failedReads = 0;
    std::set<std::string> broken;
    // reads == 0 forces at least one read even if the writer finishes first.
    while (writing || reads == 0) {
        std::string value;
        if (!SettingsFile_read(file.c_str(), "ActiveFiles", &value)) {
            ++failedReads;
            continue;
        }
        ++reads;
        // A whole version has at least 4000 characters, a length of 4000 plus a multiple of 37,
        // and a single letter throughout.
        const bool whole = !value.empty() && value.size() >= 4000 && (value.size() - 4000) % 37 == 0 &&
                           value.find_first_not_of(value[0]) == std::string::npos;
        if (!whole)
            broken.insert(value.substr(0, 40) + "... (" + std::to_string(value.size()) + ")");
    }
    writer.join();
    EXPECT_TRUE(broken.empty()) << *broken.begin();
#ifndef _WIN32
    EXPECT_EQ(failedReads, 0); // a rename never leaves the name without a file
#endif
    ASSERT_GT(lastWritten.load(), 0);
    // The last successful write is what remains in the file.
    EXPECT_EQ(readValue(file, "ActiveFiles"), version(lastWritten));
}

// Several programs changing a value each at the same moment: every change is kept, none is
// lost by a writer that read the file before another's rename and wrote back the old values.
TEST(SettingsFile, ChangesMadeAtTheSameTimeAreAllKept)
{
    TestFiles_freshFolder("together");
    const std::string file = TestFiles_write("together/k.ini", typical);
    constexpr int writers = 6, rounds = 15;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            const std::string name = "Writer" + std::to_string(w);
            for (int r = 1; r <= rounds; ++r)
                if (!SettingsFile_write(file.c_str(), name.c_str(), std::to_string(r).c_str()))
                    ++failed;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failed.load(), 0);
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(readValue(file, ("Writer" + std::to_string(w)).c_str()), std::to_string(rounds)) << w;
    // A value no writer touched survives every rewrite.
    EXPECT_EQ(readValue(file, "ActiveFiles"), "lDeutsch;sZahlen;bMedizin");
}

// A writer killed between making its temporary file and renaming it leaves "<file>.~<digits>"
// behind; the next change removes it, and nothing else.
TEST(SettingsFile, TheNextChangeRemovesTemporaryFilesThatAKilledWriterLeft)
{
    const std::string folder = TestFiles_freshFolder("stale");
    const std::string file = TestFiles_write("stale/korvanta.ini", typical);
    // Only names of the form settings name plus ".~" plus digits are removed, even with a large
    // number. An empty or non-digit suffix, another file's base name or another suffix all stay.
    const std::vector<std::string> ours = {"korvanta.ini.~123", "korvanta.ini.~4294967295"};
    const std::vector<std::string> others = {"korvanta.ini.~", "korvanta.ini.~12a", "other.ini.~1", "korvanta.ini.bak"};
    for (const std::string& name : ours)
        TestFiles_write("stale/" + name, std::string("half"));
    for (const std::string& name : others)
        TestFiles_write("stale/" + name, std::string("keep"));
    ASSERT_EQ(SettingsFile_write(file.c_str(), "ActivePort", "COM4"), 1);
    for (const std::string& name : ours)
        EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    EXPECT_EQ(readValue(file, "ActivePort"), "COM4");
}

// An empty string means no problem, and a missing file counts as none. Otherwise the text names
// the missing section or the system's error, as for a folder.
TEST(SettingsFile, AProblemNamesWhyTheFileDoesNotHoldTheSettings)
{
    const std::string folder = TestFiles_freshFolder("problem");
    const std::string good = TestFiles_write("problem/good.ini", typical);
    const std::string noSection = TestFiles_write("problem/nosection.ini", std::string("Port=1\n"));
    fs::create_directories(folder + "/folder.ini");
    EXPECT_EQ(SettingsFile_problem(good.c_str()), "");
    EXPECT_EQ(SettingsFile_problem((folder + "/missing.ini").c_str()), "");
    EXPECT_EQ(SettingsFile_problem(noSection.c_str()), "has no [Keyboard] section");
    EXPECT_EQ(SettingsFile_problem((folder + "/folder.ini").c_str()), "cannot be read: Is a directory");
#ifndef _WIN32
    // A root user can read a file that has no permissions, so the check is skipped then.
    if (::geteuid() != 0) {
        const std::string locked = TestFiles_write("problem/locked.ini", typical);
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(SettingsFile_problem(locked.c_str()), "cannot be read: Permission denied");
    }
#endif
}

} // namespace
