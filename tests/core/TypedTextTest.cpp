/*
 * Checks that TypedText turns a stream of virtual-key presses and releases into the text a
 * US-layout user would have typed, and that the code page 850 conversions round-trip. Each table
 * case goes through render, which uses one fresh TypedText, so no held key or text carries over
 * from one case to the next.
 */
#include <gtest/gtest.h>

#include "core/TypedText.h"
#include "core/CodePage850.h"

namespace {

// One key transition: vk is the virtual-key code, and up is true for a release and false for a
// press.
struct Event {
    uint8_t vk;
    bool up;
};

// Reset comes before the first event so each case starts from an empty text with no key held;
// events are fed in the order listed.
std::string render(std::initializer_list<Event> events)
{
    TypedText t;
    TypedText_reset(t);
    for (const Event& e : events)
        TypedText_keyEvent(t, e.vk, e.up);
    return TypedText_text(t);
}

TEST(TypedText, RendersKeysOnAUsLayout)
{
    struct Case {
        const char* name;
        std::initializer_list<Event> events;
        std::string expected;
    };
    // In the first alt-code case Alt (0x12) is held while NumPad1, NumPad3 and NumPad0 (0x61,
    // 0x63, 0x60) are pressed, giving 130; releasing Alt types code page 850 byte 0x82, which maps
    // to U+00E9 and comes out as UTF-8. Key-ups alone add nothing, and a backspace with no text
    // left to remove is written as a key name.
    const Case cases[] = {
        {"letters", {{0x48, false}, {0x48, true}, {0x49, false}, {0x49, true}}, "hi"},
        {"shifted letter and digit", {{0x10, false}, {0x41, false}, {0x41, true}, {0x31, false}, {0x10, true}}, "A!"},
        {"punctuation",
         {{0xBE, false}, {0xBC, false}, {0x10, false}, {0xBF, false}, {0xDE, false}, {0x10, true}},
         ".,?\""},
        {"space, enter, tab", {{0x20, false}, {0x0D, false}, {0x09, false}}, " \n\t"},
        {"backspace removes a character", {{0x41, false}, {0x42, false}, {0x08, false}}, "a"},
        {"backspace on nothing", {{0x08, false}}, "{Backspace}"},
        {"alt code 130 is e acute",
         {{0x12, false}, {0x61, false}, {0x61, true}, {0x63, false}, {0x60, false}, {0x12, true}},
         "\xC3\xA9"},
        {"alt code 7 is a bullet", {{0x12, false}, {0x67, false}, {0x12, true}}, "\xE2\x80\xA2"},
        {"control shortcut", {{0x11, false}, {0x43, false}, {0x43, true}, {0x11, true}}, "{Ctrl+C}"},
        {"shift with a navigation key", {{0x10, false}, {0x24, false}, {0x24, true}, {0x10, true}}, "{Shift+Home}"},
        {"named keys", {{0x25, false}, {0x74, false}, {0x2E, false}}, "{Left}{F5}{Delete}"},
        {"escape types no text", {{0x1B, false}, {0x10, false}, {0x1B, false}}, "{Esc}{Shift+Esc}"},
        {"a code without a key", {{0x07, false}}, "{VK_07}"},
        {"shifted enter and space", {{0x10, false}, {0x0D, false}, {0x20, false}, {0x10, true}}, "\n "},
        {"keypad digits without alt", {{0x64, false}, {0x6B, false}}, "4+"},
        {"alt with another key", {{0x12, false}, {0x46, false}, {0x12, true}}, "{Alt+F}"},
        {"key-ups type nothing", {{0x41, true}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(c.events), c.expected) << c.name;
}

TEST(CodePage850, RoundTripsEveryCharacterAbove0x7F)
{
    // Converting every byte from 0x80 to 0xFF to Unicode and back must give the same byte, so no
    // two of these bytes share a code point.
    for (int b = 0x80; b <= 0xFF; ++b)
        EXPECT_EQ(CodePage850_fromUnicode(CodePage850_toUnicode(static_cast<uint8_t>(b))), b) << b;
    EXPECT_EQ(CodePage850_toUnicode(0x82), 0x00E9u);
    EXPECT_EQ(CodePage850_toUnicode(0xFA), 0x00B7u);
    // A code point outside the code page converts to 0.
    EXPECT_EQ(CodePage850_fromUnicode(0x20AC), 0) << "the euro sign is not in the code page";
    // The ASCII byte passes through unchanged while 0x82 becomes its two-byte UTF-8 form.
    EXPECT_EQ(CodePage850_toUtf8("a\x82"), "a\xC3\xA9");
}

} // namespace
