/*
 * Keeps one chosen key output in file state and routes each PlatformKeys_ call to the X, uinput or
 * text backend with a switch. With no output chosen, calls do nothing and return 0, or -1 for a
 * key scan. Choosing always closes the previous output first. The text stream and uinput path are
 * stored here and read only when an output is next chosen.
 */
#include "platform/linux/KeyOutputLinux.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "core/VirtualKeys.h"
#include "platform/linux/TextKeys.h"
#include "platform/linux/UinputKeys.h"
#include "platform/linux/VirtualKeyMap.h"
#include "platform/linux/XKeys.h"
#include "platform/KeyOutput.h"

namespace {

// The only state the dispatch functions read. Only LinuxKeyOutput_choose and LinuxKeyOutput_close
// change it.
LinuxKeyOutput current = LINUX_KEY_OUTPUT_NONE;
FILE* textStream = nullptr;
std::string uinputPath = "/dev/uinput";

// A new input device is announced to the system asynchronously; key events sent before
// the system has opened it are lost.
constexpr auto UINPUT_SETTLE = std::chrono::milliseconds(300);

LinuxKeyOutput openUinput(char* error, size_t size)
{
    if (!UinputKeys_open(uinputPath.c_str(), error, size))
        return LINUX_KEY_OUTPUT_NONE;
    std::this_thread::sleep_for(UINPUT_SETTLE);
    return LINUX_KEY_OUTPUT_UINPUT;
}

} // namespace

LinuxKeyOutput LinuxKeyOutput_choose(const char* forced, char* error, size_t size)
{
    // Closing first releases the old backend even if the new choice fails, which leaves the output
    // at NONE.
    LinuxKeyOutput_close();
    const std::string name = forced ? forced : "";
    // Cleared up front so a successful choice leaves an empty message. With size 0 the buffer is
    // never touched.
    if (size > 0)
        error[0] = '\0';
    if (name == "x11") {
        current = XKeys_open(nullptr, error, size) ? LINUX_KEY_OUTPUT_X11 : LINUX_KEY_OUTPUT_NONE;
    } else if (name == "uinput") {
        current = openUinput(error, size);
    } else if (name == "text") {
        TextKeys_open(textStream ? textStream : stdout);
        current = LINUX_KEY_OUTPUT_TEXT;
    } else if (name.empty() || name == "auto") {
        // Separate buffers keep both failure reasons so they can be joined into one message. X is
        // tried first, and uinput only when X cannot be opened.
        char xError[256], uinputError[256];
        if (XKeys_open(nullptr, xError, sizeof xError))
            current = LINUX_KEY_OUTPUT_X11;
        else if ((current = openUinput(uinputError, sizeof uinputError)) == LINUX_KEY_OUTPUT_NONE)
            std::snprintf(error, size, "no key output: %s, and %s (the text output prints the text instead)", xError,
                          uinputError);
    } else {
        // Here current is still NONE from the close above, so NONE is returned.
        std::snprintf(error, size, "unknown key output '%s': choose x11, uinput, text or auto", name.c_str());
    }
    return current;
}

void LinuxKeyOutput_setTextStream(FILE* stream) { textStream = stream; }

void LinuxKeyOutput_setUinputPath(const char* path) { uinputPath = path ? path : "/dev/uinput"; }

void LinuxKeyOutput_close()
{
    switch (current) {
    case LINUX_KEY_OUTPUT_X11: XKeys_close(); break;
    case LINUX_KEY_OUTPUT_UINPUT: UinputKeys_close(); break;
    case LINUX_KEY_OUTPUT_TEXT: TextKeys_close(); break;
    case LINUX_KEY_OUTPUT_NONE: break;
    }
    current = LINUX_KEY_OUTPUT_NONE;
}

LinuxKeyOutput LinuxKeyOutput_current() { return current; }

const char* LinuxKeyOutput_name(LinuxKeyOutput output)
{
    switch (output) {
    case LINUX_KEY_OUTPUT_X11: return "x11";
    case LINUX_KEY_OUTPUT_UINPUT: return "uinput";
    case LINUX_KEY_OUTPUT_TEXT: return "text";
    case LINUX_KEY_OUTPUT_NONE: break;
    }
    return "none";
}

// The unnamed second argument is not used on Linux.
void PlatformKeys_sendKeyEvent(uint8_t virtualKey, uint8_t, int flags)
{
    switch (current) {
    case LINUX_KEY_OUTPUT_X11: XKeys_sendKeyEvent(virtualKey, flags); break;
    case LINUX_KEY_OUTPUT_UINPUT: UinputKeys_sendKeyEvent(virtualKey, flags); break;
    case LINUX_KEY_OUTPUT_TEXT: TextKeys_sendKeyEvent(virtualKey, flags); break;
    case LINUX_KEY_OUTPUT_NONE: break;
    }
}

unsigned PlatformKeys_mapVirtualKey(unsigned virtualKey)
{
    switch (current) {
    case LINUX_KEY_OUTPUT_X11: return XKeys_mapVirtualKey(virtualKey);
    case LINUX_KEY_OUTPUT_UINPUT:
    case LINUX_KEY_OUTPUT_TEXT:
        // uinput and text share one mapping: a virtual key above 0xFF gives 0, otherwise it goes
        // to an evdev key and then to a scan code.
        return virtualKey > 0xFF
                   ? 0
                   : VirtualKeyMap_scanCode(VirtualKeyMap_evdevKey(static_cast<uint8_t>(virtualKey), false));
    case LINUX_KEY_OUTPUT_NONE: break;
    }
    return 0;
}

int PlatformKeys_getKeyState(int virtualKey)
{
    // Only virtual key 0x90 gets an answer, which is the backend's Num Lock state. Every other key
    // reads 0.
    if (virtualKey != 0x90)
        return 0;
    switch (current) {
    case LINUX_KEY_OUTPUT_X11: return XKeys_numLock();
    case LINUX_KEY_OUTPUT_UINPUT: return UinputKeys_numLock();
    case LINUX_KEY_OUTPUT_TEXT: return TextKeys_numLock();
    case LINUX_KEY_OUTPUT_NONE: break;
    }
    return 0;
}

// X asks its own backend, while uinput and text both use VirtualKeys_usKeyScan. With no output, -1
// means the character has no key.
int16_t PlatformKeys_vkKeyScan(char c)
{
    switch (current) {
    case LINUX_KEY_OUTPUT_X11: return XKeys_vkKeyScan(c);
    case LINUX_KEY_OUTPUT_UINPUT:
    case LINUX_KEY_OUTPUT_TEXT: return VirtualKeys_usKeyScan(c);
    case LINUX_KEY_OUTPUT_NONE: break;
    }
    return -1;
}

// std::clock counts processor time used by the process in ticks of CLOCKS_PER_SEC, not wall time.
long PlatformClock_read() { return static_cast<long>(std::clock()); }
