/*
 * Helpers that make and check registry values under HKEY_LOCAL_MACHINE for the tests.
 * TestRegistry_setText and TestRegistry_set create the key if needed and write one value.
 * TestRegistry_get reads a value back in two queries. TestRegistry_removeKey deletes a key and
 * then confirms through TestRegistry_keyExists that it is gone, so a key left behind fails the
 * test that calls it.
 */
#include "TestRegistry.h"

#include <gtest/gtest.h>

void TestRegistry_removeKey(const char* key)
{
    const LONG result = RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
    // A key that was not there counts as removed; the check below is what decides whether removal
    // worked.
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
    EXPECT_FALSE(TestRegistry_keyExists(key)) << key;
}

void TestRegistry_set(const char* key, const char* name, DWORD type, const std::string& data)
{
    HKEY h;
    LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr);
    // HARDWARE\DEVICEMAP lives only while the system runs, and so must every key made in it.
    if (created == ERROR_CHILD_MUST_BE_VOLATILE)
        created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &h,
                                  nullptr);
    ASSERT_EQ(created, ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
    RegCloseKey(h);
}

void TestRegistry_setText(const char* key, const char* name, const std::string& text)
{
    // Taking size()+1 bytes from c_str() includes the terminating NUL, so "COM7" is stored as five
    // bytes.
    TestRegistry_set(key, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

bool TestRegistry_keyExists(const char* key)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool TestRegistry_get(const char* key, const char* name, DWORD* type, std::string* data)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return false;
    // The first query passes no buffer and only learns the size; the second fills the buffer, and
    // the resize trims it to the size the second query reports.
    DWORD size = 0;
    LONG result = RegQueryValueExA(h, name, nullptr, type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        data->assign(size, '\0');
        result = RegQueryValueExA(h, name, nullptr, type, reinterpret_cast<BYTE*>(data->data()), &size);
        data->resize(size);
    }
    RegCloseKey(h);
    return result == ERROR_SUCCESS;
}
