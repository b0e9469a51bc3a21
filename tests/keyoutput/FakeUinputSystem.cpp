/*
 * Implements the UinputSystem_ calls against one in-memory record, so tests can run without a
 * uinput device. Open hands out a single fixed descriptor. Ioctls and writes are appended to
 * lists, and reads are served from a queue of events. The FakeUinput_ functions let a test arm
 * failures beforehand and inspect what was recorded afterwards. All of this lives in one
 * file-scope object, so each test must call FakeUinput_reset first to start with empty lists, no
 * armed errors and a zero open count.
 */
#include "FakeUinputSystem.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>

#include <linux/uinput.h>

#include "platform/linux/UinputSystem.h"

namespace {

// The only descriptor ever handed out. Every other call compares its fd with this value and
// refuses anything else with EBADF or EINVAL.
constexpr int FAKE_FD = 42;

// In openError, zero means the next open succeeds. In open, the count goes up at each successful
// open and down at each close.
struct Fake {
    int openError = 0;
    // An armed ioctl error stays armed: every later ioctl with that request fails until reset.
    // This differs from openError, which fails only once.
    std::map<unsigned long, int> ioctlErrors;
    std::deque<input_event> reads;
    std::string path;
    std::vector<UinputIoctl> ioctls;
    std::vector<input_event> events;
    std::vector<size_t> writes; // events in each write
    int open = 0;
};
Fake fake;

} // namespace

// Assigning a value-initialized record clears the lists, the read queue, both kinds of armed error
// and the open count in one step.
void FakeUinput_reset() { fake = Fake{}; }
void FakeUinput_failOpen(int error) { fake.openError = error; }
void FakeUinput_failIoctl(unsigned long request, int error) { fake.ioctlErrors[request] = error; }
void FakeUinput_queueRead(uint16_t type, uint16_t code, int32_t value)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    fake.reads.push_back(e);
}
const std::string& FakeUinput_openedPath() { return fake.path; }
const std::vector<UinputIoctl>& FakeUinput_ioctls() { return fake.ioctls; }
const std::vector<input_event>& FakeUinput_events() { return fake.events; }
const std::vector<size_t>& FakeUinput_writes() { return fake.writes; }
int FakeUinput_openCount() { return fake.open; }

int UinputSystem_open(const char* path)
{
    // The path is stored before the failure check, so a test can still see which file a failed
    // open tried.
    fake.path = path;
    if (fake.openError) {
        errno = fake.openError;
        // Clearing the error here makes only the next open fail; the open after it succeeds.
        fake.openError = 0;
        return -1;
    }
    ++fake.open;
    return FAKE_FD;
}

// Runs after the call has been recorded, so a failed ioctl still appears in the list. It returns
// -1 with the armed errno, or 0 when nothing is armed for the request.
static int answer(unsigned long request)
{
    if (auto e = fake.ioctlErrors.find(request); e != fake.ioctlErrors.end()) {
        errno = e->second;
        return -1;
    }
    return 0;
}

int UinputSystem_ioctlValue(int fd, unsigned long request, int value)
{
    if (fd != FAKE_FD) {
        errno = EBADF;
        return -1;
    }
    // For value ioctls such as UI_SET_KEYBIT, the value field holds the bit number, and name and
    // bustype stay empty and zero.
    fake.ioctls.push_back(UinputIoctl{request, value, "", 0});
    return answer(request);
}

int UinputSystem_ioctlPointer(int fd, unsigned long request, void* argument)
{
    if (fd != FAKE_FD) {
        errno = EBADF;
        return -1;
    }
    UinputIoctl call{request, 0, "", 0};
    // Only a UI_DEV_SETUP argument is read. Other pointer ioctls are recorded with value 0, and
    // their argument is never dereferenced.
    if (request == UI_DEV_SETUP) {
        const auto* setup = static_cast<const uinput_setup*>(argument);
        // strnlen keeps the copy inside the fixed name array even when the name fills it with no
        // terminator.
        call.name.assign(setup->name, strnlen(setup->name, sizeof setup->name));
        call.bustype = setup->id.bustype;
    }
    fake.ioctls.push_back(call);
    return answer(request);
}

ssize_t UinputSystem_write(int fd, const void* data, size_t size)
{
    // As the kernel takes them: any number of whole events.
    if (fd != FAKE_FD || size == 0 || size % sizeof(input_event) != 0) {
        errno = EINVAL;
        return -1;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t at = 0; at < size; at += sizeof(input_event)) {
        input_event e;
        // The bytes are copied into a local event because the caller's buffer need not be aligned
        // for input_event.
        std::memcpy(&e, bytes + at, sizeof e);
        fake.events.push_back(e);
    }
    // For example, a write of 2 * sizeof(input_event) bytes appends two events to the list and one
    // entry, 2, here.
    fake.writes.push_back(size / sizeof(input_event));
    return static_cast<ssize_t>(size);
}

ssize_t UinputSystem_read(int fd, void* data, size_t size)
{
    if (fd != FAKE_FD || size < sizeof(input_event)) {
        errno = EINVAL;
        return -1;
    }
    if (fake.reads.empty()) {
        // With nothing queued, the read reports EAGAIN, the way a non-blocking descriptor does.
        // Callers can therefore poll until the queue is drained.
        errno = EAGAIN;
        return -1;
    }
    // Exactly one event is returned per read, even when size has room for more.
    std::memcpy(data, &fake.reads.front(), sizeof(input_event));
    fake.reads.pop_front();
    return sizeof(input_event);
}

int UinputSystem_close(int fd)
{
    if (fd != FAKE_FD) {
        errno = EBADF;
        return -1;
    }
    // The descriptor is not invalidated: FAKE_FD stays accepted after close, and only the count
    // changes.
    --fake.open;
    return 0;
}
