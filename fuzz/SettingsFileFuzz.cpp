// A hand-edited settings file: read, checked, and changed in place.
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "fakes/TestFiles.h"
#include "platform/linux/SettingsFile.h"

// Names looked up in every input, among them the empty name and names the file may or may not
// hold, so lookups of absent and blank keys run on each parsed file.
static const char* const NAMES[] = {"KeyboardEventDelay", "ConnectionsFailed", "Port", "LanguageFile", "keyboard", ""};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path =
        TestFiles_write("fuzz-korvanta.ini", std::string(reinterpret_cast<const char*>(data), size));
    SettingsFile_holdsSettings(path.c_str());
    std::string value;
    for (const char* name : NAMES)
        SettingsFile_read(path.c_str(), name, &value);
    // One write to a name the input may already hold and one to a new name, then a read of the
    // first, so a read runs on the file as changed in place.
    SettingsFile_write(path.c_str(), "ConnectionsFailed", "7");
    SettingsFile_write(path.c_str(), "NewValue", "x");
    SettingsFile_read(path.c_str(), "ConnectionsFailed", &value);
    SettingsFile_choose(path.c_str(), path.c_str());
    return 0;
}
