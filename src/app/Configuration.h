#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileList.h"

// Every setting of the application, loaded once from the settings store (platform/Settings.h)
// and written back there at every change.
//
// Stored values, all text: "KeyboardEventDelay" and "ConnectionsFailed" (decimal integers),
// "RepeatRateDelay" (decimal 0 to 255), "BoosterFolder", "ActivePort", and "ActiveFiles"
// (the active rule files in load order, each its type character and name, separated by
// ';': "lAlpha;sBeta;bGamma"; empty for none). There are no built-in values: a setting that
// was not read stays unset, GetMissingSetting names it, and GetConnectionSettings refuses to
// hand out settings while one is unset.
//
// Numbers read as the decimal number at the start of the text (leading blanks and one sign
// allowed, reading stops at the first other character, no digits is 0; beyond the range of
// an int the nearest int). The repeat byte keeps the low 8 bits: a stored 300 is 44.
//
// The folders of the language and symbols files and the manual come from the program
// folder; "KeyboardEventDelay" and these folders never change while the program runs.
//
// Threads: every operation takes one lock around the store, so a thread that reads while
// another changes a setting sees the old value or the new one, never a mix. Texts returned
// by pointer stay valid until that setting changes, so only the thread that changes settings
// (the main thread) uses them; another thread takes a copy with GetConnectionSettings.
//
// Results: 1 for success, 0 for failure.

#ifdef _WIN32
inline constexpr char PATH_SEPARATOR = '\\';
#else
inline constexpr char PATH_SEPARATOR = '/';
#endif

// Names of the stored values, and the name GetMissingSetting gives an unknown program folder.
inline constexpr char SETTING_KEYBOARD_EVENT_DELAY[] = "KeyboardEventDelay";
inline constexpr char SETTING_CONNECTIONS_FAILED[] = "ConnectionsFailed";
inline constexpr char SETTING_REPEAT_RATE_DELAY[] = "RepeatRateDelay";
inline constexpr char SETTING_BOOSTER_FOLDER[] = "BoosterFolder";
inline constexpr char SETTING_ACTIVE_PORT[] = "ActivePort";
inline constexpr char SETTING_ACTIVE_FILES[] = "ActiveFiles";
inline constexpr char SETTING_PROGRAM_FOLDER[] = "program folder";
// Optional, "0" or "1": after the keyboard went away or could not be opened, wait for its
// port to appear and connect by itself. Missing or not a number means 0; it never makes a
// setting missing.
inline constexpr char SETTING_RECONNECT_WHEN_PRESENT[] = "ReconnectWhenPresent";

// Loads every setting, in this order: KeyboardEventDelay, the program folder and the folders
// from it, ConnectionsFailed, RepeatRateDelay, BoosterFolder, ActivePort, ActiveFiles. Stops
// with 0 at the first that cannot be read; it and every later one are then unset. Settings
// read before are forgotten first, so it may be called again. The optional
// ReconnectWhenPresent is read first, whatever happens to the others.
int ReadConfiguration();

// The name of the first setting in the order above that is unset, or null when all are set.
// A setter sets its value even when writing it to the store failed.
const char* GetMissingSetting();
// A sentence for the user about GetMissingSetting; empty when nothing is missing.
std::string GetMissingSettingText();

int GetKeyboardEventDelay();
// The folders end without a separator; empty while unset.
const char* GetLanguageFolder();
const char* GetSymbolsFolder();
const char* GetHelpFile();
const char* GetProgramFolder(); // ends in a separator

int GetConnectionsFailed();
int SetConnectionsFailed(int count); // 1 when written to the store
// One more failed attempt; the count stays at the largest int once there, so that it never
// wraps round to a count that reads as "connect by yourself". 1 when written to the store.
int CountFailedConnection();

uint8_t GetRepeatParam();
int SetRepeatParam(uint8_t b);

const char* GetBoosterFolder(); // valid until the next SetBoosterFolder
int SetBoosterFolder(const char* folder);

// 1 when the program waits for the keyboard to come back and connects by itself; 0 by default.
int GetReconnectWhenPresent();
int SetReconnectWhenPresent(int on); // 1 when written to the store

const char* GetActivePort(); // valid until the next SetActivePort
int SetActivePort(const char* port);

// The character between two entries of the stored active files; a name holding it cannot be
// stored.
inline constexpr char ACTIVE_FILES_SEPARATOR = ';';
// Appends copies of the active entries to `list`, in order, after what it holds. 0 when
// memory ran out.
int GetActiveFiles(FileList* list);
// Replaces the active files with copies of `list`'s entries and writes them. 0 when memory
// ran out (the setting is then unset) or the write failed (the new list is kept); 0 also,
// with nothing changed, when a name holds ACTIVE_FILES_SEPARATOR (it would read back as two
// entries).
int SetActiveFiles(const FileList* list);

// Appends the ports the user may choose: the serial ports (by probing when the program
// folder holds a file "COM.txt", else from the system's list), then the USB port
// (KORVANTA_USB_PORT) with type 'u'. 0, without the USB entry, when the serial ports could not be listed.
int GetAvailablePorts(FileList* list);

// One rule file of the active list.
struct ActiveFile {
    char type;
    std::string name;
};

// What one connection needs, copied in one piece.
struct ConnectionSettings {
    int keyboardEventDelay = 0;
    uint8_t repeatParam = 0;
    std::string activePort;
    std::string languageFolder;
    std::string symbolsFolder;
    std::string boosterFolder;
    std::vector<ActiveFile> activeFiles;
};

// Copies every setting a connection needs. 0, with `settings` unchanged, while a setting
// is unset.
int GetConnectionSettings(ConnectionSettings* settings);
