// Serial ports from the system's list in the registry, in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestRegistry.h"
#include "core/FileList.h"
#include "platform/Settings.h"
#include "platform/win32/RegistryKeys.h"

namespace {

const char* const KEY = REGISTRY_SERIAL_PORTS_KEY;

struct Found {
    int result;
    std::vector<std::string> names; // type 'c' each
};

Found findInRegistry()
{
    FileList* list = FileList_create();
    Found found{Settings_findSerialPorts(list, 0), {}};
    for (int i = 0; i < FileList_getCount(list); ++i) {
        EXPECT_EQ(FileList_getType(list, i), 'c');
        found.names.push_back(FileList_getName(list, i));
    }
    FileList_delete(list);
    return found;
}

class PortList : public ::testing::Test {
protected:
    void SetUp() override { TestRegistry_removeKey(KEY); }
    void TearDown() override { TestRegistry_removeKey(KEY); }
};

// Windows enumerates values in the order they were made, Wine by name; these are made in name
// order, so both give them in this order, which is not the order of the port names.
TEST_F(PortList, KeepsTheRegistrysOrder)
{
    TestRegistry_setText(KEY, "\\Device\\Serial0", "COM9");
    TestRegistry_setText(KEY, "\\Device\\Serial1", "COM3");
    TestRegistry_setText(KEY, "\\Device\\VCP0", "COM12");
    const Found found = findInRegistry();
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.names, (std::vector<std::string>{"COM9", "COM3", "COM12"}));
}

TEST_F(PortList, ListsNothingWithoutTheKey)
{
    const Found found = findInRegistry();
    EXPECT_EQ(found.result, 1);
    EXPECT_TRUE(found.names.empty());
}

TEST_F(PortList, TakesNamesAndDataLongerThanTheFirstBuffers)
{
    const std::string longName = "\\Device\\Serial1" + std::string(3000, 'n');
    const std::string longData = "COM" + std::string(5000, '7');
    TestRegistry_setText(KEY, "\\Device\\Serial0", "COM1");
    TestRegistry_setText(KEY, longName.c_str(), "COM2");
    TestRegistry_setText(KEY, "\\Device\\Serial5", longData);
    TestRegistry_setText(KEY, "\\Device\\Serial6", "COM6");
    const Found found = findInRegistry();
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.names, (std::vector<std::string>{"COM1", "COM2", longData, "COM6"}));
}

TEST_F(PortList, TakesTheDataOfValuesThatAreNotText)
{
    TestRegistry_set(KEY, "a number", REG_DWORD, "COM4"); // four bytes, no NUL
    TestRegistry_set(KEY, "b binary", REG_BINARY, std::string(1024, 'b'));
    TestRegistry_set(KEY, "c empty", REG_BINARY, "");
    const Found found = findInRegistry();
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.names, (std::vector<std::string>{"COM4", std::string(1024, 'b'), ""}));
}

} // namespace
