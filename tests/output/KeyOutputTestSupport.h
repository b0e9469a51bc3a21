#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "core/Status.h"
#include "output/DisplayManager.h"
#include "output/Keyboard.h"
#include "platform/KeyOutput.h"
#include "platform/recording/RecordingKeyOutput.h"
#include "fakes/TestFiles.h"

inline void PrintTo(const RecordedKeyEvent& e, std::ostream* os)
{
    *os << ((e.flags & PLATFORM_KEY_UP) ? "up" : "down") << ((e.flags & PLATFORM_KEY_EXTENDED) ? "-ext" : "") << " 0x"
        << std::hex << std::setw(2) << std::setfill('0') << int(e.code) << " scan 0x" << std::setw(2) << int(e.scan)
        << std::dec;
}

inline void PrintTo(const RecordedFlush& f, std::ostream* os)
{
    *os << "flush after " << f.events << " events, " << f.clockReads << " clock reads";
}

namespace keytest {

// Every virtual key gets its own scan code, with a high byte the emitter has to strip. A
// distinct code per key shows that the scan code belongs to the key actually sent (a
// navigation key and its keypad key share one in a real layout).
inline uint8_t scanOf(unsigned vk) { return static_cast<uint8_t>((vk * 3 + 0x11) & 0xFF); }

inline void useDistinctScanCodes()
{
    for (unsigned vk = 0; vk < 256; ++vk)
        RecordingKeys_setScanCode(vk, 0x4200u | scanOf(vk));
}

inline RecordedKeyEvent down(unsigned vk) { return {static_cast<uint8_t>(vk), scanOf(vk), 0}; }
inline RecordedKeyEvent up(unsigned vk) { return {static_cast<uint8_t>(vk), scanOf(vk), PLATFORM_KEY_UP}; }
inline RecordedKeyEvent downExt(unsigned vk) { return {static_cast<uint8_t>(vk), scanOf(vk), PLATFORM_KEY_EXTENDED}; }
inline RecordedKeyEvent upExt(unsigned vk)
{
    return {static_cast<uint8_t>(vk), scanOf(vk), PLATFORM_KEY_UP | PLATFORM_KEY_EXTENDED};
}

// Key-down then key-up of one key.
inline void tap(std::vector<RecordedKeyEvent>& events, unsigned vk)
{
    events.push_back(down(vk));
    events.push_back(up(vk));
}

// The events of one character typed as Alt + its decimal value on the keypad.
inline void altCode(std::vector<RecordedKeyEvent>& events, unsigned value)
{
    events.push_back(down(0x12));
    for (char d : std::to_string(value))
        tap(events, 0x60u + static_cast<unsigned>(d - '0'));
    events.push_back(up(0x12));
}

inline std::vector<RecordedKeyEvent> backspaces(int n)
{
    std::vector<RecordedKeyEvent> events;
    for (int i = 0; i < n; ++i)
        tap(events, 0x08);
    return events;
}

// A fresh key output for every test: recorder reset, distinct scan codes, no wait, an empty
// character table loaded (which also empties the deletion history and forgets held keys).
class KeyOutputTest : public ::testing::Test {
protected:
    status typing{};

    void SetUp() override
    {
        RecordingKeys_reset();
        useDistinctScanCodes();
        SetDelay(0);
        ASSERT_EQ(loadTable("empty-table.txt", std::vector<unsigned char>{}), 0);
        status_reset(typing);
        typing.previousRepeating = typing.previousCapitalAfter = 0;
        typing.previousSpaceAfter = SPACING_NONE;
    }

    void TearDown() override { SetDelay(0); }

    int loadTable(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        return InitializeDisplayManager(TestFiles_write(name, bytes).c_str());
    }
    int loadTable(const std::string& name, const std::string& text)
    {
        return loadTable(name, std::vector<unsigned char>(text.begin(), text.end()));
    }

    // The events recorded since the last call.
    std::vector<RecordedKeyEvent> takeEvents()
    {
        std::vector<RecordedKeyEvent> all = RecordingKeys_events();
        std::vector<RecordedKeyEvent> fresh(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    void send(std::initializer_list<virtualKey> instructions)
    {
        for (virtualKey k : instructions)
            SendKeyWithDeadKeysToApp(k);
    }

private:
    size_t seen = 0;
};

} // namespace keytest
