/*
 * Helpers for what the driver script run-under-wine.sh provides: environment variables, text files
 * read line by line, and a request file that the driver answers with a ".done" file.
 */
#include "WineTestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

std::string WineTest_require(const char* variable)
{
    const char* value = std::getenv(variable);
    EXPECT_NE(value, nullptr) << variable << " is not set: run these tests through run-under-wine.sh";
    // The failure is recorded but the test goes on with an empty string, so later steps fail on
    // their own.
    return value ? value : "";
}

std::vector<std::string> WineTest_readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Drops a trailing carriage return so that lines written with CRLF compare equal to the
        // expected text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void WineTest_dropLine()
{
    const std::string request = WineTest_require("KORVANTA_TEST_DROP_REQUEST");
    const std::string done = request + ".done";
    std::ofstream(request) << "drop\n";
    // Polls every 50 ms for the ".done" file for up to ten seconds, then fails if it never
    // appeared.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::ifstream(done) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::ifstream(done)) << "the driver did not drop the line";
}
