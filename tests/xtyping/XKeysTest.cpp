// The X key output typing into a real X server (the test display), read back by an X
// application, on a US layout and on a German one, which moves letters and punctuation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "XSession.h"
#include "platform/KeyOutput.h"
#include "platform/linux/XKeys.h"
#include "core/CodePage850.h"

namespace {

constexpr int UP = PLATFORM_KEY_UP, EXT = PLATFORM_KEY_EXTENDED;
constexpr uint8_t SHIFT = 0x10, CONTROL = 0x11, ALT = 0x12, F24 = 0x87;

void down(uint8_t vk, int flags = 0) { XKeys_sendKeyEvent(vk, flags); }
void up(uint8_t vk, int flags = 0) { XKeys_sendKeyEvent(vk, flags | UP); }
void tap(uint8_t vk, int flags = 0)
{
    down(vk, flags);
    up(vk, flags);
}
void with(uint8_t modifier, uint8_t vk, int modifierFlags = 0)
{
    down(modifier, modifierFlags);
    tap(vk);
    up(modifier, modifierFlags);
}
void altCode(const char* digits)
{
    down(ALT);
    for (const char* d = digits; *d; ++d)
        tap(static_cast<uint8_t>(0x60 + (*d - '0')));
    up(ALT);
}

// Keycodes of the server that have any keysym.
int keycodesInUse(Display* display)
{
    int min = 0, max = 0, perKeycode = 0;
    XDisplayKeycodes(display, &min, &max);
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &perKeycode);
    int used = 0;
    for (int k = 0; k <= max - min; ++k)
        for (int i = 0; i < perKeycode; ++i)
            if (syms[k * perKeycode + i] != NoSymbol) {
                ++used;
                break;
            }
    XFree(syms);
    return used;
}

class XKeysOnLayout : public ::testing::TestWithParam<std::string> {
protected:
    XSink sink;
    char error[256] = {};

    void SetUp() override
    {
        if (!XSession_display())
            GTEST_SKIP() << "no test display: KORVANTA_TEST_DISPLAY is set by scripts/test";
        ASSERT_TRUE(XSession_setLayout(GetParam()));
        std::string why;
        ASSERT_TRUE(sink.start(name(), &why, {"--stop-key", "F24"})) << why;
        ASSERT_EQ(XKeys_open(nullptr, error, sizeof error), 1) << error;
    }
    void TearDown() override
    {
        XKeys_close();
        if (XSession_display()) {
            sink.finish(0);
            EXPECT_TRUE(XSession_setLayout("us"));
        }
    }
    // Ends the typing with the key the sink stops at, and reads what it recorded.
    std::string typed()
    {
        tap(F24);
        return sink.finish();
    }
    static std::string name()
    {
        std::string n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : n)
            if (c == '/')
                c = '-';
        return n;
    }
    bool german() const { return GetParam() == "de"; }
};

TEST_P(XKeysOnLayout, VirtualKeysTypeWhatWindowsWouldOnTheLayout)
{
    with(SHIFT, 'H');
    for (uint8_t vk : {'E', 'L', 'L', 'O'})
        tap(vk);
    tap(0xBC);
    tap(0x20);
    tap('Z'); // the letter z and y wherever the layout has them
    tap('Y');
    tap(0xBE);
    tap(0xBD);
    with(SHIFT, 0xBB); // the key that types + : shifted it is + on US, * on German
    tap('4');
    tap('2');
    tap('X');
    tap(0x08);
    tap(0x0D);
    tap(0x09);
    tap(0x25);
    tap(0x74);
    tap(0x7C); // F13: no key on either layout, typed through a spare keycode
    with(CONTROL, 'A');
    tap(0x67); // keypad 7 types 7 whatever Num Lock says, as on Windows
    tap(0x6A);
    altCode("130");
    altCode("0128");
    with(ALT, 'F');
    with(CONTROL, 'B', EXT);
    tap(0xBA); // US semicolon key; the German layout has o umlaut there
    const std::string expected = std::string("Hello, zy.-") + (german() ? "*" : "+") +
                                 "42\n\t{Left}{F5}{F13}{Ctrl+A}7*\xC3\xA9\xE2\x82\xAC{Alt+F}{Ctrl+B}" +
                                 (german() ? "\xC3\xB6" : ";");
    EXPECT_EQ(typed(), expected);
}

TEST_P(XKeysOnLayout, CharactersTypeThroughTheKeysTheLayoutAnswers)
{
    // Code page 850: e acute, sharp s, u umlaut, n tilde, capital E acute.
    const std::string text = "Hello, World! zY @/;:[]{}~\\|\"'<>?#$%^&*()_+=-` 0123456789 \x82\xE1\x81\xA4\x90";
    // As the engine does: every character asked first, then the keys sent.
    std::vector<int16_t> keys;
    for (char c : text)
        keys.push_back(XKeys_vkKeyScan(c));
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "character " << i);
        ASSERT_NE(keys[i], -1);
        if (keys[i] & 0x100)
            down(SHIFT);
        tap(static_cast<uint8_t>(keys[i] & 0xFF));
        if (keys[i] & 0x100)
            up(SHIFT);
    }
    EXPECT_EQ(typed(), CodePage850_toUtf8(text));
}

TEST_P(XKeysOnLayout, KeyScanAndScanCodesComeFromTheLayout)
{
    struct Expect {
        char c;
        int16_t us, de;
    };
    const Expect keys[] = {
        {'a', 0x41, 0x41}, {'z', 0x5A, 0x5A},   {'Z', 0x15A, 0x15A}, {'y', 0x59, 0x59},
        {'1', 0x31, 0x31}, {'!', 0x131, 0x131}, {'/', 0xBF, 0x137},  {'+', 0x1BB, 0xBB},
        {'-', 0xBD, 0xBD}, {' ', 0x20, 0x20},   {'\r', 0x0D, 0x0D},
    };
    for (const Expect& k : keys)
        EXPECT_EQ(XKeys_vkKeyScan(k.c), german() ? k.de : k.us) << "character " << k.c;
    // What no key types without AltGr is lent an unassigned code, without Shift.
    const int16_t at = XKeys_vkKeyScan('@');
    if (german()) {
        EXPECT_EQ(at & 0x100, 0);
        EXPECT_TRUE((at >= 0x88 && at <= 0x8F) || (at >= 0x97 && at <= 0x9F) || (at >= 0x3A && at <= 0x40) ||
                    at == 0x0E || at == 0x0F || (at >= 0xD8 && at <= 0xDA) || at == 0xE8)
            << at;
    } else {
        EXPECT_EQ(at, 0x132);
    }
    EXPECT_EQ(XKeys_vkKeyScan('\x01'), -1);

    // The scan code of the key's place: the German z is where the US y is.
    EXPECT_EQ(XKeys_mapVirtualKey('A'), 0x1Eu);
    EXPECT_EQ(XKeys_mapVirtualKey('Z'), german() ? 0x15u : 0x2Cu);
    EXPECT_EQ(XKeys_mapVirtualKey(0x25), 0x4Bu);
    EXPECT_EQ(XKeys_mapVirtualKey(0x10), 0x2Au);
    EXPECT_EQ(XKeys_mapVirtualKey(0x300), 0u);
    tap(F24);
}

TEST_P(XKeysOnLayout, ManyCharactersThroughTheFewSpareKeycodes)
{
    // More different characters than there are spares: each spare is mapped again only once
    // the application has read what it typed before.
    std::string expected;
    for (int code = 176; code < 224; ++code) {
        altCode(std::to_string(code).c_str());
        CodePage850_appendUtf8(expected, CodePage850_toUnicode(static_cast<uint8_t>(code)));
    }
    EXPECT_EQ(typed(), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, XKeysOnLayout, ::testing::Values("us", "de"),
                         [](const auto& testCase) { return testCase.param; });

class XKeys : public ::testing::Test {
protected:
    char error[256] = {};
    void SetUp() override
    {
        if (!XSession_display())
            GTEST_SKIP() << "no test display: KORVANTA_TEST_DISPLAY is set by scripts/test";
        ASSERT_TRUE(XSession_setLayout("us"));
    }
    void TearDown() override { XKeys_close(); }
};

TEST_F(XKeys, NumLockIsTheServers)
{
    ASSERT_EQ(XKeys_open(nullptr, error, sizeof error), 1) << error;
    const int before = XKeys_numLock();
    tap(0x90);
    EXPECT_EQ(XKeys_numLock(), before ? 0 : 1);
    tap(0x90);
    EXPECT_EQ(XKeys_numLock(), before);
}

TEST_F(XKeys, ClosingLetsGoOfHeldKeysAndEmptiesTheSpares)
{
    Display* display = XOpenDisplay(XSession_display());
    ASSERT_NE(display, nullptr);
    const int inUse = keycodesInUse(display);
    ASSERT_EQ(XKeys_open(nullptr, error, sizeof error), 1) << error;
    down(CONTROL);
    down(SHIFT);
    down(0x5C, EXT);
    down(0x86); // F23, held on a spare keycode
    altCode("130");
    XKeys_sendKeyEvent(static_cast<uint8_t>(XKeys_vkKeyScan('\x9C') & 0xFF), 0); // pound sign, a lent code
    XKeys_numLock(); // a round trip: the server has had every key event
    const std::string held = XSession_pressedKeys();
    for (const char* name : {" Control_L\n", " Shift_L\n", " Super_R\n", " F23\n", " sterling\n"})
        EXPECT_NE(held.find(name), std::string::npos) << name << " is not down:\n" << held;
    EXPECT_GT(keycodesInUse(display), inUse);
    XKeys_close();
    EXPECT_EQ(XSession_pressedKeys(), "");
    EXPECT_EQ(keycodesInUse(display), inUse);
    XCloseDisplay(display);
}

TEST_F(XKeys, ConnectingToNoServerSaysWhy)
{
    EXPECT_EQ(XKeys_open(":65000", error, sizeof error), 0);
    EXPECT_STREQ(error, "X display :65000: cannot connect");
    XKeys_sendKeyEvent('A', 0);
    EXPECT_EQ(XKeys_vkKeyScan('a'), -1);
}

} // namespace
