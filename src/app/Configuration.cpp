/*
 * Keeps every application setting in file-level variables behind one mutex: ReadConfiguration
 * fills them from the settings store, and each setter changes one and writes it back.
 * ReadConfiguration first clears everything with forgetAll, then reads the settings in the order
 * of the Known enum, marking each in `known` as it succeeds and stopping at the first failure.
 * missingSetting walks `known` in that same order, so after a failed read it names the setting
 * that stopped it. GetConnectionSettings copies all values under the lock for threads that must
 * not hold the returned pointers.
 */
#include "app/Configuration.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/Chars.h"
#include "device/Korvanta.h"
#include "platform/Settings.h"

// What ReadConfiguration sets, in its order; a setting is known once read or set.
enum Known {
    // The order must match knownNames and the order in which ReadConfiguration reads, since
    // missingSetting reports the first unset index by its name; KNOWN_FOLDERS stands for the
    // program folder, which has no stored value.
    KNOWN_DELAY,
    KNOWN_FOLDERS,
    KNOWN_FAILED,
    KNOWN_REPEAT,
    KNOWN_BOOSTER,
    KNOWN_PORT,
    KNOWN_FILES,
    KNOWN_COUNT,
};

// One name per Known entry, at the same index.
static const char* const knownNames[KNOWN_COUNT] = {
    SETTING_KEYBOARD_EVENT_DELAY, SETTING_PROGRAM_FOLDER, SETTING_CONNECTIONS_FAILED, SETTING_REPEAT_RATE_DELAY,
    SETTING_BOOSTER_FOLDER,       SETTING_ACTIVE_PORT,    SETTING_ACTIVE_FILES,
};

// Each public function here holds it for its whole body, except GetAvailablePorts, which holds it
// only while building the marker path.
static std::mutex storeLock;
// known[i] is true once setting i was read or set; forgetAll clears every entry.
static bool known[KNOWN_COUNT];
static int keyboardEventDelay;
static std::string programFolder;
static std::string languageFolder;
static std::string symbolsFolder;
static std::string helpFile;
static int connectionsFailed;
static uint8_t repeatParam;
static Chars* boosterFolder;
static Chars* activePort;
static FileList* activeFiles;
// Always 0 or 1; it has no entry in `known`, so it never makes a setting missing.
static int reconnectWhenPresent;

using Guard = std::lock_guard<std::mutex>;

// The decimal number at the start of `text`, as described in the header.
static int parseNumber(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // The cap keeps a long digit run from overflowing and lets "-2147483648" negate to exactly
        // INT_MIN, while "+3000000000" stops at 2147483648 and is then clamped to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

// A new buffer with the value's text, or null.
static Chars* readValue(const char* name)
{
    Chars* value = Chars_create(256);
    // A buffer that could not be made gives null, the same as an unreadable setting.
    if (value && !Settings_read(name, value)) {
        Chars_delete(value);
        value = nullptr;
    }
    return value;
}

// False only when the value cannot be read, and `*number` is then untouched; any text that is read
// gives a number, with "abc" giving 0.
static bool readNumber(const char* name, int* number)
{
    Chars* value = readValue(name);
    if (!value)
        return false;
    *number = parseNumber(Chars_get(value));
    Chars_delete(value);
    return true;
}

// Frees the buffers and unsets everything, so that ReadConfiguration can run again without keeping
// the values of an earlier read.
static void forgetAll()
{
    for (bool& k : known)
        k = false;
    keyboardEventDelay = 0;
    programFolder.clear();
    languageFolder.clear();
    symbolsFolder.clear();
    helpFile.clear();
    connectionsFailed = 0;
    repeatParam = 0;
    Chars_delete(boosterFolder);
    boosterFolder = nullptr;
    Chars_delete(activePort);
    activePort = nullptr;
    FileList_delete(activeFiles);
    activeFiles = nullptr;
    reconnectWhenPresent = 0;
}

// Splits a stored "ActiveFiles" text into `list`. An empty piece (two ';' in a row, or one
// at either end) has no type and is skipped.
static bool parseActiveFiles(const char* text, FileList* list)
{
    std::string piece;
    for (const char* c = text;; ++c) {
        if (*c != ACTIVE_FILES_SEPARATOR && *c != '\0') {
            piece += *c;
            continue;
        }
        // The first character of a piece is its type and the rest its name: "lAlpha;sBeta" adds
        // ('l', "Alpha") and ('s', "Beta"); a failed add returns false, leaving the entries added
        // so far in the list.
        if (!piece.empty() && !FileList_addFile(list, piece.c_str() + 1, piece[0]))
            return false;
        piece.clear();
        if (*c == '\0')
            return true;
    }
}

int ReadConfiguration()
{
    Guard guard(storeLock);
    forgetAll();

    // Read before the required settings, so an early return below cannot skip it.
    int reconnect = 0;
    if (readNumber(SETTING_RECONNECT_WHEN_PRESENT, &reconnect))
        reconnectWhenPresent = reconnect != 0 ? 1 : 0;

    if (!readNumber(SETTING_KEYBOARD_EVENT_DELAY, &keyboardEventDelay))
        return 0;
    known[KNOWN_DELAY] = true;

    Chars* folder = Chars_create(260);
    const bool folderFound = folder && Settings_getProgramFolder(folder);
    if (folderFound)
        programFolder = Chars_get(folder);
    Chars_delete(folder);
    if (!folderFound)
        return 0;
    // The program folder already ends in a separator, so the names are appended directly; only the
    // help file needs one between "manual" and "index.htm".
    languageFolder = programFolder + "language";
    symbolsFolder = programFolder + "symbols";
    helpFile = programFolder + "manual" + PATH_SEPARATOR + "index.htm";
    known[KNOWN_FOLDERS] = true;

    if (!readNumber(SETTING_CONNECTIONS_FAILED, &connectionsFailed))
        return 0;
    known[KNOWN_FAILED] = true;

    int repeat = 0;
    if (!readNumber(SETTING_REPEAT_RATE_DELAY, &repeat))
        return 0;
    // The cast keeps the low 8 bits: 300 becomes 44 and -1 becomes 255.
    repeatParam = static_cast<uint8_t>(repeat);
    known[KNOWN_REPEAT] = true;

    // The buffer from readValue becomes the stored value itself; forgetAll frees it.
    boosterFolder = readValue(SETTING_BOOSTER_FOLDER);
    if (!boosterFolder)
        return 0;
    known[KNOWN_BOOSTER] = true;

    activePort = readValue(SETTING_ACTIVE_PORT);
    if (!activePort)
        return 0;
    known[KNOWN_PORT] = true;

    Chars* files = readValue(SETTING_ACTIVE_FILES);
    if (!files)
        return 0;
    // When creating or parsing fails, activeFiles may remain allocated and partly filled, but
    // KNOWN_FILES stays false.
    activeFiles = FileList_create();
    const bool parsed = activeFiles && parseActiveFiles(Chars_get(files), activeFiles);
    Chars_delete(files);
    if (!parsed)
        return 0;
    known[KNOWN_FILES] = true;
    return 1;
}

// Caller holds storeLock. The first false entry in Known order; a setter can mark a later entry
// known while an earlier one stays unset.
static const char* missingSetting()
{
    for (int i = 0; i < KNOWN_COUNT; ++i) {
        if (!known[i])
            return knownNames[i];
    }
    return nullptr;
}

const char* GetMissingSetting()
{
    Guard guard(storeLock);
    return missingSetting();
}

std::string GetMissingSettingText()
{
    Guard guard(storeLock);
    const char* name = missingSetting();
    if (!name)
        return std::string();
    // The program folder has no stored value, so it gets its own sentence before the store is
    // checked.
    if (std::strcmp(name, SETTING_PROGRAM_FOLDER) == 0)
        return "The program folder with the language and symbols files was not found.";
    if (!Settings_exists()) {
        // A file that is there but cannot be read is not the same as none at all.
        Chars* problem = Chars_create(0);
        std::string text = "No settings were found.";
        if (problem && Settings_describeProblem(problem))
            text = std::string("The settings could not be read: ") + Chars_get(problem) + ".";
        Chars_delete(problem);
        return text;
    }
    return std::string("The setting \"") + name + "\" could not be read.";
}

int GetKeyboardEventDelay()
{
    Guard guard(storeLock);
    return keyboardEventDelay;
}

const char* GetLanguageFolder()
{
    Guard guard(storeLock);
    // The pointer refers to the static string itself, so a later ReadConfiguration changes or
    // replaces the text behind it.
    return languageFolder.c_str();
}

const char* GetSymbolsFolder()
{
    Guard guard(storeLock);
    return symbolsFolder.c_str();
}

const char* GetHelpFile()
{
    Guard guard(storeLock);
    return helpFile.c_str();
}

const char* GetProgramFolder()
{
    Guard guard(storeLock);
    return programFolder.c_str();
}

int GetConnectionsFailed()
{
    Guard guard(storeLock);
    return connectionsFailed;
}

// With storeLock held.
static int storeConnectionsFailed(int count)
{
    // The value and its known flag are set before the write, so a failed write still leaves the
    // count in memory.
    connectionsFailed = count;
    known[KNOWN_FAILED] = true;
    // 16 bytes hold every int: "-2147483648" is 11 characters plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    return Settings_write(SETTING_CONNECTIONS_FAILED, text);
}

int SetConnectionsFailed(int count)
{
    Guard guard(storeLock);
    return storeConnectionsFailed(count);
}

int CountFailedConnection()
{
    Guard guard(storeLock);
    // At INT_MAX the count stays INT_MAX instead of overflowing.
    return storeConnectionsFailed(connectionsFailed < INT_MAX ? connectionsFailed + 1 : INT_MAX);
}

uint8_t GetRepeatParam()
{
    Guard guard(storeLock);
    return repeatParam;
}

int SetRepeatParam(uint8_t b)
{
    Guard guard(storeLock);
    repeatParam = b;
    known[KNOWN_REPEAT] = true;
    char text[8];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(b));
    return Settings_write(SETTING_REPEAT_RATE_DELAY, text);
}

// Gives "" for a setting never read, so these getters never return null.
static const char* textOf(Chars* buffer) { return buffer ? Chars_get(buffer) : ""; }

// Stores `text` in `*buffer` (made when there is none yet). False when memory ran out; the
// old text is then kept.
static bool storeText(Chars** buffer, const char* text)
{
    if (!*buffer) {
        *buffer = Chars_create(0);
        if (!*buffer)
            return false;
    }
    return Chars_set(*buffer, text) != 0;
}

const char* GetBoosterFolder()
{
    Guard guard(storeLock);
    return textOf(boosterFolder);
}

int SetBoosterFolder(const char* folder)
{
    Guard guard(storeLock);
    // The flag is set only once the text is stored in memory; a failed write to the store still
    // leaves it known.
    if (!storeText(&boosterFolder, folder))
        return 0;
    known[KNOWN_BOOSTER] = true;
    return Settings_write(SETTING_BOOSTER_FOLDER, folder);
}

int GetReconnectWhenPresent()
{
    Guard guard(storeLock);
    return reconnectWhenPresent;
}

int SetReconnectWhenPresent(int on)
{
    Guard guard(storeLock);
    // Any nonzero `on` is stored as 1.
    reconnectWhenPresent = on != 0 ? 1 : 0;
    return Settings_write(SETTING_RECONNECT_WHEN_PRESENT, reconnectWhenPresent ? "1" : "0");
}

const char* GetActivePort()
{
    Guard guard(storeLock);
    return textOf(activePort);
}

int SetActivePort(const char* port)
{
    Guard guard(storeLock);
    if (!storeText(&activePort, port))
        return 0;
    known[KNOWN_PORT] = true;
    return Settings_write(SETTING_ACTIVE_PORT, port);
}

int GetActiveFiles(FileList* list)
{
    Guard guard(storeLock);
    // Before any successful read there is no list: nothing is appended and the result is 1.
    const int count = activeFiles ? FileList_getCount(activeFiles) : 0;
    for (int i = 0; i < count; ++i) {
        if (!FileList_addFile(list, FileList_getName(activeFiles, i), FileList_getType(activeFiles, i)))
            return 0;
    }
    return 1;
}

int SetActiveFiles(const FileList* list)
{
    Guard guard(storeLock);
    if (!activeFiles) {
        activeFiles = FileList_create();
        if (!activeFiles)
            return 0;
    }
    // Every name is checked before the old list is cleared, so a rejected list leaves the stored
    // one untouched.
    for (int i = 0; i < FileList_getCount(list); ++i)
        if (std::strchr(FileList_getName(list, i), ACTIVE_FILES_SEPARATOR))
            return 0;
    std::string text;
    // From here an out-of-memory failure leaves a partial list, which is why it is then marked
    // unknown.
    FileList_clear(activeFiles);
    for (int i = 0; i < FileList_getCount(list); ++i) {
        const char* name = FileList_getName(list, i);
        const char type = FileList_getType(list, i);
        if (!FileList_addFile(activeFiles, name, type)) {
            known[KNOWN_FILES] = false; // a list cut short is not the user's choice
            return 0;
        }
        // Built in the form parseActiveFiles reads: ('l', "Alpha") and ('s', "Beta") give
        // "lAlpha;sBeta"; an empty list gives "".
        if (i > 0)
            text += ACTIVE_FILES_SEPARATOR;
        text += type;
        text += name;
    }
    known[KNOWN_FILES] = true;
    return Settings_write(SETTING_ACTIVE_FILES, text.c_str());
}

int GetAvailablePorts(FileList* list)
{
    // Only the path is built under the lock; the file probe and the port listing run without it.
    std::string marker;
    {
        Guard guard(storeLock);
        if (!programFolder.empty())
            marker = programFolder + "COM.txt";
    }
    // The marker's contents are never read; that it opens is all that counts.
    int probe = 0;
    if (!marker.empty()) {
        if (FILE* f = std::fopen(marker.c_str(), "rb")) {
            std::fclose(f);
            probe = 1;
        }
    }
    if (!Settings_findSerialPorts(list, probe))
        return 0;
    return FileList_addFile(list, KORVANTA_USB_PORT, 'u');
}

int GetConnectionSettings(ConnectionSettings* settings)
{
    Guard guard(storeLock);
    // KNOWN_FILES is set only after activeFiles exists, so when nothing is missing the list below
    // is never null.
    if (missingSetting())
        return 0;
    // Filled locally and moved at the end, so `*settings` is untouched when this returns 0.
    ConnectionSettings copy;
    copy.keyboardEventDelay = keyboardEventDelay;
    copy.repeatParam = repeatParam;
    copy.activePort = textOf(activePort);
    copy.languageFolder = languageFolder;
    copy.symbolsFolder = symbolsFolder;
    copy.boosterFolder = textOf(boosterFolder);
    for (int i = 0; i < FileList_getCount(activeFiles); ++i)
        copy.activeFiles.push_back({FileList_getType(activeFiles, i), FileList_getName(activeFiles, i)});
    *settings = std::move(copy);
    return 1;
}
