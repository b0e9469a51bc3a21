#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// A korvanta-sim child process for a test. It dies with the test process if that ends first,
// and is stopped (and waited for) when this object goes.
class SimulatorProcess {
public:
    SimulatorProcess() = default;
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;
    ~SimulatorProcess();

    // Starts the simulator with `arguments` and reads the line path it prints first.
    // False (with the reason in `error`) when it does not start or print within 10 seconds.
    bool start(const std::vector<std::string>& arguments, std::string* error);

    const std::string& linePath() const { return path_; }

    // Stops it (if it still runs) and returns its exit status, or -1 when it was killed.
    int stop();

private:
    pid_t pid_ = -1;
    std::string path_;
};

// How many of this process's file descriptors are open on `path`.
int SimulatorProcess_descriptorsOpenOn(const std::string& path);
