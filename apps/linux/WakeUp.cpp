#include "WakeUp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

bool WakeUp_open(WakeUp& wake, const std::vector<int>& signals)
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals)
        sigaddset(&set, signal);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    wake.events = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wake.signals = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (wake.events < 0 || wake.signals < 0) {
        WakeUp_close(wake);
        return false;
    }
    return true;
}

void WakeUp_controllerEvent(void* context)
{
    const WakeUp* wake = static_cast<const WakeUp*>(context);
    const uint64_t one = 1;
    // A full counter (never in practice) still wakes the main thread; nothing to do about it.
    const ssize_t written = write(wake->events, &one, sizeof one);
    (void)written;
}

WakeReasons WakeUp_wait(WakeUp& wake, int portFd, long long timeoutMilliseconds)
{
    WakeReasons reasons;
    pollfd ready[3] = {{wake.events, POLLIN, 0}, {wake.signals, POLLIN, 0}, {portFd, POLLIN, 0}};
    const int timeout =
        timeoutMilliseconds < 0 ? -1 : static_cast<int>(std::min<long long>(timeoutMilliseconds, INT_MAX));
    if (poll(ready, portFd >= 0 ? 3 : 2, timeout) < 0)
        return reasons; // EINTR: the caller looks again
    reasons.port = portFd >= 0 && (ready[2].revents & POLLIN);
    if (ready[0].revents & POLLIN) {
        // Reading empties the counter; however many wake-ups came, the queue is drained once,
        // and it is drained even if the read failed (another read comes at the next wake-up).
        uint64_t count = 0;
        const ssize_t got = read(wake.events, &count, sizeof count);
        (void)got;
        reasons.events = true;
    }
    if (ready[1].revents & POLLIN) {
        signalfd_siginfo info;
        while (read(wake.signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            reasons.signals.push_back(static_cast<int>(info.ssi_signo));
    }
    return reasons;
}

void WakeUp_close(WakeUp& wake)
{
    for (int* fd : {&wake.events, &wake.signals})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}
