// korvanta-type: types what a Korvanta chord keyboard on a serial line means, through the
// Linux key output, until it is stopped or the line fails.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "input/KorvantaToKeyboard.h"
#include "platform/linux/KeyOutputLinux.h"

namespace {

// The usage text printed by --help; the exit statuses it lists are the ones main returns.
const char* const HELP = R"(Usage: korvanta-type [OPTION]... PORT RULEFILE...

Connects to the Korvanta on PORT (a serial device such as /dev/ttyUSB0, or the path that
korvanta-sim printed), loads the rule files in the order given and types every chord into
the focused application until it is stopped (SIGINT, SIGTERM) or the line fails. Held
modifier keys are let go when it ends.

Options:
  --output NAME   where the keys go: x11 (the X display in $DISPLAY), uinput (a virtual
                  keyboard on /dev/uinput), text (the text they would type, on standard
                  output, as it is typed) or auto (default: x11 when a display can be
                  reached, else uinput)
  --chars FILE    the character table (default VkKeyScanChars.txt in the working folder)
  --delay N       clock reads before each key event (default 0)
  --repeat 0xNN   the device's repeat parameter byte (default 0x2B)
  --help          show this text
Exit status: 0 when stopped, 1 when the connection fails or ends with an error (the code
and its meaning on standard error), 2 for bad arguments or no key output.
)";

// Set by the SIGINT and SIGTERM handler and tested only between ProcessK2K calls, so a call under
// way finishes first.
volatile std::sig_atomic_t stopRequested = 0;
void onStop(int) { stopRequested = 1; }

// Passed to InitializeK2K as its lock-state callback; prints the flags as two hex digits on
// standard error.
void reportLocks(int flags) { std::fprintf(stderr, "korvanta-type: locks 0x%02X\n", flags); }

} // namespace

int main(int argc, char** argv)
{
    std::string outputName = "auto", chars;
    int delay = 0;
    long repeat = 0x2B;
    std::vector<std::string> positional;
    // Arguments are read in order, so --help works only if no earlier argument has failed; options
    // and positional arguments may be mixed.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(HELP, stdout);
            return 0;
        }
        const bool takesValue = arg == "--output" || arg == "--chars" || arg == "--delay" || arg == "--repeat";
        if (takesValue && i + 1 >= argc) {
            std::fprintf(stderr, "korvanta-type: %s needs a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--output")
            outputName = argv[++i];
        else if (arg == "--chars")
            chars = argv[++i];
        else if (arg == "--delay")
            delay = std::atoi(argv[++i]);
        else if (arg == "--repeat") {
            char* end = nullptr;
            // Base 0 accepts 0x2B, 43 or octal 053 alike; any trailing text or a value outside
            // 0..255 is refused.
            repeat = std::strtol(argv[++i], &end, 0);
            if (*end || repeat < 0 || repeat > 0xFF) {
                std::fprintf(stderr, "korvanta-type: --repeat takes a byte\n");
                return 2;
            }
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "korvanta-type: unknown option %s\nTry 'korvanta-type --help'.\n", arg.c_str());
            return 2;
        } else
            positional.push_back(arg);
    }
    // The first positional argument is the port and the rest are rule files, in the order given.
    if (positional.size() < 2) {
        std::fprintf(stderr,
                     "korvanta-type: a port and at least one rule file are needed\nTry 'korvanta-type --help'.\n");
        return 2;
    }

    char error[512];
    // The key output is chosen before the connection is made, so a missing display or uinput ends
    // with status 2 before the port is touched.
    if (LinuxKeyOutput_choose(outputName.c_str(), error, sizeof error) == LINUX_KEY_OUTPUT_NONE) {
        std::fprintf(stderr, "korvanta-type: %s\n", error);
        return 2;
    }
    if (!chars.empty())
        SetCharacterTablePath(chars.c_str());

    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    // A null-terminated list of pointers into positional, which lives until main returns.
    std::vector<const char*> files;
    for (size_t i = 1; i < positional.size(); ++i)
        files.push_back(positional[i].c_str());
    files.push_back(nullptr);
    // The range check above lets the repeat value fit in a byte.
    int result = InitializeK2K(delay, positional[0].c_str(), static_cast<uint8_t>(repeat), files.data(), reportLocks);
    if (result != 0) {
        LinuxKeyOutput_close();
        std::fprintf(stderr, "korvanta-type: cannot connect: error %d: %s\n", result, ErrorCode_describe(result));
        return 1;
    }
    // The loop ends on the stop flag, with result still 0 and exit status 0, or on the first
    // nonzero result from ProcessK2K.
    while (!stopRequested && (result = ProcessK2K()) == 0) {
    }
    TerminateK2K();
    LinuxKeyOutput_close();
    if (result != 0) {
        std::fprintf(stderr, "korvanta-type: disconnected: error %d: %s\n", result, ErrorCode_describe(result));
        return 1;
    }
    return 0;
}
