// korvanta-xsink: an X window that takes the keyboard focus and records what is typed into
// it, as an application reads it; or, with --pressed, a report of the keys the X server
// holds down.

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

namespace {

// The usage text printed by --help; record() and main implement the recording rules and exit
// statuses it describes.
const char* const HELP = R"(Usage: korvanta-xsink [OPTION]...
       korvanta-xsink --pressed [--display NAME]

Opens a window on the X display, gives it the keyboard focus and prints "ready" on standard
output once it has the focus. From then on it records the text that the key presses type
into it, read as an application reads it (Xutf8LookupString, through the display's input
method): characters as UTF-8; BackSpace takes the last character back; Return and Tab are
\n and \t. A key that types no text, and any key pressed with Control, Alt (Mod1) or a
Windows key (Mod4) held, is recorded as its name in braces, modifiers first:
  {Ctrl+C} {Alt+F} {Ctrl+Shift+Left} {Win+R} {Left} {F5} {Esc} {Delete}
Modifier keys alone record nothing.

When it stops it writes the text, with no line end added, to standard output or to the file
given with --output, and exits with status 0. It stops on SIGTERM, SIGINT or SIGUSR1, after
--idle milliseconds without a key event (once a key has come), or at a press of the key
given with --stop-key, which is not recorded.

Options:
  --display NAME    the X display (default $DISPLAY)
  --output FILE     write the text to FILE
  --events FILE     also write one line for each key press received: the CLOCK_MONOTONIC
                    time of its arrival in nanoseconds, the keycode and the keysym name
  --idle MS         stop MS milliseconds after the last key event
  --stop-key NAME   stop at a press of the key whose keysym is NAME (such as F24)
  --pressed         print the keys the X server holds down ("keycode N NAME", one a line)
                    and exit: status 0 when there are none, 1 when there are some
  --help            show this text
Exit status 2 for a bad option or when the display cannot be used.
)";

// Set by the SIGTERM, SIGINT and SIGUSR1 handler; main's loop tests it each turn, and the signal
// also interrupts poll with EINTR.
volatile std::sig_atomic_t stopRequested = 0;
void onStop(int) { stopRequested = 1; }

// The clock used both for the --events times and for the --idle countdown.
long long monotonicNanos()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A keysym's name; Unicode keysyms as U+XXXX (XKeysymToString allocates their names).
std::string keysymName(KeySym keysym)
{
    char name[16];
    // Keysyms with 0x01 in the top byte hold a Unicode code point in their low 24 bits: 0x010020AC
    // is printed as "U+20AC".
    if ((keysym & 0xFF000000) == 0x01000000) {
        std::snprintf(name, sizeof name, "U+%04lX", keysym & 0xFFFFFF);
        return name;
    }
    if (const char* known = XKeysymToString(keysym))
        return known;
    // A keysym with no name at all is printed as hex.
    std::snprintf(name, sizeof name, "0x%lX", keysym);
    return name;
}

// The name of a key in braces, as the replay tool's text names it where they overlap.
std::string keyName(KeySym keysym)
{
    // a to z become A to Z, so Control with c is recorded as {Ctrl+C}; keys not in the table below
    // keep their X names, such as Left, F5 or Delete.
    if (keysym >= XK_a && keysym <= XK_z)
        return std::string(1, static_cast<char>('A' + (keysym - XK_a)));
    struct Named {
        KeySym keysym;
        const char* name;
    };
    static const Named names[] = {
        {XK_BackSpace, "Backspace"},
        {XK_Tab, "Tab"},
        {XK_Return, "Enter"},
        {XK_KP_Enter, "Enter"},
        {XK_Escape, "Esc"},
        {XK_space, "Space"},
        {XK_Prior, "PageUp"},
        {XK_Next, "PageDown"},
        {XK_Caps_Lock, "CapsLock"},
        {XK_Num_Lock, "NumLock"},
        {XK_Scroll_Lock, "ScrollLock"},
        {XK_Print, "PrintScreen"},
        {XK_Menu, "Apps"},
        {XK_semicolon, "Semicolon"},
        {XK_equal, "Equals"},
        {XK_comma, "Comma"},
        {XK_minus, "Minus"},
        {XK_period, "Period"},
        {XK_slash, "Slash"},
        {XK_grave, "Backquote"},
        {XK_bracketleft, "LeftBracket"},
        {XK_backslash, "Backslash"},
        {XK_bracketright, "RightBracket"},
        {XK_apostrophe, "Quote"},
    };
    for (const Named& n : names)
        if (n.keysym == keysym)
            return n.name;
    return keysymName(keysym);
}

// The X modifier range plus the level-shift, Super and Hyper keys; a press of any of them records
// nothing.
bool isModifierKeysym(KeySym k)
{
    return IsModifierKey(k) || k == XK_ISO_Level3_Shift || k == XK_ISO_Level5_Shift || k == XK_Super_L ||
           k == XK_Super_R || k == XK_Hyper_L || k == XK_Hyper_R;
}

// One Sink per run, filled by record() and the main loop and joined into the output text at the
// end.
struct Sink {
    Display* display = nullptr;
    Window window = 0;
    XIM im = nullptr;
    XIC ic = nullptr;
    // Keeping units apart lets BackSpace remove one whole character, even a multi-byte UTF-8 one,
    // and never part of a braced name.
    std::vector<std::string> units; // one character or one {name} each
    // The --events lines, built up in memory and written out only at the end.
    std::string events;
    // The idle countdown starts only after the first key event, and lastKey is that event's
    // monotonic time.
    bool sawKey = false;
    long long lastKey = 0;
};

// One key press, as an application reads it.
void record(Sink& s, XKeyEvent& event, KeySym stopKey, bool* stop)
{
    char text[64];
    KeySym keysym = NoSymbol;
    Status status = 0;
    // One byte is held back for the terminator added below.
    const int length = Xutf8LookupString(s.ic, &event, text, sizeof text - 1, &keysym, &status);
    // A press whose text does not fit the buffer is dropped unrecorded.
    if (status == XBufferOverflow || length < 0)
        return;
    text[length] = '\0';
    const bool hasKeysym = status == XLookupKeySym || status == XLookupBoth;
    const bool hasText = (status == XLookupChars || status == XLookupBoth) && length > 0;
    if (!hasKeysym && !hasText)
        return; // taken by the input method, part of a composition
    // The stop key is matched against the keysym the lookup gives for the current modifier state.
    if (hasKeysym && stopKey != NoSymbol && keysym == stopKey) {
        *stop = true;
        return;
    }
    if (hasKeysym && isModifierKeysym(keysym))
        return;
    const unsigned state = event.state;
    // With Control, Alt or Win held, the press is always a braced name, whatever text it would
    // type, and Shift appears only in such names; the order is Ctrl, Alt, Shift, Win, as in
    // {Ctrl+Shift+Left}.
    if (state & (ControlMask | Mod1Mask | Mod4Mask)) {
        std::string name = "{";
        if (state & ControlMask)
            name += "Ctrl+";
        if (state & Mod1Mask)
            name += "Alt+";
        if (state & ShiftMask)
            name += "Shift+";
        if (state & Mod4Mask)
            name += "Win+";
        // With Control, the keysym is the key's own one; its case follows Shift.
        KeySym lower = keysym, upper = keysym;
        // Shift with Control on the a key may give the keysym A; its lower form a is named "A", so
        // the unit is {Ctrl+Shift+A}.
        XConvertCase(keysym, &lower, &upper);
        name += keyName(lower);
        name += '}';
        s.units.push_back(name);
        return;
    }
    // "ab" then BackSpace leaves "a", and "\n" or "\t" is taken back the same way; after a braced
    // name, or with nothing recorded yet, {Backspace} is recorded instead, as in
    // "{Left}{Backspace}".
    if (hasKeysym && keysym == XK_BackSpace) {
        if (!s.units.empty() && s.units.back()[0] != '{')
            s.units.pop_back();
        else
            s.units.push_back("{Backspace}");
        return;
    }
    if (hasKeysym && (keysym == XK_Return || keysym == XK_KP_Enter)) {
        s.units.push_back("\n");
        return;
    }
    if (hasKeysym && keysym == XK_Tab) {
        s.units.push_back("\t");
        return;
    }
    // Text counts only when its first byte is not a control character, so Escape's 0x1B becomes
    // {Esc}; UTF-8 lead bytes of 0x80 and above pass.
    if (hasText && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
        s.units.push_back(text);
        return;
    }
    std::string unit = "{";
    unit += keyName(keysym);
    unit += '}';
    s.units.push_back(unit);
}

// XQueryKeymap fills 32 bytes, one bit a keycode: keycode kc is bit kc % 8 of byte kc / 8. Each
// held key is named by its keysym in group 0, level 0, and any key held gives status 1.
int reportPressed(Display* display)
{
    char keys[32];
    XQueryKeymap(display, keys);
    int count = 0;
    for (int kc = 0; kc < 256; ++kc)
        if (keys[kc / 8] & (1 << (kc % 8))) {
            const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(kc), 0, 0);
            std::printf("keycode %d %s\n", kc, keysymName(keysym).c_str());
            ++count;
        }
    return count == 0 ? 0 : 1;
}

// True only when every byte was written and the close succeeded.
bool writeFile(const std::string& path, const std::string& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// Maps the window and waits until it is shown and has the keyboard focus.
bool takeFocus(Sink& s)
{
    XMapRaised(s.display, s.window);
    for (bool mapped = false; !mapped;) {
        XEvent event;
        XNextEvent(s.display, &event);
        mapped = event.type == MapNotify && event.xmap.window == s.window;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        XSetInputFocus(s.display, s.window, RevertToParent, CurrentTime);
        XSync(s.display, False);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(s.display, &focus, &revert);
        if (focus == s.window)
            return true;
        timespec pause{0, 10000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string displayName, output, eventsFile, stopKey;
    long idleMillis = -1;
    bool pressed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last falls through to "bad argument".
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::fputs(HELP, stdout);
            return 0;
        } else if (arg == "--pressed") {
            pressed = true;
        } else if ((arg == "--display" || arg == "--output" || arg == "--events" || arg == "--idle" ||
                    arg == "--stop-key") &&
                   hasValue) {
            const std::string value = argv[++i];
            if (arg == "--display")
                displayName = value;
            else if (arg == "--output")
                output = value;
            else if (arg == "--events")
                eventsFile = value;
            else if (arg == "--stop-key")
                stopKey = value;
            else {
                char* end = nullptr;
                idleMillis = std::strtol(value.c_str(), &end, 10);
                // --idle takes only a whole positive number: "", "5s", "0" and "-3" are refused.
                if (value.empty() || *end || idleMillis <= 0) {
                    std::fprintf(stderr, "korvanta-xsink: --idle takes a number of milliseconds\n");
                    return 2;
                }
            }
        } else {
            std::fprintf(stderr, "korvanta-xsink: bad argument %s\nTry 'korvanta-xsink --help'.\n", arg.c_str());
            return 2;
        }
    }

    Sink s;
    // A null name makes Xlib use $DISPLAY, which the error message shows.
    s.display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!s.display) {
        std::fprintf(stderr, "korvanta-xsink: cannot open the display %s\n",
                     displayName.empty() ? (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "($DISPLAY unset)")
                                         : displayName.c_str());
        return 2;
    }
    // --pressed needs no window or input method; the display is closed and reportPressed's status
    // becomes the exit status.
    if (pressed) {
        const int status = reportPressed(s.display);
        XCloseDisplay(s.display);
        return status;
    }

    // An unknown stop key name is refused before any window is made.
    const KeySym stopKeysym = stopKey.empty() ? NoSymbol : XStringToKeysym(stopKey.c_str());
    if (!stopKey.empty() && stopKeysym == NoSymbol) {
        std::fprintf(stderr, "korvanta-xsink: no keysym is named %s\n", stopKey.c_str());
        return 2;
    }
    // Text as UTF-8 whatever the caller's locale, through Xlib's own input method.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8") || !XSupportsLocale()) {
        std::fprintf(stderr, "korvanta-xsink: the C.UTF-8 locale is not supported\n");
        return 2;
    }
    // The locale modifiers must be set before XOpenIM for them to apply to the input method it
    // opens.
    XSetLocaleModifiers("@im=none");
    s.im = XOpenIM(s.display, nullptr, nullptr, nullptr);
    const int screen = DefaultScreen(s.display);
    s.window = XCreateSimpleWindow(s.display, RootWindow(s.display, screen), 0, 0, 320, 80, 0,
                                   BlackPixel(s.display, screen), WhitePixel(s.display, screen));
    XStoreName(s.display, s.window, "korvanta-xsink");
    // StructureNotify brings the MapNotify that takeFocus waits for, and FocusChange the FocusOut
    // that makes the loop take the focus back.
    XSelectInput(s.display, s.window, KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    if (s.im)
        s.ic = XCreateIC(s.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, s.window,
                         XNFocusWindow, s.window, nullptr);
    // record() cannot look up text without an input context, so its absence ends the program with
    // status 2.
    if (!s.ic) {
        std::fprintf(stderr, "korvanta-xsink: no input method\n");
        return 2;
    }
    XSetICFocus(s.ic);

    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGUSR1, &stop, nullptr);

    // "ready" is printed only after the window has the focus, so anything typed once it appears
    // goes to this window.
    if (!takeFocus(s)) {
        std::fprintf(stderr, "korvanta-xsink: the window did not get the keyboard focus\n");
        return 2;
    }
    // Xlib's copy of the keymap, loaded now, as any application that has handled a key has
    // it. Until Xlib loads it, it has not asked the server for notice of keymap changes, and a
    // copy loaded at the first key press would miss changes made after that moment's map.
    XKeysymToKeycode(s.display, XK_space);
    std::printf("ready\n");
    std::fflush(stdout);

    bool done = false;
    while (!done && !stopRequested) {
        // Every event Xlib already holds is handled before poll, since poll watches only the
        // socket and would sleep while events sat in Xlib's queue.
        while (!done && XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            // Read as the event is taken from the queue, so the --events time is when this process
            // handled it, not the server's time.
            const long long now = monotonicNanos();
            // The input method may take an event for itself, and then nothing more is done with
            // it.
            if (XFilterEvent(&event, None))
                continue;
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
            } else if (event.type == FocusOut && event.xfocus.window == s.window) {
                XSetInputFocus(s.display, s.window, RevertToParent, CurrentTime);
            } else if (event.type == KeyPress || event.type == KeyRelease) {
                s.sawKey = true;
                s.lastKey = now;
                if (event.type == KeyPress) {
                    // Index 0 gives the key's unshifted keysym for the events line, apart from
                    // what record() reads.
                    const KeySym keysym = XLookupKeysym(&event.xkey, 0);
                    s.events += std::to_string(now) + " " + std::to_string(event.xkey.keycode) + " " +
                                keysymName(keysym) + "\n";
                    record(s, event.xkey, stopKeysym, &done);
                }
            }
        }
        if (done)
            break;
        int timeout = 1000;
        // With --idle 500, a last key at T and now T + 200 ms, 300 ms are left and poll waits 301
        // ms; the +1 keeps it from waking just before the time is up.
        if (idleMillis > 0 && s.sawKey) {
            const long long left = s.lastKey + idleMillis * 1000000LL - monotonicNanos();
            if (left <= 0)
                break;
            timeout = static_cast<int>(left / 1000000 + 1);
        }
        pollfd connection{ConnectionNumber(s.display), POLLIN, 0};
        // On any poll error but EINTR the loop ends and the text recorded so far is still written.
        if (poll(&connection, 1, timeout) < 0 && errno != EINTR)
            break;
    }

    // Asked to stop: first the events the server sent before it answers a round trip, so that
    // a typist that has synchronised with the server before stopping us loses nothing.
    if (stopRequested) {
        XSync(s.display, False);
        while (XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (XFilterEvent(&event, None))
                continue;
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            else if (event.type == KeyPress)
                record(s, event.xkey, stopKeysym, &done);
        }
    }
    // The units joined in order form the text, with no line end added.
    std::string text;
    for (const std::string& unit : s.units)
        text += unit;
    int status = 0;
    // A failed events file sets status 2 without a message, and the text is still written.
    if (!eventsFile.empty() && !writeFile(eventsFile, s.events))
        status = 2;
    if (output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    } else if (!writeFile(output, text)) {
        std::fprintf(stderr, "korvanta-xsink: cannot write %s\n", output.c_str());
        status = 2;
    }
    // The input context goes before its input method and both before the display, in the reverse
    // order of their creation.
    XDestroyIC(s.ic);
    XCloseIM(s.im);
    XCloseDisplay(s.display);
    return status;
}
