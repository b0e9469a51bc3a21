// korvanta-tray: the Linux tray program. An icon in the desktop's tray shows whether the
// chord keyboard is connected and which of its locks are on; its menu connects and
// disconnects and opens the configuration window. It shares the settings file, the data
// folder and the one-copy-per-user lock with the headless korvanta.
#include <unistd.h>

#include <QApplication>
#include <QSystemTrayIcon>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tray.h"
#include "app/Configuration.h"
#include "app/KorvantaController.h"
#include "input/KorvantaToKeyboard.h"
#include "platform/linux/InstanceLock.h"
#include "platform/linux/KeyOutputLinux.h"
#include "platform/linux/ProgramFolder.h"
#include "platform/linux/SettingsFile.h"
#include "platform/linux/SettingsLinux.h"

namespace {

// Printed unchanged for --help or -h, before any lock is taken or the display is opened.
const char* const HELP = R"(Usage: korvanta-tray [OPTION]...

Shows the Korvanta chord keyboard in the desktop's tray and types its chords into the focused
application. The tray icon's menu connects and disconnects, opens the configuration window
and ends the program. One copy of korvanta or korvanta-tray runs per user; a second start
ends at once. State changes, lock changes and errors are also written on standard error.

Options:
  --settings FILE   the settings file (default $XDG_CONFIG_HOME/korvanta/korvanta.ini, else
                    ~/.config/korvanta/korvanta.ini; read from /etc/korvanta/korvanta.ini
                    while the user has none; `korvanta init` writes a first one)
  --output NAME     where keys go: x11, uinput, text or auto (default: x11 when a display
                    can be reached, else uinput)
  --help            show this text
Qt's own options (such as -platform) are taken too.
)";

} // namespace

int main(int argc, char** argv)
{
    std::string settingsFile;
    const char* output = "auto";
    // Arguments other than ours are skipped here, so Qt's options such as -platform reach
    // QApplication below; --settings and --output each consume the next argument.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(HELP, stdout);
            return 0;
        }
        const bool takesValue = std::strcmp(argv[i], "--settings") == 0 || std::strcmp(argv[i], "--output") == 0;
        // A value-taking option given last, such as `korvanta-tray --output`, ends with status 2
        // instead of reading past argv.
        if (takesValue && i + 1 >= argc) {
            std::fprintf(stderr, "korvanta-tray: %s needs a value\n", argv[i]);
            return 2;
        }
        if (std::strcmp(argv[i], "--settings") == 0)
            settingsFile = argv[++i];
        else if (std::strcmp(argv[i], "--output") == 0)
            output = argv[++i];
    }
    std::string lockProblem;
    // Taken before QApplication exists, so a second copy ends with status 1 without opening the
    // display.
    const int lock = TakeInstanceLock(&lockProblem);
    if (lock == INSTANCE_LOCK_HELD) {
        std::fprintf(stderr, "korvanta-tray: korvanta already runs for this user; this one ends\n");
        return 1;
    }
    if (lock == INSTANCE_LOCK_UNKNOWN)
        std::fprintf(stderr,
                     "korvanta-tray: cannot tell whether korvanta already runs for this user (%s); "
                     "this one runs anyway\n",
                     lockProblem.c_str());
    // Qt reads its own options; ours it leaves alone.
    QApplication app(argc, argv);
    QApplication::setApplicationName("korvanta-tray");
    // The tray icon is not a window, so without this, closing the configuration window or about
    // box would end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);

    char error[256] = "";
    // On failure the chooser explains itself in `error`; the empty start keeps the printed text
    // defined either way.
    if (LinuxKeyOutput_choose(output, error, sizeof error) == LINUX_KEY_OUTPUT_NONE) {
        std::fprintf(stderr, "korvanta-tray: no key output: %s\n", error);
        return 2;
    }
    // Also reached with `--settings ""`, which falls back to the user's default path.
    if (settingsFile.empty())
        settingsFile = SettingsFile_userPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    const std::string programFolder = ProgramFolder_findForThisProgram();
    // The files and program folder must be set before ReadConfiguration reads them.
    SettingsLinux_setFiles(settingsFile.c_str(), SETTINGS_FILE_SYSTEM_PATH);
    SettingsLinux_setProgramFolder(programFolder.c_str());
    // Joined without a separator, so the folder's path supplies its own trailing one.
    SetCharacterTablePath((programFolder + "VkKeyScanChars.txt").c_str());
    ReadConfiguration();

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fprintf(stderr, "korvanta-tray: no tray yet; the icon shows when one starts\n");
    // Tray_create makes the wake counter; a Tray_wake before it has nowhere to write, so the tray
    // comes before the controller starts.
    Tray* tray = Tray_create(true);
    const ControllerSetup setup{ChordInput{}, Tray_wake, nullptr};
    InitializeController(&setup);
    StartController();
    // Takes whatever the worker queued before the event loop began watching the counter.
    Tray_takeEvents(tray);
    Tray_update(tray);
    // Returns after Tray_exit has waited for the worker and called quit.
    const int result = QApplication::exec();

    Tray_delete(tray);
    // Lets go of any key a chord still holds down.
    LinuxKeyOutput_close();
    return result;
}
