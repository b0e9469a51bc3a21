/*
 * Runs the device simulator as a child process, learns its line path from the first line it
 * prints, and ends it again. start execs the simulator with its stdout on a pipe and waits at most
 * 10 seconds in all for a newline-ended line. stop, which the destructor also runs, sends SIGTERM,
 * waits about 5 seconds, then kills and reaps the child. The descriptor count reads this process's
 * /proc/self/fd links.
 */
#include "SimulatorProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

SimulatorProcess::~SimulatorProcess() { stop(); }

bool SimulatorProcess::start(const std::vector<std::string>& arguments, std::string* error)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    // The vectors do not change after this, so the pointers into words stay valid until execv.
    std::vector<std::string> words = {KORVANTA_SIM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The child is killed if the test process dies. The getppid check covers a parent that
        // died before prctl took effect.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // dup2 leaves the new stdout without O_CLOEXEC, so it survives execv while both pipe ends
        // close.
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent drops its write end so that a read sees end of file once the child exits.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        *error = std::strerror(errno);
        return false;
    }
    pid_ = pid;

    // The first line is the path of the simulator's line.
    std::string line;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.empty() || line.back() != '\n') {
        pollfd ready{out[0], POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        // The poll timeout is whatever is left of the 10 seconds, so the whole line shares that
        // limit, not each byte.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        char c;
        if (read(out[0], &c, 1) != 1)
            break;
        line += c;
    }
    close(out[0]);
    if (line.empty() || line.back() != '\n') {
        *error = "the simulator printed no line path";
        stop();
        return false;
    }
    line.pop_back();
    path_ = line;
    return true;
}

int SimulatorProcess::stop()
{
    if (pid_ < 0)
        return -1;
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) {
        kill(pid_, SIGTERM);
        // 500 tries of 10 ms give the simulator about 5 seconds to end on SIGTERM before SIGKILL.
        for (int i = 0; i < 500 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            kill(pid_, SIGKILL);
            done = waitpid(pid_, &status, 0);
        }
    }
    pid_ = -1;
    // Returns the exit status only for a normal exit. After a signal or a failed wait, the result
    // is -1.
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int SimulatorProcess_descriptorsOpenOn(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        const std::string link = fs::read_symlink(entry.path(), ignored).string();
        // A device file that has gone away reads as "<path> (deleted)".
        if (link == path || link.rfind(path + " (", 0) == 0)
            ++count;
    }
    return count;
}
