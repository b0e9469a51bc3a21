// The serial ports of a Windows machine, found in one of two ways: from the system's list of
// serial devices in the registry, in its order, or by trying to open COM1 to COM255.

#include "platform/Settings.h"

#include <cstdint>
#include <cstdio>
#include <windows.h>

#include "platform/win32/RegistryKeys.h"

// The registry does not say how long a value name is when it does not fit; this one always does.
static const int LONGEST_VALUE_NAME = 16383 + 1;
static const int FIRST_BUFFER_SIZE = 1024;

// Enumerates value `index` into the two buffers, keeping one byte of `data` for a NUL that
// data not stored as text lacks. `*dataSize` is the size of the data read (or needed).
static LONG enumerate(HKEY key, DWORD index, Chars* names, Chars* data, DWORD* dataSize)
{
    DWORD nameSize = static_cast<DWORD>(Chars_getCapacity(names));
    *dataSize = static_cast<DWORD>(Chars_getCapacity(data) - 1);
    return RegEnumValueA(key, index, Chars_get(names), &nameSize, nullptr, nullptr,
                         reinterpret_cast<BYTE*>(Chars_get(data)), dataSize);
}

// Grows both buffers for another try at a value that did not fit; 0 when neither can grow.
static int grow(Chars* names, Chars* data, DWORD dataSize)
{
    const int namesBefore = Chars_getCapacity(names);
    const int dataBefore = Chars_getCapacity(data);
    if (!Chars_ensureCapacity(names, LONGEST_VALUE_NAME))
        return 0;
    if (dataSize >= static_cast<DWORD>(INT32_MAX) || !Chars_ensureCapacity(data, static_cast<int>(dataSize) + 1))
        return 0;
    return Chars_getCapacity(names) > namesBefore || Chars_getCapacity(data) > dataBefore;
}

// 0 when enumerating fails or memory runs out, with the ports found until then appended.
static int appendPorts(HKEY key, FileList* ports, Chars* names, Chars* data)
{
    for (DWORD index = 0;; ++index) {
        DWORD dataSize = 0;
        LONG result = enumerate(key, index, names, data, &dataSize);
        while (result == ERROR_MORE_DATA && grow(names, data, dataSize))
            result = enumerate(key, index, names, data, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS)
            return 1;
        if (result != ERROR_SUCCESS)
            return 0;
        // The value's name and type say nothing of use: its data is the port's name.
        Chars_get(data)[dataSize] = '\0';
        if (!FileList_addFile(ports, Chars_get(data), 'c'))
            return 0;
    }
}

static int findInRegistry(FileList* ports)
{
    Chars* names = Chars_create(FIRST_BUFFER_SIZE);
    Chars* data = Chars_create(FIRST_BUFFER_SIZE);
    if (!names || !data) {
        Chars_delete(names);
        Chars_delete(data);
        return 0;
    }
    int result = 1;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SERIAL_PORTS_KEY, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        result = appendPorts(key, ports, names, data);
        RegCloseKey(key);
    }
    Chars_delete(names);
    Chars_delete(data);
    return result;
}

// A port that is there but busy or not answering refuses the open with one of these.
static bool presentButRefused(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_GEN_FAILURE || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_SEM_TIMEOUT;
}

static bool present(const char* name)
{
    HANDLE port =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return presentButRefused(GetLastError());
    CloseHandle(port);
    return true;
}

static int findByTrying(FileList* ports)
{
    for (int n = 1; n <= 255; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "COM%d", n);
        if (present(name) && !FileList_addFile(ports, name, 'c'))
            return 0;
    }
    return 1;
}

int Settings_findSerialPorts(FileList* ports, int probe) { return probe ? findByTrying(ports) : findInRegistry(ports); }
