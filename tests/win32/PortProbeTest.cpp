// Finding ports by opening COM1 to COM255, chosen by the "COM.txt" marker in the program
// folder, with the simulator's port (KORVANTA_TEST_PORT) present; and without the marker, the
// registry's list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

#include "TestRegistry.h"
#include "WineTestEnvironment.h"
#include "app/Configuration.h"
#include "core/FileList.h"
#include "platform/win32/RegistryKeys.h"

namespace {

std::vector<std::string> availablePorts()
{
    FileList* list = FileList_create();
    EXPECT_EQ(GetAvailablePorts(list), 1);
    std::vector<std::string> ports;
    for (int i = 0; i < FileList_getCount(list); ++i)
        ports.push_back(std::string(1, FileList_getType(list, i)) + FileList_getName(list, i));
    FileList_delete(list);
    return ports;
}

int numberOf(const std::string& entry) { return std::atoi(entry.c_str() + 4); } // "cCOM<n>"

class PortProbe : public ::testing::Test {
protected:
    std::string port = WineTest_require("KORVANTA_TEST_PORT");
    std::string marker;

    void SetUp() override
    {
        TestRegistry_removeKey(REGISTRY_SETTINGS_KEY);
        for (const char* name : {"KeyboardEventDelay", "ConnectionsFailed", "RepeatRateDelay"})
            TestRegistry_setText(REGISTRY_SETTINGS_KEY, name, "0");
        for (const char* name : {"BoosterFolder", "ActivePort", "ActiveFiles"})
            TestRegistry_setText(REGISTRY_SETTINGS_KEY, name, "");
        TestRegistry_removeKey(REGISTRY_SERIAL_PORTS_KEY);
        TestRegistry_setText(REGISTRY_SERIAL_PORTS_KEY, "\\Device\\Serial0", "COM42");
        ASSERT_EQ(ReadConfiguration(), 1);
        marker = std::string(GetProgramFolder()) + "COM.txt";
    }

    void TearDown() override
    {
        std::remove(marker.c_str());
        TestRegistry_removeKey(REGISTRY_SETTINGS_KEY);
        TestRegistry_removeKey(REGISTRY_SERIAL_PORTS_KEY);
    }

    void placeMarker()
    {
        FILE* f = std::fopen(marker.c_str(), "wb");
        ASSERT_NE(f, nullptr) << marker;
        std::fclose(f);
    }

    // The probed list: ports in increasing order, then the USB port last.
    void expectProbedList(const std::vector<std::string>& ports)
    {
        ASSERT_FALSE(ports.empty());
        EXPECT_EQ(ports.back(), "uUSB <-> Serial");
        for (size_t i = 0; i + 1 < ports.size(); ++i) {
            EXPECT_EQ(ports[i].substr(0, 4), "cCOM") << ports[i];
            if (i > 0) {
                EXPECT_LT(numberOf(ports[i - 1]), numberOf(ports[i]));
            }
            EXPECT_NE(ports[i], "cCOM42");
            EXPECT_NE(ports[i], "cCOM200");
        }
        EXPECT_NE(std::find(ports.begin(), ports.end(), "c" + port), ports.end());
    }
};

TEST_F(PortProbe, WithoutTheMarkerTakesTheRegistrysList)
{
    EXPECT_EQ(availablePorts(), (std::vector<std::string>{"cCOM42", "uUSB <-> Serial"}));
}

TEST_F(PortProbe, WithTheMarkerFindsThePortsThatOpen)
{
    placeMarker();
    expectProbedList(availablePorts());
}

// A port that exists but refuses the open with access denied, as one in use by another
// program does on Windows (the driver maps it to a folder, which Wine refuses so).
TEST_F(PortProbe, APortThatRefusesTheOpenIsListed)
{
    const std::string refusing = WineTest_require("KORVANTA_TEST_REFUSING_PORT");
    HANDLE h = CreateFileA(refusing.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(h, INVALID_HANDLE_VALUE);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    placeMarker();
    const std::vector<std::string> ports = availablePorts();
    expectProbedList(ports);
    EXPECT_NE(std::find(ports.begin(), ports.end(), "c" + refusing), ports.end());
}

} // namespace
