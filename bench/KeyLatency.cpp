// Key output latency: from the moment the device simulator writes a chord's last byte to the
// moment the typing reaches its destination, over many chords.
//   x11   the first KeyPress that korvanta-xsink receives for the chord
//   text  the first byte that the text output writes for the chord
// The simulator's bytes pass through here on their way to the engine's serial line, and a
// chord's end is timed just before it is written to that line.
//
// Usage: bench_key_latency [CHORDS] (default 1000). Types into an Xvfb of its own, never into
// the user's display.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "device/KorvantaKeyBytes.h"
#include "input/KorvantaToKeyboard.h"
#include "platform/linux/KeyOutputLinux.h"
#include "rules/source/KvfWriter.h"
#include "xtyping/ChildProcess.h"

namespace {

// Nanoseconds on the monotonic clock. The relay thread stamps chord ends with it and runText
// stamps arrivals with it, so report can subtract one from the other and a change of wall-clock
// time has no effect on the result.
long long now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The temporary folder that main makes. writeFile, ruleFile and runX11 put every file under it, so
// main must set it before any of them runs, and it is removed at the end.
std::string scratch;

std::string writeFile(const std::string& name, const std::string& data)
{
    const std::string path = scratch + "/" + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

// L1+R1 types "a", L2+R1 "e acute" (an Alt code on a US layout), F5 ends with F24.
std::string ruleFile()
{
    // This is the end rule, which the script's final F5 triggers. Its output is what stops
    // korvanta-xsink (--stop-key F24) and what runText looks for as "{F24}".
    KvfSymbolRuleRecord end;
    end.function = 0x0010;
    end.exactMatch = 1;
    end.type = 1;
    end.length = -1;
    end.keys = {{0x87, 0x03}};
    KvfComponentRecords symbols;
    symbols.name = "symbols";
    symbols.symbolRules = {end};
    KvfComponentRecords structure;
    structure.name = "structure";
    // A single structure rule that names the one language component, so every chord is looked up
    // in that component.
    structure.structureRules = {{{"leftmiddlerightX"}}};
    KvfComponentRecords language;
    language.name = "leftmiddlerightX";
    // The two rules differ only in their left keys, L1 or L2. The second rule's text is one byte
    // outside the ASCII range, which the header gives as e acute.
    language.languageRules = {{0x0001, 0, 0x0001, "a"}, {0x0002, 0, 0x0001, "\x82"}};
    KvfFileRecords file;
    file.components = {symbols, structure, language};
    // The file is encoded in memory and written through writeFile, so it lands in the scratch
    // folder with the other files.
    const std::vector<uint8_t> bytes = KvfWriter_encodeFile(file);
    return writeFile("latency.kvf", std::string(bytes.begin(), bytes.end()));
}

// The simulator on its pseudo-terminal, and a second one for the engine with every byte
// passed between them here: the chord ends are timed as they are written to the engine's line.
struct SimulatorLine {
    ChildProcess process;
    // The pseudo-terminal slave's name, which connect gives to the engine as its serial line.
    std::string port; // the engine's end
    // Only the relay thread writes this. report reads it after stop() has joined the thread, so no
    // lock is needed.
    std::vector<long long> chordEnds;
    std::thread relay;
    std::atomic<bool> stopping{false};
    // device is the simulator's own line, opened here. master is the engine line's master end, and
    // slave is that line's slave end.
    int device = -1, master = -1, slave = -1;

    // cfmakeraw turns off echo, line editing and character translation, so bytes pass through
    // unchanged in both directions.
    static bool raw(int fd)
    {
        termios t{};
        if (tcgetattr(fd, &t) != 0)
            return false;
        cfmakeraw(&t);
        return tcsetattr(fd, TCSANOW, &t) == 0;
    }

    bool start(const std::string& script)
    {
        std::string error, simulatorPort;
        if (!process.start({KORVANTA_SIM, script}, &error) || !process.readLine(&simulatorPort, 10000))
            return false;
        device = open(simulatorPort.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (device < 0 || master < 0 || !raw(device) || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        port = ptsname(master);
        slave = open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); // keeps the line up between opens
        if (slave < 0 || !raw(slave))
            return false;
        // The thread copies bytes in both directions. The 50 ms poll time-out means that stop() is
        // noticed within about 50 ms even when no bytes flow.
        relay = std::thread([this] {
            char buffer[256];
            while (!stopping) {
                pollfd ends[2] = {{device, POLLIN, 0}, {master, POLLIN, 0}};
                if (poll(ends, 2, 50) <= 0)
                    continue;
                if (ends[0].revents & POLLIN) {
                    const ssize_t n = read(device, buffer, sizeof buffer);
                    if (n > 0) {
                        // The time is taken just before the write to the engine's line, so the
                        // latency includes the engine's own read. A chunk holding several chord
                        // ends gives one stamp.
                        if (std::memchr(buffer, KORVANTA_KEY_CHORD_END, static_cast<size_t>(n)))
                            chordEnds.push_back(now());
                        (void)write(master, buffer, static_cast<size_t>(n));
                    }
                }
                if (ends[1].revents & POLLIN) {
                    const ssize_t n = read(master, buffer, sizeof buffer);
                    if (n > 0)
                        (void)write(device, buffer, static_cast<size_t>(n));
                }
                // On a hang-up or an error, poll returns at once. The short sleep stops the loop
                // from spinning while nobody holds the engine's end open.
                if ((ends[0].revents | ends[1].revents) & (POLLHUP | POLLERR))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        return true;
    }
    void stop()
    {
        // The thread is joined before the descriptors are closed, so it never uses a closed or
        // reused descriptor.
        stopping = true;
        if (relay.joinable())
            relay.join();
        process.stop();
        for (int fd : {device, master, slave})
            if (fd >= 0)
                close(fd);
        device = master = slave = -1;
    }
};

// The destination's arrival times, in order.
struct Result {
    std::vector<long long> arrivals;
};

// Each chord end is paired with the first arrival at or after it that comes before the next chord
// end, or within 1 s after the last one. For example, ends 100 and 200 ns with arrivals 90, 150
// and 260 give 0.05 and 0.06 us. A chord with no such arrival is left out, so the count can be
// below chords.
void report(const char* name, const std::vector<long long>& chordEnds, const std::vector<long long>& arrivals,
            size_t chords)
{
    std::vector<double> latencies;
    size_t next = 0;
    for (size_t i = 0; i < chords && i < chordEnds.size(); ++i) {
        const long long limit = i + 1 < chordEnds.size() ? chordEnds[i + 1] : chordEnds[i] + 1000000000LL;
        while (next < arrivals.size() && arrivals[next] < chordEnds[i])
            ++next;
        if (next < arrivals.size() && arrivals[next] < limit)
            latencies.push_back(static_cast<double>(arrivals[next] - chordEnds[i]) / 1000.0);
    }
    if (latencies.empty()) {
        std::printf("%-28s no chord arrived (%zu chord ends seen)\n", name, chordEnds.size());
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    // The quantile is the index q times the count, capped at the last entry. With 1000 latencies
    // p99 is entry 990. With 50 latencies it is entry 49, the maximum.
    auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))];
    };
    std::printf("%-28s %5zu of %zu chords  median %8.1f us  p99 %8.1f us  max %8.1f us\n", name, latencies.size(),
                chords, at(0.5), at(0.99), latencies.back());
}

// Each chord is followed by a 20 ms pause, so 1000 chords take at least 20 s. The final F5 fires
// the end rule.
std::string script(const char* chord, size_t chords)
{
    std::string text;
    for (size_t i = 0; i < chords; ++i)
        text += std::string(chord) + "\npause 20\n";
    return text + "F5\n";
}

// The file list ends with a null pointer. The callers treat 0 as connected.
int connect(const std::string& port, const std::string& rules)
{
    const char* files[] = {rules.c_str(), nullptr};
    return InitializeK2K(0, port.c_str(), 0x2B, files, nullptr);
}

// The sink must print "ready" before the simulator starts, or the first chords could arrive before
// it listens.
void runX11(const char* name, const char* chord, size_t chords, const std::string& rules)
{
    const std::string events = scratch + "/events.txt";
    ChildProcess sink;
    std::string error, line;
    if (!sink.start({KORVANTA_XSINK, "--events", events, "--output", scratch + "/text.txt", "--stop-key", "F24"},
                    &error) ||
        !sink.readLine(&line, 10000) || line != "ready") {
        std::printf("%s: korvanta-xsink did not start\n", name);
        return;
    }
    SimulatorLine sim;
    char message[512];
    if (!sim.start(writeFile("script.txt", script(chord, chords))) ||
        LinuxKeyOutput_choose("x11", message, sizeof message) != LINUX_KEY_OUTPUT_X11 ||
        connect(sim.port, rules) != 0) {
        std::printf("%s: cannot connect\n", name);
        sim.stop();
        return;
    }
    // The loop runs until ProcessK2K returns nonzero or the sink exits after the stop key. wait(0)
    // returning -1 keeps the loop going.
    while (ProcessK2K() == 0 && sink.wait(0) == -1) {
    }
    TerminateK2K();
    LinuxKeyOutput_close();
    sink.wait(10000);
    sink.stop();
    sim.stop();
    // Each line of the events file begins with a time. The rest of the line is read and discarded.
    Result r;
    std::ifstream in(events);
    for (long long t; in >> t;) {
        r.arrivals.push_back(t);
        std::getline(in, line);
    }
    report(name, sim.chordEnds, r.arrivals, chords);
}

// The text output writes into the pipe's write end through stream. The reader thread stamps each
// chunk it reads, so an arrival is the time of a read, not of a single byte.
void runText(const char* name, const char* chord, size_t chords, const std::string& rules)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    FILE* stream = fdopen(fds[1], "w");
    std::vector<long long> arrivals;
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        std::string seen;
        char chunk[256];
        for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) {
            const long long t = now();
            arrivals.push_back(t);
            seen.append(chunk, static_cast<size_t>(n));
            if (seen.find("{F24}") != std::string::npos)
                ended = true;
        }
        ended = true;
    });
    SimulatorLine sim;
    char message[512];
    LinuxKeyOutput_setTextStream(stream);
    if (sim.start(writeFile("script.txt", script(chord, chords))) &&
        LinuxKeyOutput_choose("text", message, sizeof message) == LINUX_KEY_OUTPUT_TEXT &&
        connect(sim.port, rules) == 0) {
        // The loop also stops once the reader has seen "{F24}", the end rule's output, or the end
        // of the pipe.
        while (!ended && ProcessK2K() == 0) {
        }
        TerminateK2K();
    } else {
        std::printf("%s: cannot connect\n", name);
    }
    // The output is detached before fclose, so the engine never writes to a closed FILE. fclose
    // closes the write end, which gives the reader end of file, so join returns and arrivals is
    // complete.
    LinuxKeyOutput_close();
    LinuxKeyOutput_setTextStream(nullptr);
    std::fclose(stream);
    reader.join();
    close(fds[0]);
    sim.stop();
    report(name, sim.chordEnds, arrivals, chords);
}

} // namespace

// Any argument not starting with --benchmark is read as the chord count. If there are several, the
// last one wins.
int main(int argc, char** argv)
{
    size_t chords = 1000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark", 11) != 0)
            chords = static_cast<size_t>(std::strtoul(argv[i], nullptr, 10));
    char dir[] = "/tmp/korvanta-latency-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    scratch = dir;

    ChildProcess xvfb;
    {
        int fds[2];
        // The read end is close-on-exec, so Xvfb inherits only the write end whose number it is
        // given.
        if (pipe(fds) != 0 || fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0)
            return 1;
        std::string error;
        if (!xvfb.start({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp"},
                        &error))
            return 1;
        close(fds[1]);
        // The number and then its line end, perhaps in two writes; the pipe stays open until
        // the end, as Xvfb fails when it cannot write.
        std::string display = ":";
        for (char c; read(fds[0], &c, 1) == 1 && c != '\n';)
            display += c;
        // ":" alone means no display number was read, because Xvfb wrote nothing or exited.
        if (display.size() < 2) {
            std::fprintf(stderr, "bench_key_latency: Xvfb did not start\n");
            return 1;
        }
        setenv("DISPLAY", display.c_str(), 1);
    }
    // The character table holds the 95 printable ASCII characters, 0x20 to 0x7E.
    const std::string chars = writeFile("chars.txt", [] {
        std::string printable;
        for (int c = 0x20; c < 0x7F; ++c)
            printable.push_back(static_cast<char>(c));
        return printable;
    }());
    SetCharacterTablePath(chars.c_str());
    const std::string rules = ruleFile();

    std::printf("key output latency: simulator writes a chord's last byte -> first key or text arrives\n");
    // All four runs share one Xvfb and one rule file. Each run starts its own simulator line and
    // its own engine connection.
    runX11("x11, letter", "L1 R1", chords, rules);
    runX11("x11, Alt code (e acute)", "L2 R1", chords, rules);
    runText("text, letter", "L1 R1", chords, rules);
    runText("text, Alt code (e acute)", "L2 R1", chords, rules);
    xvfb.stop();
    std::string command = "rm -rf " + scratch;
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
