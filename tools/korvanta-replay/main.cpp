// korvanta-replay: device bytes from standard input through the real engine, printing the
// key events, the lock changes and the text they type.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/ErrorCodes.h"
#include "ReplayPort.h"
#include "input/KorvantaToKeyboard.h"
#include "core/TypedText.h"
#include "platform/KeyOutput.h"
#include "platform/recording/RecordingKeyOutput.h"

namespace {

// This text is printed on standard output for --help and on standard error after argument errors.
// The exit statuses it describes are the ones main returns for a rule load failure and for bad
// arguments or input.
const char* usage = "usage: korvanta-replay [--chars FILE] [--numlock on|off] [--delay N] RULEFILE...\n"
                    "\n"
                    "Reads device bytes from standard input as hexadecimal pairs separated by white space\n"
                    "('#' starts a comment to the end of the line) and puts them through the engine as one\n"
                    "connection: the rule files are loaded in the order given, every byte goes through chord\n"
                    "collection, interpretation and key output, and at the end of input the connection ends\n"
                    "(held modifier keys are released). Key queries are answered for a US keyboard layout.\n"
                    "\n"
                    "  --chars FILE     character table (default: the printable ASCII characters 0x20-0x7E)\n"
                    "  --numlock on|off Num Lock state of the system (default on)\n"
                    "  --delay N        clock reads before each key event (default 0)\n"
                    "\n"
                    "Output, one per line and in order:\n"
                    "  down 0xVK / up 0xVK   each key event (Windows virtual-key code), ' ext' when extended\n"
                    "  locks 0xNN            each change of the chord keyboard's locks (1 caps, 2 func, 4 num,\n"
                    "                        8 KShift)\n"
                    "  text: ...             last: the text the events type on a US layout, as UTF-8\n"
                    "\n"
                    "In the text, Backspace removes the last character, Alt + keypad digits give the code page\n"
                    "850 character of that number, Enter and Tab are \\n and \\t. Other keys, and keys typed\n"
                    "with Control, Alt or a Windows key held, appear as names in braces, modifiers first:\n"
                    "  {Ctrl+C} {Alt+F} {Shift+Home} {Win+R}\n"
                    "  Backspace (when there is no character to remove) Tab Clear Enter Pause CapsLock Esc\n"
                    "  Space PageUp PageDown End Home Left Up Right Down PrintScreen Insert Delete LWin RWin\n"
                    "  Apps Multiply Add Separator Subtract Decimal Divide NumLock ScrollLock Semicolon\n"
                    "  Equals Comma Period Slash Backquote LeftBracket Backslash RightBracket Quote\n"
                    "  A-Z 0-9 NumPad0-NumPad9 F1-F24, and VK_xx (hex) for any other key.\n"
                    "\n"
                    "A rule set that fails to load prints its code and meaning on standard error and exits\n"
                    "with status 1. Bad arguments or input exit with status 2.\n";

// Counts the recorded events already printed, so each call to printEvents continues where the last
// one stopped and never prints an event twice.
size_t printed = 0;

// Prints each new event as down or up, the code in at least two hex digits, and " ext" for an
// extended key; for example, code 0x41 with PLATFORM_KEY_UP prints "up 0x41".
void printEvents()
{
    const auto& events = RecordingKeys_events();
    for (; printed < events.size(); ++printed) {
        const RecordedKeyEvent& e = events[printed];
        std::printf("%s 0x%02X%s\n", (e.flags & PLATFORM_KEY_UP) ? "up" : "down", e.code,
                    (e.flags & PLATFORM_KEY_EXTENDED) ? " ext" : "");
    }
}

// This is the engine's lock-change callback. Flushing pending key events first keeps the output in
// order, so a locks line comes right after the events recorded before that change.
void printLocks(int flags)
{
    printEvents();
    std::printf("locks 0x%02X\n", flags);
}

// Turns whitespace-separated hex pairs into bytes. It stops at the first bad word and prints its
// line number on standard error; main then exits with status 2.
bool parseInput(std::istream& in, std::vector<uint8_t>& bytes)
{
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            std::string digits = word;
            // A 0x or 0X prefix is dropped only when something follows it, so "0x41" becomes "41"
            // while "0x" stays as it is and fails at the x.
            if (digits.size() > 2 && (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0))
                digits = digits.substr(2);
            char* end = nullptr;
            const long value = std::strtol(digits.c_str(), &end, 16);
            // Each word must be one or two hex digits that strtol uses up completely: "7" gives
            // 0x07, "100" is too long, and "4g" stops at the g.
            if (digits.empty() || digits.size() > 2 || *end != 0 || value < 0) {
                std::fprintf(stderr, "korvanta-replay: line %d: '%s' is not a hexadecimal byte\n", lineNumber,
                             word.c_str());
                return false;
            }
            bytes.push_back(static_cast<uint8_t>(value));
        }
    }
    return true;
}

// The printable ASCII characters as a character table in a new file of the temporary folder,
// made with mkstemp: a name nobody can guess or plant a link at beforehand. Empty, with the
// reason on standard error, when it cannot be made.
std::string defaultCharacterTable()
{
    // The table holds 95 bytes, 0x20 through 0x7E, one per character with no separators.
    std::string printable;
    for (int c = 0x20; c < 0x7F; ++c)
        printable.push_back(static_cast<char>(c));
    std::error_code noFolder;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(noFolder);
    if (noFolder) {
        std::fprintf(stderr, "korvanta-replay: no temporary folder for the character table: %s\n",
                     noFolder.message().c_str());
        return "";
    }
    std::string path = (folder / "korvanta-replay-chars-XXXXXX").string();
    // mkstemp replaces the trailing XXXXXX in path in place and creates the file, which is why
    // path is passed as writable data.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        std::fprintf(stderr, "korvanta-replay: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return "";
    }
    const bool written = ::write(fd, printable.data(), printable.size()) == static_cast<ssize_t>(printable.size());
    // errno is saved before close can change it, so the message reports the write's error.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        std::fprintf(stderr, "korvanta-replay: cannot write %s: %s\n", path.c_str(), std::strerror(writeError));
        // A partly written table is removed so that no file is left behind.
        std::remove(path.c_str());
        return "";
    }
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    std::string chars;
    int numLock = 1;
    int delay = 0;
    std::vector<std::string> ruleFiles;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        // The three options that take a value are checked here, before argv[++i] is read, so a
        // trailing option never reads past the end of argv.
        if ((arg == "--chars" || arg == "--numlock" || arg == "--delay") && i + 1 >= argc) {
            std::fprintf(stderr, "korvanta-replay: %s needs a value\n%s", arg.c_str(), usage);
            return 2;
        }
        if (arg == "--chars")
            chars = argv[++i];
        else if (arg == "--numlock") {
            const std::string value = argv[++i];
            if (value != "on" && value != "off") {
                std::fprintf(stderr, "korvanta-replay: --numlock takes on or off\n");
                return 2;
            }
            numLock = value == "on";
        } else if (arg == "--delay")
            delay = std::atoi(argv[++i]);
        else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "korvanta-replay: unknown option %s\n%s", arg.c_str(), usage);
            return 2;
        } else
            ruleFiles.push_back(arg);
    }

    // All of standard input is parsed before the engine starts, so bad input exits with status 2
    // before any event is printed.
    std::vector<uint8_t> bytes;
    if (!parseInput(std::cin, bytes))
        return 2;
    ReplayPort_setInput(bytes);

    RecordingKeys_reset();
    RecordingKeys_setNumLock(numLock);
    // With no --chars, a temporary table is made; it is removed as soon as InitializeK2K returns,
    // whether loading succeeded or not, and before any byte is processed.
    const bool temporaryTable = chars.empty();
    if (temporaryTable) {
        chars = defaultCharacterTable();
        if (chars.empty())
            return 1;
    }
    SetCharacterTablePath(chars.c_str());

    std::vector<const char*> files;
    for (const auto& f : ruleFiles)
        files.push_back(f.c_str());
    // A null pointer ends the list of rule file names.
    files.push_back(nullptr);
    const int result = InitializeK2K(delay, "replay", 0x2B, files.data(), printLocks);
    if (temporaryTable)
        std::remove(chars.c_str());
    if (result != 0) {
        std::fprintf(stderr, "korvanta-replay: error %d: %s\n", result, ErrorCode_describe(result));
        return 1;
    }
    // The engine runs step by step until ProcessK2K returns non-zero; the replay port fails reads
    // once the input is used up.
    while (ProcessK2K() == 0) {
    }
    // TerminateK2K runs before the last printEvents so that the releases of held modifiers at the
    // end of the connection are printed too.
    TerminateK2K();
    printEvents();

    // The text is rebuilt from every recorded event, starting from a reset state, independently of
    // what has already been printed.
    TypedText typed;
    TypedText_reset(typed);
    // Only the code and whether the event is a release are passed on; the extended flag has no
    // part in the text.
    for (const RecordedKeyEvent& e : RecordingKeys_events())
        TypedText_keyEvent(typed, e.code, (e.flags & PLATFORM_KEY_UP) != 0);
    std::printf("text: %s\n", TypedText_text(typed).c_str());
    return 0;
}
