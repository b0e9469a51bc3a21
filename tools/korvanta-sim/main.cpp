// korvanta-sim: a stand-in for the Korvanta chord keyboard on a pseudo-terminal or a tty.
// It answers the host's commands as the device does and then plays a chord script.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "Script.h"

namespace {

// The usage text printed by --help; its command list is what answer() implements, and its exit
// statuses are the values that main and run return.
const char* const HELP = R"(Usage: korvanta-sim [OPTION]... [SCRIPT]

Acts as a Korvanta chord keyboard on a new pseudo-terminal, whose path it prints as the first
line on standard output (or on the tty given with --tty). The host opens that path as its
port at 9600 baud. The device answers the host's commands:
  0xEE echo            -> 0xEE
  0xF2 identify        -> 0xFA 0xAB 0x83
  0xF1 version         -> 0xFA, the version text, CR LF
  0xFF reset           -> 0xFA, then the self-test byte 0xAA
  0xF3 repeat, byte    -> 0xFA after each of the two bytes; the byte sets the repeat of a held
                          chord: bits 5-6 the delay (250, 500, 750, 1000 ms), bits 0-4 the rate
                          (0: 30 a second ... 31: 2 a second); 0x2B until set and after a reset
  0xED indicators, byte-> 0xFA after each of the two bytes
Other bytes are ignored. Once the host has set the repeat byte (the end of its connection
check) the device plays SCRIPT (a file, "-" for standard input), from the top again at every
later repeat byte. Without SCRIPT it only answers. It runs until it is stopped (Ctrl-C).

Script, one step a line, '#' starts a comment:
  L1 M1              a chord: the presses of its keys in this order, their releases
                     (key code | 0x80) in the same order, then the chord end 0xFF
  L1+M1              the same chord
  hold 1200 L1 M1    the chord held for 1200 ms: the presses, a repeat byte 0xEF after the
                     repeat delay and then one each repeat period while it is held, then
                     the releases and 0xFF
  pause 300          nothing for 300 ms
  press Shift L1     press bytes only
  release L1         release bytes only
  end                the chord end byte 0xFF alone
  bytes 22 08 88 FF  any bytes, in hexadecimal
Keys (letter case is ignored; the number is the key's bit in its group plus one):
  left      L1 .. L12
  middle    M1 .. M10
  right     R1 .. R11
  function  F1 .. F15
  special   NoSpace, Shift, LeftAccent, RightAccent

Options:
  --tty PATH           use this tty (a serial port, one end of a pair) instead of a new
                       pseudo-terminal
  --paced              send no faster than the line does: 1.04 ms a byte at 9600 baud
  --instant            pauses and holds take no time (a hold still sends the repeat bytes
                       its time would give)
  --play-now           play the script at once, without waiting for the host
  --version-text TEXT  the version text (default "Korvanta KR7302|HW:1 FW:1 simulator")
  --silent             never answer a command
  --garbage            answer every command byte with 64 bytes that are no reply
  --drop-after N       close the line and end after sending N bytes
  --reset-timeouts N   send the self-test byte only after the host's reads have timed out
                       N times (N x 2 s + 1 s after the reset's acknowledge)
  --verbose            log every byte on standard error
  --help               show this text
Exit status: 0 when stopped or after --drop-after, 2 for a bad option or script, 1 when the
line cannot be opened or goes away.
)";

using Clock = std::chrono::steady_clock;

// Read through the bit layout given in Script.h, 0x2B has bits 5-6 equal to 01, a 500 ms delay
// before the first repeat, and bits 0-4 equal to 11 for the rate.
const uint8_t REPEAT_DEFAULT = 0x2B;
const auto BYTE_ON_LINE = std::chrono::nanoseconds(1041667); // 10 bits at 9600 baud

// Settings from the command line, filled in by main before run and only read after that. dropAfter
// -1 never matches the count of sent bytes, which starts at 1, and resetTimeouts 0 sends the
// self-test byte at once.
struct Options {
    std::string tty;
    std::string script;
    bool paced = false, instant = false, playNow = false, silent = false, garbage = false, verbose = false;
    std::string version = "Korvanta KR7302|HW:1 FW:1 simulator";
    long dropAfter = -1;
    int resetTimeouts = 0;
};

// Set by the SIGINT and SIGTERM handler and tested at the top of each turn of run's loop; the
// signal also interrupts poll, so the loop sees the flag without waiting out its timeout.
volatile std::sig_atomic_t stopRequested = 0;
void onStopSignal(int) { stopRequested = 1; }

// All of the simulator's state, one instance made in main. Outgoing bytes wait in two queues that
// each carry a due time, replies to commands and bytes from the script, and sendDue writes from
// whichever front is due first.
struct Device {
    Options options;
    int line = -1;  // what we read and write: the pty master or the given tty
    // Because this end stays open, a read on the master does not report the line gone while no
    // host has the port open.
    int slave = -1; // our own hold on the pty's other end, so it stays usable between opens
    // Filled by Script_parse in main; left empty without a SCRIPT, so startScript leaves playing
    // false and the device only answers.
    std::vector<ScriptStep> steps;

    uint8_t repeatParam = REPEAT_DEFAULT;
    // 0 means none; only 0xF3 and 0xED set it, and the next byte is then taken as their parameter
    // whatever its value, even one that is a command code.
    int expectParameter = 0; // the command whose parameter byte comes next
    // Only the front is ever checked, so a reply queued behind a delayed self-test byte waits
    // until that byte is sent.
    std::deque<std::pair<Clock::time_point, uint8_t>> replies;

    // True from startScript until playScript finds no step left.
    bool playing = false;
    size_t nextStep = 0;
    // When the next step begins; each step's duration moves it on, so a pause or a hold pushes all
    // later steps back.
    Clock::time_point stepStart;
    // The bytes of the step being played, each with the time it is due.
    std::deque<std::pair<Clock::time_point, uint8_t>> scriptBytes;

    // The earliest time --paced lets the next byte be written; starting at the clock's epoch, the
    // first byte is never held back.
    Clock::time_point nextSendAllowed;
    long sent = 0;
    // Xorshift state for garbageByte; it must not be zero, since shifts and xors of zero stay
    // zero.
    uint32_t garbageState = 0x1234567;
};

void logByte(const Device& d, const char* direction, uint8_t b)
{
    if (d.options.verbose)
        std::fprintf(stderr, "korvanta-sim: %s %02X\n", direction, b);
}

// Every byte of one call gets the same due time; the default is evaluated at each call, so it is
// the moment the command is answered.
void reply(Device& d, std::initializer_list<uint8_t> bytes, Clock::time_point at = Clock::now())
{
    for (uint8_t b : bytes)
        d.replies.push_back({at, b});
}

// One xorshift32 step (shifts 13, 17, 5) per try, keeping its low byte and drawing again while
// that byte is one the device's real replies use: 0xFA, 0xAB, 0x83, 0xAA, 0xEE or line feed.
uint8_t garbageByte(Device& d)
{
    for (;;) {
        d.garbageState ^= d.garbageState << 13;
        d.garbageState ^= d.garbageState >> 17;
        d.garbageState ^= d.garbageState << 5;
        const uint8_t b = static_cast<uint8_t>(d.garbageState);
        if (b != 0x0A && b != 0x83 && b != 0xAA && b != 0xAB && b != 0xEE && b != 0xFA)
            return b;
    }
}

// Starts from the first step at the current time and drops any bytes of a step still being sent,
// so each new repeat byte plays the script from the top rather than after the old run.
void startScript(Device& d)
{
    d.playing = !d.steps.empty();
    d.nextStep = 0;
    d.stepStart = Clock::now();
    d.scriptBytes.clear();
}

// The checks go in this order: --silent ignores everything, and --garbage answers even parameter
// bytes with 64 garbage bytes and changes no state, so in that mode the script starts only with
// --play-now.
void answer(Device& d, uint8_t b)
{
    logByte(d, "got", b);
    if (d.options.silent)
        return;
    if (d.options.garbage) {
        for (int i = 0; i < 64; ++i)
            reply(d, {garbageByte(d)});
        return;
    }
    // A parameter byte is acknowledged in any case; the 0xF3 repeat byte is kept and restarts the
    // script, and the 0xED indicator byte is dropped after its acknowledge.
    if (d.expectParameter) {
        const int command = d.expectParameter;
        d.expectParameter = 0;
        reply(d, {0xFA});
        if (command == 0xF3) {
            d.repeatParam = b;
            startScript(d);
        }
        return;
    }
    switch (b) {
    case 0xEE: reply(d, {0xEE}); break;
    case 0xF2: reply(d, {0xFA, 0xAB, 0x83}); break;
    case 0xF1:
        reply(d, {0xFA});
        for (char c : d.options.version)
            reply(d, {static_cast<uint8_t>(c)});
        reply(d, {0x0D, 0x0A});
        break;
    // The acknowledge is due now and the self-test byte later: with --reset-timeouts 2 it comes 2
    // x 2000 + 1000 = 5000 ms after the command. Only the repeat byte is reset; the script keeps
    // its place.
    case 0xFF:
        d.repeatParam = REPEAT_DEFAULT;
        reply(d, {0xFA});
        reply(d, {0xAA},
              Clock::now() +
                  std::chrono::milliseconds(d.options.resetTimeouts > 0 ? d.options.resetTimeouts * 2000 + 1000 : 0));
        break;
    // Both are acknowledged at once and remembered, so the next byte from the host is read as
    // their parameter.
    case 0xF3:
    case 0xED:
        d.expectParameter = b;
        reply(d, {0xFA});
        break;
    default: break;
    }
}

// Moves the script on: the bytes of every step whose time has come join the queue.
void playScript(Device& d, Clock::time_point now)
{
    // A new step is expanded only once every byte of the previous step has been sent and its start
    // time has come, so steps never overlap. A pause yields no bytes, so the loop goes straight on
    // to the step after it in the same call.
    while (d.playing && d.scriptBytes.empty() && now >= d.stepStart) {
        // The last step is done: playing stays false until a later repeat byte calls startScript
        // again.
        if (d.nextStep >= d.steps.size()) {
            d.playing = false;
            break;
        }
        long long duration = 0;
        for (const TimedByte& t : Script_play(d.steps[d.nextStep++], d.repeatParam, &duration)) {
            // A hold whose steps start at t gets bytes at t plus their offsets, and the next step
            // starts at t + 1200 ms for "hold 1200". With --instant every byte is due at t and
            // stepStart stays put, so the whole script is queued as fast as it is sent.
            const auto at = d.options.instant ? d.stepStart : d.stepStart + std::chrono::microseconds(t.atMicros);
            d.scriptBytes.push_back({at, t.byte});
        }
        if (!d.options.instant)
            d.stepStart += std::chrono::microseconds(duration);
    }
}

// The queue whose first byte is due first, or null.
std::deque<std::pair<Clock::time_point, uint8_t>>* nextQueue(Device& d)
{
    // On equal times the reply goes first, because the script queue is chosen only when its front
    // is strictly earlier.
    auto* best = &d.replies;
    if (d.replies.empty() || (!d.scriptBytes.empty() && d.scriptBytes.front().first < d.replies.front().first))
        best = &d.scriptBytes;
    return best->empty() ? nullptr : best;
}

// Resets both descriptors to -1, so a second call closes nothing.
void closeLine(Device& d)
{
    if (d.line >= 0)
        close(d.line);
    if (d.slave >= 0)
        close(d.slave);
    d.line = d.slave = -1;
}

// Raw mode: no echo, no line editing and 8-bit bytes, with CLOCAL so that modem control lines are
// ignored; a pseudo-terminal does not slow writes to the speed set here, which is why --paced does
// its own timing.
bool setRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// The path goes to standard output and is flushed at once, so a process reading our output learns
// which port to open before any command is sent. For a new pseudo-terminal, raw mode is set on the
// slave end, where its line settings apply.
bool openLine(Device& d)
{
    if (!d.options.tty.empty()) {
        d.line = open(d.options.tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (d.line < 0 || !setRaw(d.line)) {
            std::fprintf(stderr, "korvanta-sim: cannot open %s: %s\n", d.options.tty.c_str(), std::strerror(errno));
            return false;
        }
        std::printf("%s\n", d.options.tty.c_str());
    } else {
        d.line = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // The slave can be opened only after grantpt and unlockpt have both succeeded; ptsname is
        // asked only then.
        const char* name = d.line >= 0 && grantpt(d.line) == 0 && unlockpt(d.line) == 0 ? ptsname(d.line) : nullptr;
        if (name)
            d.slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (!name || d.slave < 0 || !setRaw(d.slave)) {
            std::fprintf(stderr, "korvanta-sim: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
            return false;
        }
        std::printf("%s\n", name);
    }
    std::fflush(stdout);
    return true;
}

// Sends what is due; false once the line is dropped.
bool sendDue(Device& d, Clock::time_point now)
{
    // Bytes go out in due-time order across both queues, for as long as the earliest one is due by
    // now.
    for (auto* queue = nextQueue(d); queue && queue->front().first <= now; queue = nextQueue(d)) {
        // Waits for the pacing time; run's wake-up time allows for it.
        if (d.options.paced && now < d.nextSendAllowed)
            return true;
        const uint8_t b = queue->front().second;
        const ssize_t written = write(d.line, &b, 1);
        // The line is non-blocking, so a full buffer gives -1 with EAGAIN; the byte stays at the
        // front and run polls for writability.
        if (written != 1)
            return true; // the host is not reading; try again later
        queue->pop_front();
        logByte(d, "sent", b);
        // Back to back at the line's speed; after a late wake-up at most one byte early.
        d.nextSendAllowed = std::max(d.nextSendAllowed, now - BYTE_ON_LINE) + BYTE_ON_LINE;
        // With --drop-after 3, both ends close after the third byte and run returns 0.
        if (++d.sent == d.options.dropAfter) {
            if (d.options.verbose)
                std::fprintf(stderr, "korvanta-sim: dropping the line after %ld bytes\n", d.sent);
            closeLine(d);
            return false;
        }
    }
    return true;
}

// Each turn expands due script steps, sends what is due, sleeps in poll until input, a due byte or
// the next step, then reads and answers whatever came. It returns 1 when the line cannot be opened
// or goes away, and 0 when stopped or dropped.
int run(Device& d)
{
    if (!openLine(d))
        return 1;
    if (d.options.playNow)
        startScript(d);
    while (!stopRequested) {
        Clock::time_point now = Clock::now();
        playScript(d, now);
        if (!sendDue(d, now))
            return 0;

        // Sleep until a byte comes, a byte is due, or the next step begins.
        Clock::time_point wake = now + std::chrono::seconds(1);
        bool waitingToWrite = false;
        if (auto* queue = nextQueue(d)) {
            // With --paced, the later of the byte's own time and the pacing time.
            Clock::time_point due =
                std::max(queue->front().first, d.options.paced ? d.nextSendAllowed : queue->front().first);
            // A byte already due that is still queued after sendDue means its write was refused,
            // so poll also watches for writability and wakes within 10 ms at most.
            waitingToWrite = due <= now;
            wake = std::min(wake, due);
        } else if (d.playing) {
            // Nothing is queued but the script has steps left: wake when the next one begins.
            wake = std::min(wake, d.stepStart);
        }
        pollfd ready{d.line, static_cast<short>(POLLIN | (waitingToWrite ? POLLOUT : 0)), 0};
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(wake - now).count();
        // Rounds up to whole milliseconds so the loop does not wake just before the due time and
        // spin: 1500 µs gives 2 ms, and a past time gives 0.
        int timeout = waitingToWrite ? 10 : static_cast<int>((std::max<long long>(micros, 0) + 999) / 1000);
        // An interrupted poll is expected when a signal arrives; the loop condition then sees the
        // stop flag.
        if (poll(&ready, 1, timeout) < 0 && errno != EINTR)
            break;
        uint8_t in[64];
        // The descriptor is non-blocking, so the read runs every turn and gives EAGAIN when
        // nothing came.
        const ssize_t count = read(d.line, in, sizeof in);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            std::fprintf(stderr, "korvanta-sim: the line is gone\n");
            closeLine(d);
            return 1;
        }
        for (ssize_t i = 0; i < count; ++i)
            answer(d, in[i]);
    }
    closeLine(d);
    return 0;
}

// "-" reads all of standard input; false only when the file cannot be opened.
bool readScript(const std::string& path, std::string* text)
{
    if (path == "-") {
        text->assign(std::istreambuf_iterator<char>(std::cin.rdbuf()), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Accepts only a whole base-10 number that fits in a long and is not negative: "", "12x" and "-1"
// are all rejected.
bool parseCount(const char* text, long* value)
{
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && *value >= 0;
}

} // namespace

// The options and the script are checked before the line is opened, so a bad argument ends with
// status 2 and no port path printed.
int main(int argc, char** argv)
{
    // The values start at 1, well away from the '?' that getopt_long returns for an unknown
    // option, which falls to the default case.
    enum { TTY = 1, PACED, INSTANT, PLAY_NOW, VERSION, SILENT, GARBAGE, DROP, RESET, VERBOSE, HELP_OPTION };
    static const option longOptions[] = {
        {"tty", required_argument, nullptr, TTY},
        {"paced", no_argument, nullptr, PACED},
        {"instant", no_argument, nullptr, INSTANT},
        {"play-now", no_argument, nullptr, PLAY_NOW},
        {"version-text", required_argument, nullptr, VERSION},
        {"silent", no_argument, nullptr, SILENT},
        {"garbage", no_argument, nullptr, GARBAGE},
        {"drop-after", required_argument, nullptr, DROP},
        {"reset-timeouts", required_argument, nullptr, RESET},
        {"verbose", no_argument, nullptr, VERBOSE},
        {"help", no_argument, nullptr, HELP_OPTION},
        {nullptr, 0, nullptr, 0},
    };
    Device d;
    long count = 0;
    // An empty short-option string means long options only.
    for (int o; (o = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;) {
        switch (o) {
        case TTY: d.options.tty = optarg; break;
        case PACED: d.options.paced = true; break;
        case INSTANT: d.options.instant = true; break;
        case PLAY_NOW: d.options.playNow = true; break;
        case VERSION: d.options.version = optarg; break;
        case SILENT: d.options.silent = true; break;
        case GARBAGE: d.options.garbage = true; break;
        case VERBOSE: d.options.verbose = true; break;
        case HELP_OPTION: std::fputs(HELP, stdout); return 0;
        case DROP:
        case RESET:
            // The cap of 1000 keeps the self-test delay, 1000 x 2000 + 1000 = 2,001,000 ms, well
            // within an int.
            if (!parseCount(optarg, &count) || (o == RESET && count > 1000)) {
                std::fprintf(stderr, "korvanta-sim: '%s' is not a count\n", optarg);
                return 2;
            }
            if (o == DROP)
                d.options.dropAfter = count;
            else
                d.options.resetTimeouts = static_cast<int>(count);
            break;
        default: std::fprintf(stderr, "Try 'korvanta-sim --help'.\n"); return 2;
        }
    }
    if (optind + 1 < argc) {
        std::fprintf(stderr, "korvanta-sim: one script at most\nTry 'korvanta-sim --help'.\n");
        return 2;
    }
    if (optind < argc) {
        std::string text, error;
        if (!readScript(argv[optind], &text)) {
            std::fprintf(stderr, "korvanta-sim: cannot read %s\n", argv[optind]);
            return 2;
        }
        if (!Script_parse(text, &d.steps, &error)) {
            std::fprintf(stderr, "korvanta-sim: %s: %s\n", argv[optind], error.c_str());
            return 2;
        }
    }
    // No SA_RESTART is set, so a signal makes poll fail with EINTR and the loop checks the stop
    // flag.
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    // A write that would raise SIGPIPE fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    return run(d);
}
