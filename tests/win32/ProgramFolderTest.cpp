// The program folder from the executable's path, and the limit that keeps every path made
// from it within MAX_PATH.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "core/Chars.h"
#include "platform/Settings.h"
#include "platform/win32/ProgramFolder.h"

namespace {

// One case: the module path handed in, the result expected (1 or 0), and the folder expected only
// when the result is 1.
struct ModulePathCase {
    std::string path;
    int result;
    std::string folder;
};

class ProgramFolderFromPath : public ::testing::TestWithParam<ModulePathCase> {};

TEST_P(ProgramFolderFromPath, CutsAfterTheLastBackslash)
{
    Chars* folder = Chars_create(16);
    ASSERT_NE(folder, nullptr);
    // Preset so that the cases returning 0 also prove the call leaves the folder as it was.
    Chars_set(folder, "unchanged");
    EXPECT_EQ(ProgramFolder_fromModulePath(GetParam().path.c_str(), folder), GetParam().result);
    EXPECT_EQ(std::string(Chars_get(folder)), GetParam().result ? GetParam().folder : "unchanged");
    Chars_delete(folder);
}

// The longest folder whose "manual\index.htm" still fits 260 bytes with its NUL: 243 characters.
std::string folderOfLength(size_t length) { return "C:\\" + std::string(length - 4, 'f') + "\\"; }

// folderOfLength(243) is "C:\" plus 239 'f' plus "\", 243 characters, and adding
// "manual\index.htm" (16) gives 259, which is 260 with the NUL, so it is accepted. At 244 the help
// path would need 261, so it is refused. A path with no backslash at all, or an empty one, also
// gives 0.
INSTANTIATE_TEST_SUITE_P(Paths, ProgramFolderFromPath,
                         ::testing::Values(ModulePathCase{"C:\\Program Files\\Korvanta\\Korvanta.exe", 1,
                                                          "C:\\Program Files\\Korvanta\\"},
                                           ModulePathCase{"C:\\Korvanta.exe", 1, "C:\\"},
                                           ModulePathCase{"\\\\server\\share\\k.exe", 1, "\\\\server\\share\\"},
                                           ModulePathCase{"Korvanta.exe", 0, ""}, ModulePathCase{"", 0, ""},
                                           ModulePathCase{folderOfLength(243) + "k.exe", 1, folderOfLength(243)},
                                           ModulePathCase{folderOfLength(244) + "k.exe", 0, ""},
                                           ModulePathCase{folderOfLength(258) + "k.exe", 0, ""}));

TEST(ProgramFolder, IsTheFolderOfThisProgram)
{
    Chars* folder = Chars_create(260);
    ASSERT_NE(folder, nullptr);
    // The folder must end in a backslash, so appending the test executable's name must give a file
    // that exists.
    ASSERT_EQ(Settings_getProgramFolder(folder), 1);
    const std::string text = Chars_get(folder);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\\');
    const std::string self = text + "korvanta_win32_tests.exe";
    EXPECT_NE(GetFileAttributesA(self.c_str()), INVALID_FILE_ATTRIBUTES) << self;
    Chars_delete(folder);
}

} // namespace
