// InstallCheck: looks at what the setup program left in a Wine prefix, for
// run-installer-test.sh. Each command prints what it found and exits 0 when that is what was
// expected, 1 otherwise.
//
//   values NAME=TEXT...            the settings key holds exactly these values, each REG_SZ
//                                  with its NUL
//   set NAME TEXT                  changes one setting, as the program would
//   delete NAME                    removes one setting
//   first-port                     prints the port a fresh install should choose
//   access                         the settings key's security lets BUILTIN\Users read and
//                                  write it, and no more
//   user-writes                    a user without administrator rights may set a value of
//                                  the settings key (and may not where only administrators
//                                  may: the rights of that user are really checked)
//   uninstall-entry FOLDER VERSION the entry in the list of installed programs
//   shortcut LINK PROGRAM FOLDER   a shortcut starts PROGRAM in the working folder FOLDER
//   run LINK                       starts the shortcut's program, waits for its window, asks
//                                  it to close and waits until it has ended
//   absent                         no settings key, no Korvanta key, no uninstall entry

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/win32/RegistryKeys.h"

static const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvanta";
static const char KORVANTA_KEY[] = "Software\\Korvanta";
static const char WINDOW_CLASS[] = "Korvanta Control Application";
// Every open adds this flag so that the checker reads the 64-bit registry view whether it was
// built as 32-bit or 64-bit code, and so sees the same keys as the setup program.
static const REGSAM VIEW = KEY_WOW64_64KEY;

// Counts failed expectations for the one command this process runs. Each command returns 1 when
// the count is nonzero, so a check goes on after a failure and prints every finding.
static int failures = 0;

// Prints one "ok" or "FAILED" line and counts the failure. It never stops the check.
static void expect(bool condition, const std::string& what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++failures;
}

// Any open error, access denied included, counts as "does not exist".
static bool keyExists(const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, name, 0, KEY_QUERY_VALUE | VIEW, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value's type and its bytes; false when it cannot be read.
static bool readValue(HKEY key, const char* name, DWORD* type, std::string* bytes)
{
    // The first call passes no buffer and only learns the size. The second fills a string of that
    // size. If the value changes between the two calls, the second can fail and false is returned.
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // The size includes the terminating NUL that the program stores, so for "COM3" bytes holds 5
    // bytes, the last one NUL.
    bytes->assign(size, '\0');
    return RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(bytes->data()), &size) == ERROR_SUCCESS;
}

// A REG_SZ value stored with its NUL, as the program writes them.
static void expectText(HKEY key, const char* name, const std::string& text)
{
    DWORD type = 0;
    std::string bytes;
    if (!readValue(key, name, &type, &bytes)) {
        expect(false, std::string(name) + " exists");
        return;
    }
    // Comparing with text + '\0' fails a value stored without its NUL or with extra bytes. The
    // message prints the found bytes only up to their first NUL.
    expect(type == REG_SZ && bytes == text + '\0', std::string(name) + " is REG_SZ \"" + text + "\" (found type " +
                                                       std::to_string(type) + ", \"" + std::string(bytes.c_str()) +
                                                       "\")");
}

static int checkValues(int count, char** pairs)
{
    HKEY key;
    // Only query access is asked for, so this check needs no write rights.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, KEY_QUERY_VALUE | VIEW, &key) != ERROR_SUCCESS) {
        expect(false, "the settings key exists");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        // The split is at the first '=', so TEXT may itself contain '=': "Port=a=b" expects value
        // Port to hold "a=b".
        const char* equals = std::strchr(pairs[i], '=');
        if (!equals) {
            expect(false, std::string("an expectation NAME=TEXT, not ") + pairs[i]);
            continue;
        }
        expectText(key, std::string(static_cast<const char*>(pairs[i]), equals).c_str(), equals + 1);
    }
    // The value count must equal the number of arguments, so a value the caller did not name fails
    // the check. A name given twice also fails, because it expects two values where the key holds
    // one.
    DWORD valueCount = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount, nullptr, nullptr, nullptr,
                     nullptr);
    expect(valueCount == static_cast<DWORD>(count),
           "the key holds " + std::to_string(count) + " values (found " + std::to_string(valueCount) + ")");
    RegCloseKey(key);
    return failures ? 1 : 0;
}

static int setValue(const char* name, const char* text)
{
    HKEY key;
    // The text is written with strlen + 1 bytes so that its NUL is stored, which is the form
    // expectText requires. An empty TEXT stores a single NUL byte.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, KEY_SET_VALUE | VIEW, &key) != ERROR_SUCCESS) {
        expect(false, "the settings key opens for writing");
        return 1;
    }
    const LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                       static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
    expect(result == ERROR_SUCCESS, std::string("set ") + name + " to \"" + text + "\"");
    return failures ? 1 : 0;
}

static int deleteValue(const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, KEY_SET_VALUE | VIEW, &key) != ERROR_SUCCESS) {
        expect(false, "the settings key opens for writing");
        return 1;
    }
    // Removing a value that does not exist returns an error, so deleting it counts as a failure.
    const LONG result = RegDeleteValueA(key, name);
    RegCloseKey(key);
    expect(result == ERROR_SUCCESS, std::string("removed ") + name);
    return failures ? 1 : 0;
}

// The first serial port the system lists, else the FTDI converter: the first entry of the
// port list the configuration dialog offers.
static int printFirstPort()
{
    // This is kept when the serial port key cannot be opened, has no values, or its first value is
    // not REG_SZ.
    std::string port = "USB <-> Serial";
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SERIAL_PORTS_KEY, 0, KEY_QUERY_VALUE | VIEW, &key) ==
        ERROR_SUCCESS) {
        char name[256];
        char data[256];
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        // Index 0 is the first value the enumeration returns. A name or data longer than 256 bytes
        // makes the call fail, and the default is printed.
        if (RegEnumValueA(key, 0, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            port.assign(data, strnlen(data, dataSize));
        RegCloseKey(key);
    }
    std::printf("%s\n", port.c_str());
    // This command only prints; it never fails.
    return 0;
}

static int checkAccess()
{
    HKEY key;
    // READ_CONTROL is enough to read the key's security descriptor.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REGISTRY_SETTINGS_KEY, 0, READ_CONTROL | VIEW, &key) != ERROR_SUCCESS) {
        expect(false, "the settings key opens for reading its security");
        return 1;
    }
    DWORD size = 0;
    // The first call only reports the size. The buffer gets at least one byte so that data()
    // points at storage even when the size stays 0.
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    const LONG result = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer.data(), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        expect(false, "the key's security can be read (" + std::to_string(result) + ")");
        return 1;
    }
    PSECURITY_DESCRIPTOR security = buffer.data();
    char* text = nullptr;
    // The printed text is for diagnosis only. If the conversion fails, only the print is skipped.
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(security, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        std::printf("security: %s\n", text);
        LocalFree(text);
    }

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(security, &control, &revision);
    // SE_DACL_PROTECTED set means no entries are inherited from the parent key.
    expect((control & SE_DACL_PROTECTED) != 0, "the access list inherits nothing from the parent key");

    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    // A DACL that is present but null grants everyone full access, so it fails here just like a
    // missing one.
    if (!GetSecurityDescriptorDacl(security, &present, &acl, &defaulted) || !present || !acl) {
        expect(false, "the key has an access list");
        return 1;
    }
    BYTE usersSid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof usersSid;
    CreateWellKnownSid(WinBuiltinUsersSid, nullptr, usersSid, &sidSize);

    int usersEntries = 0;
    ACCESS_MASK usersAccess = 0;
    bool inheritable = false;
    // The inheritance flags are tested on every entry before the type filter, so a deny entry that
    // is inheritable also fails the last expectation.
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(acl, i, reinterpret_cast<void**>(&header)))
            continue;
        if (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE))
            inheritable = true;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        // Only allow entries for BUILTIN\Users are counted. Their masks are OR-ed together, and a
        // second such entry fails the "one entry" expectation even when the combined rights are
        // right.
        if (EqualSid(&allowed->SidStart, usersSid)) {
            ++usersEntries;
            usersAccess |= allowed->Mask;
        }
    }
    expect(usersEntries == 1, "one entry for BUILTIN\\Users (S-1-5-32-545)");
    expect((usersAccess & (KEY_QUERY_VALUE | KEY_SET_VALUE)) == (KEY_QUERY_VALUE | KEY_SET_VALUE),
           "BUILTIN\\Users may query and set values");
    // None of these three rights may appear in any Users entry.
    expect((usersAccess & (WRITE_DAC | WRITE_OWNER | DELETE)) == 0,
           "BUILTIN\\Users may not change the key's security, owner or existence");
    expect(!inheritable, "no entry is inherited by subkeys");
    return failures ? 1 : 0;
}

// A key under HKEY_LOCAL_MACHINE that only administrators may change, made for the check and
// removed after it.
static const char ADMINISTRATORS_ONLY_KEY[] = "Software\\KorvantaInstallCheckAdministratorsOnly";

static bool createAdministratorsOnlyKey()
{
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;KA;;;BA)(A;;KA;;;SY)", SDDL_REVISION_1, &security,
                                                              nullptr))
        return false;
    HKEY key;
    // WRITE_DAC is the only right needed to replace the access list. If the key is left over from
    // an earlier run, RegCreateKeyExA opens it and its list is replaced all the same.
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, ADMINISTRATORS_ONLY_KEY, 0, nullptr, 0, WRITE_DAC | VIEW, nullptr,
                                  &key, nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security);
        RegCloseKey(key);
    }
    // The descriptor from the conversion is freed whether or not the key could be made.
    LocalFree(security);
    return result == ERROR_SUCCESS;
}

// The token of this process with the Administrators group only for denying: what a user's
// programs run with when they are not elevated.
static HANDLE unelevatedToken()
{
    HANDLE process = nullptr, restricted = nullptr, impersonation = nullptr;
    // Returns nullptr on any failure. Otherwise the caller owns the returned handle and must close
    // it.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &process))
        return nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size);
    SID_AND_ATTRIBUTES disabled = {administrators, 0};
    // The Administrators group is passed in SidsToDisable, so the restricted token keeps it for
    // deny checks only: allow entries for administrators no longer grant access.
    if (CreateRestrictedToken(process, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted))
        DuplicateToken(restricted, SecurityImpersonation, &impersonation);
    if (restricted)
        CloseHandle(restricted);
    CloseHandle(process);
    return impersonation;
}

// Opens `name` for setting values as the impersonated user; the error code.
static LONG openForSetting(const char* name, HKEY* key)
{
    // Query and set rights are asked for together, because the write-back in checkUserWrites reads
    // the value and writes it through the same handle.
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, name, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | VIEW, key);
}

static int checkUserWrites()
{
    // The key is made before impersonating, while the process still has administrator rights to
    // create it.
    if (!createAdministratorsOnlyKey()) {
        expect(false, "a key only administrators may change can be made");
        return 1;
    }
    HANDLE token = unelevatedToken();
    if (!token || !SetThreadToken(nullptr, token)) {
        expect(false, "running as a user without administrator rights");
        // On failure the test key is removed here, because the cleanup at the end is not reached.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, ADMINISTRATORS_ONLY_KEY);
        return 1;
    }
    HKEY key;
    // This is the control case: if this open succeeds, the token was not really restricted, and a
    // successful open of the settings key below would prove nothing.
    const LONG refused = openForSetting(ADMINISTRATORS_ONLY_KEY, &key);
    if (refused == ERROR_SUCCESS)
        RegCloseKey(key);
    expect(refused == ERROR_ACCESS_DENIED,
           "the user may not change a key only administrators may (" + std::to_string(refused) + ")");

    const LONG opened = openForSetting(REGISTRY_SETTINGS_KEY, &key);
    expect(opened == ERROR_SUCCESS,
           "the user may open the settings key for setting values (" + std::to_string(opened) + ")");
    if (opened == ERROR_SUCCESS) {
        // Writes back what is there, as the program does when a setting is applied unchanged.
        DWORD type = 0;
        std::string bytes;
        if (readValue(key, "ConnectionsFailed", &type, &bytes)) {
            // The bytes read, NUL included, are written back with their own size, so the stored
            // text is left unchanged.
            const LONG written =
                RegSetValueExA(key, "ConnectionsFailed", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<DWORD>(bytes.size()));
            expect(written == ERROR_SUCCESS, "the user may set ConnectionsFailed (" + std::to_string(written) + ")");
        } else {
            expect(false, "the user may read ConnectionsFailed");
        }
        RegCloseKey(key);
    }
    // Impersonation ends before the key is deleted, because the restricted user may not delete the
    // administrators-only key.
    RevertToSelf();
    CloseHandle(token);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, ADMINISTRATORS_ONLY_KEY);
    return failures ? 1 : 0;
}

static int checkUninstallEntry(const std::string& folder, const std::string& version)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, 0, KEY_QUERY_VALUE | VIEW, &key) != ERROR_SUCCESS) {
        expect(false, "the uninstall entry exists");
        return 1;
    }
    // expectText compares case-sensitively, so these values must match exactly. The shortcut
    // paths, by contrast, are compared ignoring case.
    expectText(key, "DisplayName", "Korvanta");
    expectText(key, "DisplayVersion", version);
    expectText(key, "Publisher", "Korvanta");
    expectText(key, "InstallLocation", folder);
    expectText(key, "UninstallString", "\"" + folder + "\\uninstall.exe\"");
    RegCloseKey(key);
    return failures ? 1 : 0;
}

// Path and working folder of a shortcut file.
static bool readShortcut(const char* link, std::string* program, std::string* folder)
{
    // COM must already be initialized on this thread; main does this only for the shortcut and run
    // commands.
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))))
        return false;
    IPersistFile* file = nullptr;
    bool read = false;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t wideLink[MAX_PATH];
        // The ANSI link path is converted because IPersistFile::Load takes a wide string.
        MultiByteToWideChar(CP_ACP, 0, link, -1, wideLink, MAX_PATH);
        char path[MAX_PATH] = "", directory[MAX_PATH] = "";
        if (SUCCEEDED(file->Load(wideLink, STGM_READ)) &&
            SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
            SUCCEEDED(shellLink->GetWorkingDirectory(directory, MAX_PATH))) {
            *program = path;
            *folder = directory;
            // The output strings are set only when loading and both reads succeed.
            read = true;
        }
        file->Release();
    }
    shellLink->Release();
    return read;
}

static int checkShortcut(const char* link, const std::string& program, const std::string& folder)
{
    std::string path, directory;
    if (!readShortcut(link, &path, &directory)) {
        expect(false, std::string("the shortcut ") + link + " can be read");
        return 1;
    }
    // lstrcmpiA ignores case, as Windows does with paths.
    expect(lstrcmpiA(path.c_str(), program.c_str()) == 0, "it starts " + program + " (found " + path + ")");
    expect(lstrcmpiA(directory.c_str(), folder.c_str()) == 0,
           "its working folder is " + folder + " (found " + directory + ")");
    return failures ? 1 : 0;
}

static int runShortcut(const char* link)
{
    std::string path, directory;
    if (!readShortcut(link, &path, &directory)) {
        expect(false, std::string("the shortcut ") + link + " can be read");
        return 1;
    }
    // The path is quoted so that a space in it does not split the program name. CreateProcessA may
    // write into the command line, so it is passed as the string's writable buffer.
    std::string commandLine = "\"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                        &startup, &process)) {
        expect(false, "the program starts (" + std::to_string(GetLastError()) + ")");
        return 1;
    }
    // Only the process handle is needed to wait for the program's end.
    CloseHandle(process.hThread);
    HWND window = nullptr;
    // The loop tries up to 300 times and waits 100 ms on the process between tries, about 30 s in
    // all. It stops early if the program ends before a window shows.
    for (int i = 0; i < 300 && !window; ++i) {
        window = FindWindowA(WINDOW_CLASS, nullptr);
        if (!window && WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    expect(window != nullptr, std::string("the program shows a window of class \"") + WINDOW_CLASS + "\"");
    if (window) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // The owner is compared because a window of this class could belong to a copy of the
        // program that was already running.
        expect(owner == process.dwProcessId, "the window belongs to the started program");
        // WM_CLOSE asks the program to close the way a user would; the program must end by itself.
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    const bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
    expect(ended, "the program ends when asked to close");
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return failures ? 1 : 0;
}

static int checkAbsent()
{
    // Each key is checked separately, so all three findings are printed even when the first fails.
    expect(!keyExists(REGISTRY_SETTINGS_KEY), "no settings key");
    expect(!keyExists(KORVANTA_KEY), std::string("no key ") + KORVANTA_KEY);
    expect(!keyExists(UNINSTALL_KEY), "no uninstall entry");
    return failures ? 1 : 0;
}

static int usage()
{
    std::fprintf(stderr,
                 "usage: InstallCheck values NAME=TEXT... | set NAME TEXT | delete NAME | first-port | access |\n"
                 "       user-writes | uninstall-entry FOLDER VERSION | shortcut LINK PROGRAM FOLDER |\n"
                 "       run LINK | absent\n");
    // Exit code 2 keeps a usage error apart from a failed check (1).
    return 2;
}

int main(int argc, char** argv)
{
    // Each command must come with exactly its argument count; any other count falls through to
    // usage. "values" needs at least one pair.
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "values" && argc >= 3)
        return checkValues(argc - 2, argv + 2);
    if (command == "set" && argc == 4)
        return setValue(argv[2], argv[3]);
    if (command == "delete" && argc == 3)
        return deleteValue(argv[2]);
    if (command == "first-port" && argc == 2)
        return printFirstPort();
    if (command == "access" && argc == 2)
        return checkAccess();
    if (command == "user-writes" && argc == 2)
        return checkUserWrites();
    if (command == "uninstall-entry" && argc == 4)
        return checkUninstallEntry(argv[2], argv[3]);
    if (command == "absent" && argc == 2)
        return checkAbsent();
    if ((command == "shortcut" && argc == 5) || (command == "run" && argc == 3)) {
        // COM is started only for the two commands that read shortcut files, and it is shut down
        // before exiting.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const int result = command == "run" ? runShortcut(argv[2]) : checkShortcut(argv[2], argv[3], argv[4]);
        CoUninitialize();
        return result;
    }
    return usage();
}
