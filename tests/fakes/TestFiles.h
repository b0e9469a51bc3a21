#pragma once
#include <string>
#include <vector>

// Scratch files for tests, in a folder of this test process that is emptied at exit.
std::string TestFiles_path(const std::string& name);
std::string TestFiles_write(const std::string& name, const std::vector<unsigned char>& bytes);
std::string TestFiles_write(const std::string& name, const std::string& text);
