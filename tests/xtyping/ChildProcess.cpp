/*
 * Runs a program under fork and execv with its standard output on a pipe, and collects that output
 * and its exit status without blocking past a caller's deadline. Output read with poll and read
 * accumulates in buffered_, which readLine, waitForOutput and readAll all draw from, so output
 * read by one call stays for the next; readAll empties it. out_ becomes -1 once the output ends.
 * wait reaps the child by polling waitpid with WNOHANG and caches the result in status_, which
 * wait and stop keep returning once pid_ is -1.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline, clamped at 0 because a negative poll timeout would wait
// forever.
int remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

// stop reaps the child first; the pipe stays open until here, so output it wrote can still be read
// after stop.
ChildProcess::~ChildProcess()
{
    stop();
    if (out_ >= 0)
        close(out_);
}

bool ChildProcess::start(const std::vector<std::string>& argv, std::string* error)
{
    int pipeFds[2];
    // Both ends close on exec; dup2 does not carry the flag, so the child keeps only its standard
    // output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    // Taken before fork so the child can tell whether the parent died before the death signal was
    // armed.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        *error = std::strerror(errno);
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent already exited, getppid differs and PR_SET_PDEATHSIG would never fire, so
        // the child ends at once.
        if (getppid() != parent)
            _exit(127);
        dup2(pipeFds[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path; on failure 127 becomes the exit
        // status that wait reports.
        execv(args[0], args.data());
        _exit(127);
    }
    // Without closing the parent's write end, read would never return 0 and the output would never
    // end.
    close(pipeFds[1]);
    out_ = pipeFds[0];
    status_ = -1;
    return true;
}

bool ChildProcess::readLine(std::string* line, int millis)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            *line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return true;
        }
        if (out_ < 0)
            return false;
        pollfd p{out_, POLLIN, 0};
        // EINTR retries with the time left; a timeout or other error returns false with the buffer
        // kept.
        const int ready = poll(&p, 1, remaining(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        // End of output or a read error closes the pipe; the loop then returns a buffered complete
        // line or false, and an unterminated last line stays for readAll.
        if (n <= 0) {
            close(out_);
            out_ = -1;
            continue;
        }
        buffered_.append(chunk, static_cast<size_t>(n));
    }
}

// Waits up to `millis` for output and adds what comes to the buffer; closes the pipe at its end.
void ChildProcess::readChunk(int millis)
{
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, millis) <= 0)
        return;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) {
        close(out_);
        out_ = -1;
    } else {
        buffered_.append(chunk, static_cast<size_t>(n));
    }
}

bool ChildProcess::waitForOutput(const std::string& marker, int millis)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    // The whole buffer is searched each time, so a marker split across two reads is still found.
    while (buffered_.find(marker) == std::string::npos) {
        if (out_ < 0 || remaining(deadline) == 0)
            return false;
        readChunk(remaining(deadline));
    }
    return true;
}

std::string ChildProcess::readAll(int millis)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    // Reads until the output ends or the deadline passes, then hands over the whole buffer and
    // leaves it empty.
    while (out_ >= 0 && remaining(deadline) > 0) {
        readChunk(remaining(deadline));
    }
    std::string all;
    all.swap(buffered_);
    return all;
}

int ChildProcess::wait(int millis)
{
    if (pid_ < 0)
        return status_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // A child ended by a signal also gives -1, as a timeout does.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        if (remaining(deadline) == 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::stop()
{
    if (pid_ >= 0) {
        kill(pid_, SIGTERM);
        // A -1 with pid_ already -1 means the child was reaped after a signal, so no SIGKILL is
        // sent.
        if (wait(5000) == -1 && pid_ >= 0) {
            kill(pid_, SIGKILL);
            wait(5000);
        }
    }
    return status_;
}

int ChildProcess_run(const std::vector<std::string>& argv, std::string* output)
{
    ChildProcess child;
    std::string error;
    if (!child.start(argv, &error)) {
        *output = error;
        return -1;
    }
    *output = child.readAll(30000);
    const int status = child.wait(30000);
    child.stop();
    return status;
}
