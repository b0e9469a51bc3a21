#pragma once
// Registry keys and values made and removed by the tests (the program itself never creates one).
#include <string>
#include <vector>
#include <windows.h>

// Removes `key` under HKEY_LOCAL_MACHINE with everything in it; nothing when it is not there.
void TestRegistry_removeKey(const char* key);

// Creates `key` under HKEY_LOCAL_MACHINE if needed and sets the value `name` to `data` of `type`.
void TestRegistry_set(const char* key, const char* name, DWORD type, const std::string& data);

// A text value with its NUL, as the installer writes it.
void TestRegistry_setText(const char* key, const char* name, const std::string& text);

bool TestRegistry_keyExists(const char* key);

// The value's type and bytes; false when it cannot be read.
bool TestRegistry_get(const char* key, const char* name, DWORD* type, std::string* data);
