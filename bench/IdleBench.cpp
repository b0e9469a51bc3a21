// What the korvanta program costs while nobody types: connected to a device simulator that
// sends nothing, the CPU time and the wake-ups (context switches) of all its threads over a
// stretch of time. Beside it, over the same stretch, the floor: a process that only waits on
// a pseudo-terminal with the engine's 2-second read time-out, as the engine's worker does.
//
// Usage: bench_idle [SECONDS [PROGRAM]] (default 60 seconds and the korvanta program of this
// build; another build's program can be given to compare). It runs with the text output, in a
// settings folder of its own.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xtyping/ChildProcess.h"

namespace {

struct Usage {
    long long cpuNanos = 0;
    long long switches = 0;
    int threads = 0;
};

long long fieldOf(const std::string& path, const char* name)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(name));
    return 0;
}

// The CPU time (from schedstat, in nanoseconds; else utime + stime in clock ticks) and the
// voluntary and involuntary context switches, summed over the process's threads.
Usage usageOf(pid_t pid)
{
    Usage u;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return u;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        ++u.threads;
        long long runtime = -1;
        if (std::ifstream schedstat(task + "/schedstat"); schedstat >> runtime)
            u.cpuNanos += runtime;
        else if (std::ifstream stat(task + "/stat"); stat) {
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            std::istringstream fields(text.substr(text.rfind(')') + 2));
            std::string skip;
            for (int i = 3; i < 14; ++i)
                fields >> skip;
            long long utime = 0, stime = 0;
            fields >> utime >> stime;
            u.cpuNanos += (utime + stime) * (1000000000LL / sysconf(_SC_CLK_TCK));
        }
        u.switches += fieldOf(task + "/status", "voluntary_ctxt_switches:") +
                      fieldOf(task + "/status", "nonvoluntary_ctxt_switches:");
    }
    closedir(dir);
    return u;
}

// The floor: read the line, wait for it at most 2 seconds, forever.
pid_t startFloor()
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        _exit(1);
    const int line = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    for (;;) {
        char byte;
        if (read(line, &byte, 1) < 0) {
            pollfd ready{line, POLLIN, 0};
            poll(&ready, 1, 2000);
        }
    }
}

void print(const char* name, const Usage& before, const Usage& after, int seconds)
{
    std::printf("  %-40s CPU %6.2f ms per minute, %5.2f wake-ups per second (%d threads)\n", name,
                static_cast<double>(after.cpuNanos - before.cpuNanos) / 1e6 / (seconds / 60.0),
                static_cast<double>(after.switches - before.switches) / seconds, after.threads);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> plain; // scripts/bench gives every program its --benchmark options
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark", 11) != 0)
            plain.push_back(argv[i]);
    const int seconds = plain.size() > 0 ? std::atoi(plain[0].c_str()) : 60;
    const std::string korvanta = plain.size() > 1 ? plain[1] : KORVANTA_PROGRAM;
    char dir[] = "/tmp/korvanta-idle-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string scratch = dir;
    setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);

    ChildProcess simulator, program;
    std::string error, port, output;
    if (!simulator.start({KORVANTA_SIM}, &error) || !simulator.readLine(&port, 10000)) {
        std::fprintf(stderr, "bench_idle: the simulator did not start\n");
        return 1;
    }
    if (ChildProcess_run({korvanta, "init", port}, &output) != 0) {
        std::fprintf(stderr, "bench_idle: korvanta init failed\n");
        return 1;
    }
    // Its messages (standard error) on the pipe, to see when it has connected.
    const std::string command = "exec " + korvanta + " --output text 2>&1";
    if (!program.start({"/bin/sh", "-c", command}, &error) || !program.waitForOutput("korvanta: connected", 20000)) {
        std::fprintf(stderr, "bench_idle: korvanta did not connect\n");
        return 1;
    }
    const pid_t floor = startFloor();
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the connection's own work is over
    const Usage before = usageOf(program.pid()), floorBefore = usageOf(floor);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Usage after = usageOf(program.pid()), floorAfter = usageOf(floor);
    kill(floor, SIGKILL);
    waitpid(floor, nullptr, 0);
    program.stop();
    simulator.stop();

    std::printf("idle, over %d s:\n", seconds);
    print("korvanta, connected to a silent device", before, after, seconds);
    print("floor (poll with a 2 s time-out)", floorBefore, floorAfter, seconds);
    const std::string remove = "rm -rf " + scratch;
    return std::system(remove.c_str()) == 0 ? 0 : 1;
}
