// SetKeyAccess: run by the setup program, elevated. Creates the settings key under
// HKEY_LOCAL_MACHINE if it is missing and gives it a security descriptor under which every
// user of the machine may read and change its values. The program runs without elevation and
// writes every changed setting back at once; under the default security of HKLM those writes
// would fail.
//
// Exit code 0 when the key exists with that security, 1 otherwise (the reason on stderr).

#include <cstdio>
#include <windows.h>
#include <sddl.h>

#include "platform/win32/RegistryKeys.h"

// A protected list (nothing inherited from the parent keys): the system and the
// administrators keep full control; the machine's users (BUILTIN\Users) may read the key and
// set its values, KEY_READ | KEY_WRITE, but not change its security or delete it. No entry
// carries an inheritance flag, so a subkey created later gets nothing from this one.
static const char SETTINGS_KEY_SECURITY[] = "D:P(A;;KA;;;SY)(A;;KA;;;BA)(A;;KRKW;;;BU)";

static int fail(const char* what, LONG error)
{
    char reason[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error), 0,
                   reason, sizeof reason, nullptr);
    std::fprintf(stderr, "SetKeyAccess: %s HKEY_LOCAL_MACHINE\\%s failed (%ld): %s\n", what, REGISTRY_SETTINGS_KEY,
                 static_cast<long>(error), reason);
    return 1;
}

int main()
{
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(SETTINGS_KEY_SECURITY, SDDL_REVISION_1, &security,
                                                              nullptr))
        return fail("preparing the security of", static_cast<LONG>(GetLastError()));

    // The 64-bit view whatever this program was built as: the program reads that one.
    HKEY key;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_QUERY_VALUE | WRITE_DAC | KEY_WOW64_64KEY, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        LocalFree(security);
        return fail("creating", result);
    }
    // Also on an upgrade, where the key and its values are already there.
    result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security);
    RegCloseKey(key);
    LocalFree(security);
    return result == ERROR_SUCCESS ? 0 : fail("setting the security of", result);
}
