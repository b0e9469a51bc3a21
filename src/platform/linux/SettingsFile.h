#pragma once
#include <string>

// The settings as a text file, for systems without a registry:
//
//     [Keyboard]
//     KeyboardEventDelay=10
//     ConnectionsFailed=0
//     ...
//
// Values live in the section "[Keyboard]" as Name=value lines. Section and value names are
// compared ignoring ASCII letter case; blanks around a name and around a value are ignored
// when reading. Lines that are not ours (comments starting with ';' or '#', other sections,
// unknown names) are kept as they are. When a name appears twice in the section the first
// one counts. Every change rewrites the whole file into a temporary file next to it and
// renames that over the old one, so a reader sees the old file or the new one, never a mix.
// Each change holds a lock on "<file>.lock" beside the file (flock) from reading the file to
// renaming the new one, so that changes made by two programs at once are both kept; with
// the lock held, temporary files that a killed writer left ("<file>.~<digits>") are removed.
//
// A file "holds the settings" when it can be read and has the section. Nothing here invents
// a value: a missing value is reported as missing.
//
// Results: 1 for success, 0 for failure.

// One value for SettingsFile_writeInitial.
struct SettingsValue {
    const char* name;
    const char* value;
};

// The section that holds the values.
inline constexpr char SETTINGS_FILE_SECTION[] = "Keyboard";
// Where an administrator may put the settings for every user; read when a user has none.
inline constexpr char SETTINGS_FILE_SYSTEM_PATH[] = "/etc/korvanta/korvanta.ini";

// The user's settings file: $XDG_CONFIG_HOME/korvanta/korvanta.ini, or, when that variable is
// unset, empty or not an absolute path, $HOME/.config/korvanta/korvanta.ini. Takes the two
// variables' values (null when unset); empty when neither gives a place.
std::string SettingsFile_userPath(const char* xdgConfigHome, const char* home);

// 1 when `file` can be read and has the "[Keyboard]" section.
int SettingsFile_holdsSettings(const char* file);

// Reads value `name` into `*value`. 0 when the file cannot be read or has no such section
// or value; `*value` is then unchanged.
int SettingsFile_read(const char* file, const char* name, std::string* value);

// Sets value `name` to `value`: replaces its line, or adds one at the end of the section.
// 0, with the file unchanged, when the file does not hold the settings (it is never
// created here), when `value` holds a line break or starts or ends with a blank (it would
// not read back the same), or when the new file cannot be written.
int SettingsFile_write(const char* file, const char* name, const char* value);

// Creates `file` (and its folders) with the section and the given values in order. 0 when
// the file exists already (it is never overwritten), a name or value cannot be stored, or
// writing fails.
int SettingsFile_writeInitial(const char* file, const SettingsValue* values, int count);

// Why `file` does not hold the settings, in words for the user: "cannot be read: <the
// system's reason>" or "has no [Keyboard] section"; empty when it holds them or is not there.
std::string SettingsFile_problem(const char* file);

// Of a user's file and the system-wide one, the one the settings are read from: the user's
// when it holds the settings, else the system's when it does; null when neither does.
const char* SettingsFile_choose(const char* userFile, const char* systemFile);

// Sets a value in the user's file. When the user has no file yet but the system-wide one
// holds the settings, the user's file (and its folders) is first made as a copy of it, so
// the user's changes start from what the administrator set. 0 when neither file holds the
// settings (nothing is created), or when the user's file exists without the section.
int SettingsFile_writeLayered(const char* userFile, const char* systemFile, const char* name, const char* value);
