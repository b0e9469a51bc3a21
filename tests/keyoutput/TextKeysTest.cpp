/*
 * Tests the text key output, which turns virtual-key events into characters on a stdio stream. It
 * covers letters cased by Shift, Alt codes typed on the keypad, Ctrl shortcuts as braced names,
 * Backspace as an erase sequence, Num Lock, and a line end at close. Each case opens TextKeys on a
 * memory stream, sends events and compares everything written so far. The checks therefore also
 * pin when output leaves: only at TextKeys_flush or TextKeys_close.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/KeyOutput.h"
#include "platform/linux/TextKeys.h"

namespace {

// A flags value of 0 is a press; UP marks the release.
constexpr int UP = PLATFORM_KEY_UP;

// A stream in memory whose contents can be read at any time.
class MemoryStream {
public:
    // data_ and size_ are updated by the stream itself at each fflush or fclose.
    MemoryStream() { stream_ = open_memstream(&data_, &size_); }
    ~MemoryStream()
    {
        // fclose comes before free because the stream owns data_ until it is closed.
        std::fclose(stream_);
        std::free(data_);
    }
    FILE* get() { return stream_; }
    // What has reached the stream so far: the writer flushes, nothing is flushed here.
    std::string written() const { return std::string(data_ ? data_ : "", size_); }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    FILE* stream_;
};

// Types a key once: a press followed by its release.
void tap(uint8_t vk)
{
    TextKeys_sendKeyEvent(vk, 0);
    TextKeys_sendKeyEvent(vk, UP);
}

TEST(TextKeys, WritesTheCompleteCharactersAtTheFlush)
{
    MemoryStream out;
    TextKeys_open(out.get());
    TextKeys_sendKeyEvent(0x10, 0);
    TextKeys_flush();
    EXPECT_EQ(out.written(), "") << "Shift alone types nothing";
    // Shift is still held, so 'H' comes out capital. 'I' is tapped after Shift's release and comes
    // out lowercase.
    TextKeys_sendKeyEvent('H', 0);
    EXPECT_EQ(out.written(), "") << "nothing leaves before the flush";
    TextKeys_flush();
    EXPECT_EQ(out.written(), "H") << "the key-down typed it";
    TextKeys_sendKeyEvent('H', UP);
    TextKeys_sendKeyEvent(0x10, UP);
    tap('I');
    TextKeys_flush();
    EXPECT_EQ(out.written(), "Hi");
    // An Alt code is complete at Alt's release.
    TextKeys_sendKeyEvent(0x12, 0);
    // 0x61, 0x63 and 0x60 are keypad 1, 3 and 0, forming Alt code 130. Nothing is written at the
    // flush while Alt is still down.
    tap(0x61);
    tap(0x63);
    tap(0x60);
    TextKeys_flush();
    EXPECT_EQ(out.written(), "Hi");
    TextKeys_sendKeyEvent(0x12, UP);
    TextKeys_flush();
    EXPECT_EQ(out.written(), "Hi\xC3\xA9");
    // Ctrl with a letter is written as the shortcut's name in braces, not as a character.
    TextKeys_sendKeyEvent(0x11, 0);
    tap('C');
    TextKeys_sendKeyEvent(0x11, UP);
    TextKeys_flush();
    EXPECT_EQ(out.written(), "Hi\xC3\xA9{Ctrl+C}");
    tap('D');
    TextKeys_close();
    // The tapped 'D' is still pending, so close writes it in lowercase before the line end.
    EXPECT_EQ(out.written(), "Hi\xC3\xA9{Ctrl+C}d\n") << "what is left is written and the line ended at close";
}

TEST(TextKeys, BackspaceTakesTheCharacterBackOnTheTerminal)
{
    MemoryStream out;
    TextKeys_open(out.get());
    tap('A');
    tap('B');
    // 0x08 erases the 'b' just typed with backspace, space, backspace.
    tap(0x08);
    TextKeys_flush();
    EXPECT_EQ(out.written(), "ab\b \b");
    tap(0x08);
    tap(0x08);
    TextKeys_flush();
    // The first of these Backspaces erases 'a'. With nothing of this line left, the second is
    // written by name.
    EXPECT_EQ(out.written(), "ab\b \b\b \b{Backspace}") << "with nothing left, the key is named";
    // 0x0D (Enter) writes the line end itself, so close adds none.
    tap(0x0D);
    TextKeys_close();
    EXPECT_EQ(out.written(), "ab\b \b\b \b{Backspace}\n") << "no second line end after Enter";
}

TEST(TextKeys, NumLockStartsOnAndTogglesWithItsKey)
{
    MemoryStream out;
    TextKeys_open(out.get());
    // Num Lock reads 1 right after open, and each tap of 0x90 flips it.
    EXPECT_EQ(TextKeys_numLock(), 1);
    tap(0x90);
    EXPECT_EQ(TextKeys_numLock(), 0);
    tap(0x90);
    EXPECT_EQ(TextKeys_numLock(), 1);
    TextKeys_close();
}

TEST(TextKeys, ALongTextIsWrittenWhole)
{
    MemoryStream out;
    TextKeys_open(out.get());
    std::string expected;
    // 10000 characters check that nothing pending is cut off, however long it grows before close.
    for (int i = 0; i < 10000; ++i) {
        tap(static_cast<uint8_t>('A' + i % 26));
        expected += static_cast<char>('a' + i % 26);
    }
    // Backspace still erases the last of the long text.
    tap(0x08);
    expected += "\b \b";
    TextKeys_close();
    EXPECT_EQ(out.written(), expected + "\n");
}

} // namespace
