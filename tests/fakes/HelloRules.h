#pragma once
#include <string>

// The small rule file the connection tests type with: "hello" on L1 M1 R1, "." on R2, and
// Control held by F2. Written as `fileName` in the test's scratch folder; returns its path.
std::string HelloRules_write(const std::string& fileName);
