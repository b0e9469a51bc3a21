#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// A program a test starts: it dies with the test process if that ends first, and is stopped
// (and waited for) when this object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `argv` (argv[0] a path) with its standard output on a pipe. False, with the
    // reason in `error`, when it cannot be started.
    bool start(const std::vector<std::string>& argv, std::string* error);

    // The next line of its standard output, without the line end; false when none comes
    // within `millis` milliseconds or the output ends.
    bool readLine(std::string* line, int millis);

    // Waits at most `millis` until its standard output so far contains `marker`; the output
    // stays for readAll.
    bool waitForOutput(const std::string& marker, int millis);

    // Everything it writes to standard output until it closes it, waiting at most `millis`.
    std::string readAll(int millis);

    // Waits at most `millis` for it to end; its exit status, or -1 when it has not ended
    // (or was killed by a signal).
    int wait(int millis);

    // Sends SIGTERM and waits; SIGKILL after 5 seconds. Its exit status or -1. What it wrote
    // can still be read.
    int stop();

    pid_t pid() const { return pid_; }

private:
    void readChunk(int millis);
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
    int status_ = -1;
};

// Runs `argv` to its end (at most 30 seconds) and returns its exit status (-1 if killed),
// with its standard output in `output`.
int ChildProcess_run(const std::vector<std::string>& argv, std::string* output);
