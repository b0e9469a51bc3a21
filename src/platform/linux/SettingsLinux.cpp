// The settings store on Linux: a settings file per user over a system-wide one, the data
// folder found from the executable, and the serial ports from sysfs.

#include "platform/Settings.h"
#include "platform/linux/SettingsLinux.h"

#include <string>

#include "platform/linux/SettingsFile.h"
#include "platform/linux/TtyPorts.h"

static std::string userFile;
static std::string systemFile;
static std::string programFolder;
static std::string sysfsRoot = "/sys";
static std::string devRoot = "/dev";

void SettingsLinux_setFiles(const char* user, const char* system)
{
    userFile = user ? user : "";
    systemFile = system ? system : "";
}

void SettingsLinux_setProgramFolder(const char* folder) { programFolder = folder ? folder : ""; }

void SettingsLinux_setDeviceRoots(const char* sysfs, const char* dev)
{
    sysfsRoot = sysfs ? sysfs : "/sys";
    devRoot = dev ? dev : "/dev";
}

int Settings_exists() { return SettingsFile_choose(userFile.c_str(), systemFile.c_str()) ? 1 : 0; }

int Settings_describeProblem(Chars* text)
{
    for (const std::string* file : {&userFile, &systemFile}) {
        const std::string problem = SettingsFile_problem(file->c_str());
        if (!problem.empty())
            return Chars_set(text, ("the settings file " + *file + " " + problem).c_str());
    }
    return 0;
}

int Settings_read(const char* name, Chars* value)
{
    const char* file = SettingsFile_choose(userFile.c_str(), systemFile.c_str());
    std::string text;
    if (!file || !SettingsFile_read(file, name, &text))
        return 0;
    return Chars_set(value, text.c_str());
}

int Settings_write(const char* name, const char* text)
{
    return SettingsFile_writeLayered(userFile.c_str(), systemFile.c_str(), name, text);
}

int Settings_getProgramFolder(Chars* folder)
{
    if (programFolder.empty())
        return 0;
    return Chars_set(folder, programFolder.c_str());
}

// Linux has one way of finding ports; the "COM.txt" marker makes no difference here.
int Settings_findSerialPorts(FileList* ports, int /*probe*/)
{
    return TtyPorts_find(ports, sysfsRoot.c_str(), devRoot.c_str());
}
