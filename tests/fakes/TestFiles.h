#pragma once
#include <string>
#include <vector>

// Scratch files for tests, in a folder of this test process that is emptied at exit.
std::string TestFiles_path(const std::string& name);
std::string TestFiles_write(const std::string& name, const std::vector<unsigned char>& bytes);
std::string TestFiles_write(const std::string& name, const std::string& text);
// An empty folder `name` in the scratch folder (emptied first if a test made it before).
std::string TestFiles_freshFolder(const std::string& name);
// A file holding "x" in `folder` (made when missing) for each of `names`.
void TestFiles_makeFiles(const std::string& folder, const std::vector<std::string>& names);
