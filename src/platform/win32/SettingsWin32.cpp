// The settings store on Windows: string values of one registry key under HKEY_LOCAL_MACHINE.
// The key is never created; the stored type of a value is not looked at.

#include "platform/Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <windows.h>

#include "platform/win32/RegistryKeys.h"

int Settings_exists()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    return 1;
}

// The key is there but cannot be opened for reading: say so, with the system's reason.
int Settings_describeProblem(Chars* text)
{
    HKEY key;
    const LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key);
    if (result == ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    if (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND)
        return 0;
    char reason[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(result), 0,
                   reason, sizeof reason, nullptr);
    for (size_t n = std::strlen(reason); n > 0 && (reason[n - 1] == '\r' || reason[n - 1] == '\n'); --n)
        reason[n - 1] = '\0';
    char message[512];
    std::snprintf(message, sizeof message, "The registry key HKEY_LOCAL_MACHINE\\%s cannot be read (%ld): %s",
                  REGISTRY_SETTINGS_KEY, static_cast<long>(result), reason);
    return Chars_set(text, message);
}

// Queries `name` into the whole of `value`; `*size` is then the size of the data, or the size
// needed when the answer is ERROR_MORE_DATA.
static LONG query(HKEY key, const char* name, Chars* value, DWORD* size)
{
    *size = static_cast<DWORD>(Chars_getCapacity(value));
    return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(Chars_get(value)), size);
}

// Makes the `size` bytes read a text: a value stored without its NUL, or not as text at all,
// gets one after its data.
static int terminate(Chars* value, DWORD size)
{
    if (size > 0 && Chars_get(value)[size - 1] == '\0')
        return 1;
    if (size >= static_cast<DWORD>(INT32_MAX) || !Chars_ensureCapacity(value, static_cast<int>(size) + 1))
        return 0;
    Chars_get(value)[size] = '\0';
    return 1;
}

int Settings_read(const char* name, Chars* value)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD size = 0;
    LONG result = query(key, name, value, &size);
    // Too small: the size needed has been reported; grow once and ask again.
    if (result == ERROR_MORE_DATA) {
        if (size < static_cast<DWORD>(INT32_MAX) && Chars_ensureCapacity(value, static_cast<int>(size)))
            result = query(key, name, value, &size);
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS && terminate(value, size) ? 1 : 0;
}

int Settings_write(const char* name, const char* text)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    const DWORD size = static_cast<DWORD>(std::strlen(text) + 1);
    const LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}
