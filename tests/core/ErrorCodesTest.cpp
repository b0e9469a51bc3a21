/*
 * Pins the number the user sees for each error code and checks the descriptions. The codes fall
 * into groups of hundreds: 101–113 for the port, 201–204 for the device, 301–310 for rules and
 * 401–403 for chars. The ALL_CODES table drives both of the first two tests. The last test probes
 * the gaps just outside each group.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/ErrorCodes.h"

namespace {

struct CodeCase {
    ErrorCode code;
    int shown; // the number the user sees in "Korvanta Error %d"
};

// Every code with the number it must keep.
const CodeCase ALL_CODES[] = {
    {ERROR_PORT_OPEN, 101},
    {ERROR_PORT_READ_SETTINGS, 102},
    {ERROR_PORT_WRITE_SETTINGS, 103},
    {ERROR_PORT_EVENT_MASK, 104},
    {ERROR_PORT_QUEUE_SIZES, 105},
    {ERROR_PORT_TIMEOUTS, 106},
    {ERROR_PORT_PURGE, 107},
    {ERROR_PORT_CLEAR_BREAK, 108},
    {ERROR_PORT_WRITE, 109},
    {ERROR_PORT_WRITE_TIMEOUT, 110},
    {ERROR_PORT_READ, 111},
    {ERROR_PORT_READ_TIMEOUT, 112},
    {ERROR_PORT_CLOSE, 113},
    {ERROR_DEVICE_NO_RESET, 201},
    {ERROR_DEVICE_NO_LINE_END, 202},
    {ERROR_DEVICE_WRONG_VERSION, 203},
    {ERROR_DEVICE_NO_REPLY, 204},
    {ERROR_RULES_ALREADY_OPEN, 301},
    {ERROR_RULES_OPEN, 302},
    {ERROR_RULES_CLOSE, 303},
    {ERROR_RULES_MEMORY, 304},
    {ERROR_RULES_TRUNCATED, 305},
    {ERROR_RULES_UNKNOWN_COMPONENT, 306},
    {ERROR_RULES_BAD_STRUCTURE, 307},
    {ERROR_RULES_BAD_SYMBOL_TYPE, 308},
    {ERROR_RULES_NO_RULE_SET, 309},
    {ERROR_RULES_BAD_VERSION, 310},
    {ERROR_CHARS_OPEN, 401},
    {ERROR_CHARS_READ, 402},
    {ERROR_CHARS_CLOSE, 403},
};

TEST(ErrorCodes, KeepTheNumbersTheUserSees)
{
    EXPECT_EQ(ERROR_NONE, 0);
    // The enum value is cast to int so that it is compared as the plain number printed in the
    // user's message.
    for (const CodeCase& c : ALL_CODES)
        EXPECT_EQ(static_cast<int>(c.code), c.shown);
}

TEST(ErrorCodes, EachCodeHasADescriptionOfItsOwn)
{
    std::set<std::string> seen;
    for (const CodeCase& c : ALL_CODES) {
        // The description is copied into a std::string so that the set compares texts rather than
        // pointers.
        const std::string text = ErrorCode_describe(c.code);
        EXPECT_NE(text, "unknown error") << c.shown;
        // insert returns false in .second when the text is already in the set, which means two
        // codes share one description.
        EXPECT_TRUE(seen.insert(text).second) << c.shown << " shares its description: " << text;
    }
    EXPECT_STREQ(ErrorCode_describe(ERROR_NONE), "no error");
}

TEST(ErrorCodes, NumbersBetweenTheGroupsAreUnknown)
{
    // Each probe lies just outside a group: 100 before 101, 114 after 113, 205 after 204, 311
    // after 310, 404 after 403. It also tries -1 and 1, which sit around ERROR_NONE.
    for (int code : {-1, 1, 100, 114, 200, 205, 300, 311, 400, 404})
        EXPECT_STREQ(ErrorCode_describe(code), "unknown error") << code;
}

} // namespace
