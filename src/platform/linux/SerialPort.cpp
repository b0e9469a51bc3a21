// The serial line on Linux: a tty in raw mode, opened without blocking and waited on with
// poll, so every read and write has its own 2-second limit.

#include "platform/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/ErrorCodes.h"

using Clock = std::chrono::steady_clock;

static const auto BYTE_TIME_LIMIT = std::chrono::milliseconds(2000);

// Milliseconds left until `deadline`, rounded up, 0 once it has passed.
static int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Closes `fd`, handing the port back to others first.
static ErrorCode closeTty(int fd)
{
    if (fd >= 0)
        ioctl(fd, TIOCNXCL);
    if (close(fd) != 0 && errno != EINTR)
        return ERROR_PORT_CLOSE;
    return ERROR_NONE;
}

static ErrorCode fail(int fd, ErrorCode code)
{
    closeTty(fd);
    return code;
}

// 9600 baud, 8N1, raw bytes, output held while clear-to-send is off, modem status lines
// other than clear-to-send ignored, data-terminal-ready dropped again at close.
static void setLine(termios* line)
{
    line->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    line->c_oflag &= ~OPOST;
    line->c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line->c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    line->c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS | HUPCL;
    line->c_cc[VMIN] = 1;
    line->c_cc[VTIME] = 0;
    cfsetispeed(line, B9600);
    cfsetospeed(line, B9600);
}

static bool lineIsSet(const termios& line)
{
    return cfgetospeed(&line) == B9600 && cfgetispeed(&line) == B9600 && (line.c_cflag & CSIZE) == CS8 &&
           !(line.c_cflag & (PARENB | CSTOPB)) && (line.c_cflag & CRTSCTS) && !(line.c_lflag & (ICANON | ECHO)) &&
           !(line.c_iflag & (IXON | IXOFF)) && !(line.c_oflag & OPOST);
}

// A USB serial converter's driver holds received bytes for a while before it passes them on;
// ask it not to. A driver that does not offer this is fine as it is.
static void askForLowLatency(int fd)
{
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
}

ErrorCode SerialPort_open(SerialPort* port, const char* name)
{
    port->handle = SERIAL_PORT_INVALID;
    const int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ERROR_PORT_OPEN;

    termios line{};
    if (tcgetattr(fd, &line) != 0)
        return fail(fd, ERROR_PORT_READ_SETTINGS);
    if (ioctl(fd, TIOCEXCL) != 0)
        return fail(fd, ERROR_PORT_OPEN);

    setLine(&line);
    termios check{};
    if (tcsetattr(fd, TCSANOW, &line) != 0 || tcgetattr(fd, &check) != 0 || !lineIsSet(check))
        return fail(fd, ERROR_PORT_WRITE_SETTINGS);
    // A pseudo-terminal has no modem control lines to raise.
    const int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        return fail(fd, ERROR_PORT_WRITE_SETTINGS);

    if (port->kind == SERIAL_PORT_USB)
        askForLowLatency(fd);

    if (tcflush(fd, TCIOFLUSH) != 0)
        return fail(fd, ERROR_PORT_PURGE);
    if (ioctl(fd, TIOCCBRK) != 0)
        return fail(fd, ERROR_PORT_CLEAR_BREAK);

    port->handle = fd;
    return ERROR_NONE;
}

// Waits until the kernel's output queue is empty, at most until `deadline`.
static ErrorCode waitUntilSent(int fd, Clock::time_point deadline)
{
    for (;;) {
        int queued = 0;
        // Only a line that has gone away (hung up) cannot tell; it took the byte, and the
        // next read reports the loss.
        if (ioctl(fd, TIOCOUTQ, &queued) != 0)
            return ERROR_NONE;
        if (queued == 0)
            return ERROR_NONE;
        const int left = millisecondsUntil(deadline);
        if (left == 0) {
            // Held back by clear-to-send: the byte is not to go out later either.
            tcflush(fd, TCOFLUSH);
            return ERROR_PORT_WRITE_TIMEOUT;
        }
        poll(nullptr, 0, 1);
    }
}

ErrorCode SerialPort_write(SerialPort port, uint8_t b)
{
    const int fd = static_cast<int>(port.handle);
    const Clock::time_point deadline = Clock::now() + BYTE_TIME_LIMIT;
    for (;;) {
        const ssize_t written = write(fd, &b, 1);
        if (written == 1)
            return waitUntilSent(fd, deadline);
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return ERROR_PORT_WRITE;
        if (written < 0 && errno == EINTR)
            continue;
        pollfd ready{fd, POLLOUT, 0};
        const int left = millisecondsUntil(deadline);
        const int polled = left > 0 ? poll(&ready, 1, left) : 0;
        if (polled == 0)
            return ERROR_PORT_WRITE_TIMEOUT;
        if (polled < 0 && errno != EINTR)
            return ERROR_PORT_WRITE;
        if (polled > 0 && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return ERROR_PORT_WRITE;
    }
}

ErrorCode SerialPort_read(SerialPort port, uint8_t* b)
{
    const int fd = static_cast<int>(port.handle);
    const Clock::time_point deadline = Clock::now() + BYTE_TIME_LIMIT;
    for (;;) {
        uint8_t received = 0;
        const ssize_t count = read(fd, &received, 1);
        if (count == 1) {
            *b = received;
            return ERROR_NONE;
        }
        if (count == 0)
            return ERROR_PORT_READ; // hung up: the line is gone
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return ERROR_PORT_READ;
        pollfd ready{fd, POLLIN, 0};
        const int left = millisecondsUntil(deadline);
        const int polled = left > 0 ? poll(&ready, 1, left) : 0;
        if (polled == 0)
            return ERROR_PORT_READ_TIMEOUT;
        if (polled < 0 && errno != EINTR)
            return ERROR_PORT_READ;
        if (polled > 0 && (ready.revents & POLLNVAL))
            return ERROR_PORT_READ;
        // Readable, hung up or in error: the next read tells which.
    }
}

ErrorCode SerialPort_close(SerialPort port) { return closeTty(static_cast<int>(port.handle)); }
