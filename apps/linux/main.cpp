// korvanta: the Linux front end. Connects to the chord keyboard with the stored settings and
// types into the focused application; its sub-commands change the settings as the Windows
// program's configuration dialog does.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "core/FileList.h"
#include "device/Korvanta.h"
#include "app/KorvantaController.h"
#include "platform/linux/ProgramFolder.h"
#include "platform/linux/SettingsFile.h"
#include "app/SetupLists.h"
#include "input/KorvantaToKeyboard.h"
#include "platform/linux/InstanceLock.h"
#include "platform/linux/KeyOutputLinux.h"
#include "platform/linux/SettingsLinux.h"
#include "WakeUp.h"

namespace {

// Printed unchanged on standard output by `--help` or `-h`, which ends the program with 0 before
// any settings are read. Its options and commands must stay in step with the parsing in `main` and
// the verbs in `command`.
const char* const HELP = R"(Usage: korvanta [OPTION]... [COMMAND [ARGUMENT]...]

Without a command, connects to the Korvanta chord keyboard with the stored settings and types
its chords into the focused application until it is stopped. One copy runs per user.
  SIGINT, SIGTERM  disconnect and exit (held modifier keys are let go)
  SIGHUP           read the settings again and, when connected, reconnect with them
  SIGUSR1          connect when disconnected, disconnect when connected
State changes, lock changes and errors are reported on standard error.

Commands for the settings:
  init [PORT]            write a first settings file: the first language and symbols files
                         of the program folder, its "boosters" folder, no key delay, the
                         repeat byte 0x2B, PORT (default "USB <-> Serial")
  show                   the settings and what can be chosen
  ports                  the ports that can be chosen
  port NAME              choose the port whose name begins with NAME (letter case ignored),
                         or a device path such as /dev/ttyUSB0
  language NAME          choose the language file (without .kvf)
  symbols NAME           choose the symbols file (without .kvf)
  booster-folder DIR     the folder of the booster files (.bst)
  select NAME            make the booster NAME active, first in the load order
  unselect NAME          make the booster NAME inactive
  up NAME, down NAME     move an active file one place in the load order
  repeat DELAY SPEED     repeat delay 0 (short) to 3 (long), speed 0 (slow) to 31 (fast)

Options:
  --settings FILE   the settings file (default $XDG_CONFIG_HOME/korvanta/korvanta.ini, else
                    ~/.config/korvanta/korvanta.ini; read from /etc/korvanta/korvanta.ini
                    while the user has none)
  --output NAME     where keys go: x11, uinput, text (the typed text on standard output) or
                    auto (default: x11 when a display can be reached, else uinput)
  --help            show this text
The program folder (rule files, character table) is found from this program's location.
)";

// `text` replaces the first "%s" of `format`.
void say(const std::string& format, const std::string& text = "")
{
    std::string line = format;
    // Only the first `%s` of the format is replaced, and `text` is inserted without being scanned
    // again. For example, `say("locks: %s", "CAPS")` prints `korvanta: locks: CAPS`. With the
    // default empty text, the marker simply disappears.
    if (const size_t at = line.find("%s"); at != std::string::npos)
        line.replace(at, 2, text);
    // Every message goes to standard error with the program's name in front, which leaves standard
    // output to the `text` key output and to the listings of `show` and `ports`.
    std::fprintf(stderr, "korvanta: %s\n", line.c_str());
}

void report(const KorvantaEvent& event)
{
    // Only lock changes, errors and missing settings are reported; every other event type is
    // dropped. State changes are shown instead by `run`'s loop, which compares `GetKorvantaState`
    // with the state it last printed.
    switch (event.type) {
    case KORVANTA_EVENT_LOCK_CHANGED: say("locks: %s", GetLockText(event.lockFlags)); break;
    case KORVANTA_EVENT_ERROR:
    // Both kinds print as "title: text". The whole string is the replacement text, so a `%s`
    // inside the title or text is printed as it is.
    case KORVANTA_EVENT_SETTINGS_MISSING: say("%s", event.title + ": " + event.text); break;
    default: break;
    }
}

// Runs the typing session. It takes the per-user lock, picks the key output, reads the settings,
// opens the wake-up descriptors and starts the controller, then sleeps in `WakeUp_wait` until
// SIGINT or SIGTERM. It returns 2 when no key output or wake-up can be made. It returns 1 when
// another copy holds the lock or the controller did not end, and 0 otherwise.
int run(const char* output)
{
    std::string lockProblem;
    const int lock = TakeInstanceLock(&lockProblem);
    if (lock == INSTANCE_LOCK_HELD) {
        say("another korvanta is already running for this user; this one ends");
        return 1;
    }
    // An undetermined lock does not stop the program. The warning carries the reason that
    // `TakeInstanceLock` wrote into `lockProblem`.
    if (lock == INSTANCE_LOCK_UNKNOWN)
        say("cannot tell whether another korvanta runs for this user (%s); this one runs anyway", lockProblem);
    // On failure, `LinuxKeyOutput_choose` puts its reason into this buffer and is given the
    // buffer's size.
    char error[256] = "";
    if (LinuxKeyOutput_choose(output, error, sizeof error) == LINUX_KEY_OUTPUT_NONE) {
        say("no key output: %s", error);
        return 2;
    }
    say("keys go to the %s output", LinuxKeyOutput_name(LinuxKeyOutput_current()));
    // The result is not checked here, unlike after SIGHUP. The controller is started either way.
    ReadConfiguration();

    // Signals are read in the main loop; blocked before the worker thread exists, so that
    // none reaches it.
    WakeUp wake;
    // This must come before `StartController`: threads inherit the blocked set, so the worker
    // never receives these four signals. On failure, the key output already chosen is closed
    // before returning.
    if (!WakeUp_open(wake, {SIGINT, SIGTERM, SIGHUP, SIGUSR1})) {
        say("cannot wait for signals: %s", std::strerror(errno));
        LinuxKeyOutput_close();
        return 2;
    }
    // Value-initialised so that unset fields are zero. The controller's wake hook writes to
    // `wake`'s eventfd, which ends `WakeUp_wait`. `wake` outlives the controller because
    // `ExitController` runs before `WakeUp_close`.
    ControllerSetup setup{};
    setup.wake = WakeUp_controllerEvent;
    setup.wakeContext = &wake;
    InitializeController(&setup);
    StartController();
    // Once a connection has failed, the controller does not connect on its own. The hint gives
    // this process's pid so that the user can send SIGUSR1 with kill.
    if (GetKorvantaState() == KORVANTA_DISCONNECTED && GetConnectionsFailed() > 0)
        say("%s", "the last connection attempt failed, so it does not connect by itself: "
                  "send SIGUSR1 (kill -USR1 " +
                      std::to_string(getpid()) + ") to connect");
    // -1 means "nothing printed yet", so the first pass prints the state.
    int shownState = -1;
    // The state is compared and printed before `stop` is tested, so a change made while handling
    // the last signals is still reported before the loop ends.
    for (bool stop = false;;) {
        const int state = GetKorvantaState();
        if (state != shownState) {
            shownState = state;
            // While connecting, the port is added, as in "<state text> to /dev/ttyUSB0".
            say("%s", std::string(GetStateText(state)) +
                          (state == KORVANTA_CONNECTING ? std::string(" to ") + GetActivePort() : std::string()));
        }
        if (stop)
            break;
        // Only the controller's events and the signals wake this thread; idle, it sleeps.
        const WakeReasons reasons = WakeUp_wait(wake);
        KorvantaEvent event;
        // One read of the eventfd covers any number of wake-ups, so events are taken with a zero
        // wait until none is left.
        if (reasons.events)
            while (TakeKorvantaEvent(&event, 0))
                report(event);
        // Signals are handled in the order received. SIGINT and SIGTERM only set `stop`, so any
        // later signals from the same wait still run before the loop checks `stop`.
        for (int signal : reasons.signals) {
            if (signal == SIGHUP) {
                say("reading the settings again");
                // A failed read is reported with the missing-setting text, but the reconnect still
                // follows.
                if (!ReadConfiguration())
                    say("%s", GetMissingSettingText());
                reconnectKorvanta();
            } else if (signal == SIGUSR1) {
                ToggleConnection();
            } else {
                // Only SIGINT and SIGTERM reach this branch, since they are the two other signals
                // `WakeUp_open` was given.
                stop = true;
            }
        }
    }
    say("exiting");
    // The worker lets go of every key and closes the port before the key output is closed:
    // nothing it still uses is closed under it.
    const int ended = ExitController(EXIT_WAIT_UNTIL_ENDED);
    LinuxKeyOutput_close();
    WakeUp_close(wake);
    // The exit status is 0 only when `ExitController` reports that the controller ended.
    return ended ? 0 : 1;
}

// The index of the first item whose name begins with `name`, letter case ignored; -1.
int findItem(const FileList* list, const std::vector<int>& items, const std::string& name, bool exact)
{
    // The returned index is a position in `items`, not in `list`. With `exact` false, only
    // `name`'s length is compared, so "usb" matches "USB <-> Serial", while an empty name would
    // match the first item, which is why `command` never passes one. With `exact` true, the
    // lengths must be equal, and the compare runs through the terminating NUL.
    for (size_t i = 0; i < items.size(); ++i) {
        const char* entry = FileList_getName(list, items[i]);
        const size_t n = exact ? std::strlen(entry) + 1 : name.size();
        if ((!exact || std::strlen(entry) == name.size()) && strncasecmp(entry, name.c_str(), n) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// A whole-name, case-ignoring match over the active files in load order. It returns a position in
// `selectedItems`, which is what `SetupLists_markSelected` takes, or -1.
int activeIndex(const SetupLists* setup, const std::string& name)
{
    for (size_t i = 0; i < setup->selectedItems.size(); ++i)
        if (strcasecmp(FileList_getName(setup->selectedList, setup->selectedItems[i]), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

// The position `chosen` gets a `*` in front; -1 marks no line.
void printList(const char* title, const FileList* list, const std::vector<int>& items, int chosen)
{
    std::printf("%s:\n", title);
    for (size_t i = 0; i < items.size(); ++i)
        std::printf("  %s %s\n", static_cast<int>(i) == chosen ? "*" : " ", FileList_getName(list, items[i]));
}

void show(SetupLists* setup)
{
    std::printf("settings from the program folder %s\n", GetProgramFolder());
    std::printf("port: %s\n", GetActivePort());
    // The byte in brackets is derived from the two slider values by `RepeatByte_fromSliders`, so
    // it shows what the sliders amount to.
    std::printf("repeat: delay %d, speed %d (byte 0x%02X)\n", setup->repeatDelay, setup->repeatSpeed,
                RepeatByte_fromSliders(setup->repeatDelay, setup->repeatSpeed));
    std::printf("key event delay: %d\n", GetKeyboardEventDelay());
    std::printf("failed connections: %d\n", GetConnectionsFailed());
    std::printf("booster folder: %s\n", setup->boosterFolder.c_str());
    std::printf("active files, in load order:\n");
    // Each active file is printed in load order with the type character that `FileList` keeps for
    // it, before its name.
    for (int index : setup->selectedItems)
        std::printf("  %c %s\n", FileList_getType(setup->selectedList, index),
                    FileList_getName(setup->selectedList, index));
    printList("languages", setup->languageList, setup->languageItems, setup->languageItem);
    printList("symbols", setup->symbolsList, setup->symbolsItems, setup->symbolsItem);
    printList("boosters not active", setup->boosterList, setup->selectableItems, -1);
    printList("ports", setup->portList, setup->portItems, setup->portItem);
}

// Writes a first settings file. In the active list, each file is a type letter followed by its
// name, joined by ';'. For example, "lA;sB" when the language folder's first file is A and the
// symbols folder's first is B. An empty folder simply leaves its part out.
int initialize(const std::string& settingsFile, const std::string& programFolder, const char* port)
{
    FileList* languages = FileList_create();
    FileList* symbols = FileList_create();
    AddFiles(languages, (programFolder + "language").c_str(), ".kvf", 'l');
    AddFiles(symbols, (programFolder + "symbols").c_str(), ".kvf", 's');
    std::string active;
    if (FileList_getCount(languages) > 0)
        active += std::string("l") + FileList_getName(languages, 0);
    if (FileList_getCount(symbols) > 0)
        active += std::string(active.empty() ? "" : ";") + "s" + FileList_getName(symbols, 0);
    FileList_delete(languages);
    FileList_delete(symbols);
    const std::string boosters = programFolder + "boosters";
    // The 43 stored as the repeat rate is the byte 0x2B given in the help text.
    const SettingsValue values[] = {
        {SETTING_KEYBOARD_EVENT_DELAY, "0"}, {SETTING_CONNECTIONS_FAILED, "0"},
        {SETTING_REPEAT_RATE_DELAY, "43"},   {SETTING_BOOSTER_FOLDER, boosters.c_str()},
        {SETTING_ACTIVE_PORT, port},         {SETTING_ACTIVE_FILES, active.c_str()},
    };
    // The count must match the six entries of `values`. On failure the settings file name is
    // reported and 1 is returned.
    if (!SettingsFile_writeInitial(settingsFile.c_str(), values, 6)) {
        say("cannot write %s (it may exist already)", settingsFile);
        return 1;
    }
    say("wrote %s", settingsFile);
    return 0;
}

// Runs one settings sub-command on a `SetupLists` record opened from the stored settings, then
// applies the record and frees it. It returns 0 on success, and 1 when settings are missing, an
// argument is wrong or the write fails.
int command(const std::vector<std::string>& args)
{
    const std::string& verb = args[0];
    const std::string arg = args.size() > 1 ? args[1] : "";
    ReadConfiguration();
    // Every command except init needs complete stored settings. Only the presence of a missing
    // setting is tested; the message comes from `GetMissingSettingText`.
    if (const char* missing = GetMissingSetting()) {
        say("%s", GetMissingSettingText() + " (run `korvanta init` to write a first settings file)");
        (void)missing;
        return 1;
    }
    SetupLists* setup = SetupLists_create();
    SetupLists_open(setup);
    int result = 0;
    // Holds a /dev path that was accepted although the port list lacks it. It is stored with
    // `SetActivePort` once `SetupLists_apply` has succeeded.
    std::string pathPort;
    // A failure prints its reason and sets `result` to 1, which later skips applying the record
    // and the success message.
    auto fail = [&](const std::string& why) {
        say("%s", why);
        result = 1;
    };
    if (verb == "show")
        show(setup);
    else if (verb == "ports")
        printList("ports", setup->portList, setup->portItems, setup->portItem);
    else if (verb == "port" && !arg.empty()) {
        const int item = findItem(setup->portList, setup->portItems, arg, false);
        if (item >= 0)
            SetupLists_choosePort(setup, item);
        else if (arg.rfind("/dev/", 0) == 0 && access(arg.c_str(), F_OK) == 0) {
            SetupLists_choosePort(setup, -1); // a device the list does not show, by its path
            pathPort = arg;
        } else
            fail("no port begins with " + arg);
    } else if (verb == "language" && !arg.empty()) {
        const int item = findItem(setup->languageList, setup->languageItems, arg, true);
        // Language and symbols names must match whole, so "en" does not choose a longer name
        // beginning with it.
        item >= 0 ? SetupLists_chooseLanguage(setup, item) : fail("no language file " + arg);
    } else if (verb == "symbols" && !arg.empty()) {
        const int item = findItem(setup->symbolsList, setup->symbolsItems, arg, true);
        item >= 0 ? SetupLists_chooseSymbols(setup, item) : fail("no symbols file " + arg);
    } else if (verb == "booster-folder" && !arg.empty()) {
        SetupLists_setBoosterFolder(setup, arg.c_str());
        // The boosters are read again at once, so the lists applied below belong to the new
        // folder.
        SetupLists_refreshBoosters(setup);
    } else if (verb == "select" && !arg.empty()) {
        // Only boosters not yet active are searched, so naming an active booster is reported as
        // not found.
        const int item = findItem(setup->boosterList, setup->selectableItems, arg, true);
        if (item < 0)
            fail("no booster " + arg + " that is not active already");
        else {
            // `SetupLists_select` works on the marked item, so the item is marked first. Unselect,
            // up and down likewise mark with `SetupLists_markSelected`.
            SetupLists_markSelectable(setup, item);
            if (!SetupLists_select(setup))
                fail(setup->selectRefusal.empty() ? "cannot select " + arg : setup->selectRefusal);
        }
    } else if ((verb == "unselect" || verb == "up" || verb == "down") && !arg.empty()) {
        const int item = activeIndex(setup, arg);
        if (item < 0)
            fail(arg + " is not an active file");
        else {
            SetupLists_markSelected(setup, item);
            // A false result means the record refused the move, for example moving the first file
            // up, and becomes a failure below.
            const int done = verb == "unselect" ? SetupLists_unselect(setup)
                             : verb == "up"     ? SetupLists_moveUp(setup)
                                                : SetupLists_moveDown(setup);
            if (!done)
                fail("cannot " + verb + " " + arg);
        }
    } else if (verb == "repeat" && args.size() == 3) {
        // `atoi` turns text that is not a number into 0. The two values go to
        // `SetupLists_setRepeat` as they are.
        SetupLists_setRepeat(setup, std::atoi(args[1].c_str()), std::atoi(args[2].c_str()));
    } else {
        fail("unknown command or missing argument: " + verb + " (see --help)");
    }
    // Every verb except show and ports counts as a change, including an unknown verb. After an
    // unknown verb, `result` is already 1, so nothing is written.
    const bool changes = verb != "show" && verb != "ports";
    // `||` short-circuits, so a path port is written only after `SetupLists_apply` has succeeded,
    // and a failure of either step reports the same message.
    if (result == 0 && changes && (!SetupLists_apply(setup) || (!pathPort.empty() && !SetActivePort(pathPort.c_str()))))
        fail("the settings could not all be written");
    SetupLists_delete(setup);
    // The success message is printed only when nothing failed, and after the record has been
    // freed.
    if (result == 0 && changes)
        say("saved; a running korvanta takes the new settings after SIGHUP or its next connection");
    return result;
}

} // namespace

// Options may appear anywhere among the arguments. `--settings` and `--output` consume the next
// argument, `--help` or `-h` prints the help and exits with 0, and any other word starting with
// `--` exits with 2. Everything else is collected, in order, as the command and its arguments.
int main(int argc, char** argv)
{
    std::string settingsFile;
    const char* output = "auto";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(HELP, stdout);
            return 0;
        }
        // Tested before the value is taken, so a trailing `--output` is an error rather than a
        // read past the end of `argv`.
        if ((arg == "--settings" || arg == "--output") && i + 1 >= argc) {
            say("%s needs a value", arg);
            return 2;
        }
        if (arg == "--settings")
            settingsFile = argv[++i];
        else if (arg == "--output")
            output = argv[++i];
        else if (arg.rfind("--", 0) == 0) {
            say("unknown option %s (see --help)", arg);
            return 2;
        } else
            args.push_back(arg);
    }
    // `std::getenv` returns null for an unset variable, so `SettingsFile_userPath` may get null
    // for either path.
    if (settingsFile.empty())
        settingsFile = SettingsFile_userPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    const std::string programFolder = ProgramFolder_findForThisProgram();
    // These paths must be set before any `ReadConfiguration`, in `run` or `command`. The system
    // path is given alongside the user file.
    SettingsLinux_setFiles(settingsFile.c_str(), SETTINGS_FILE_SYSTEM_PATH);
    SettingsLinux_setProgramFolder(programFolder.c_str());
    SetCharacterTablePath((programFolder + "VkKeyScanChars.txt").c_str());

    if (args.empty())
        return run(output);
    // init is handled before `command`, so it does not require complete settings. Without an
    // argument, the port is `KORVANTA_USB_PORT`.
    if (args[0] == "init")
        return initialize(settingsFile, programFolder, args.size() > 1 ? args[1].c_str() : KORVANTA_USB_PORT);
    return command(args);
}
