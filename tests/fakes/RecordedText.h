#pragma once
// What the key events recorded by the recording key output amount to.
#include <map>
#include <string>
#include <vector>

#include "core/TypedText.h"
#include "platform/KeyOutput.h"
#include "platform/recording/RecordingKeyOutput.h"

// The text the recorded events type on a US layout.
inline std::string RecordedText_typed()
{
    TypedText t;
    TypedText_reset(t);
    for (const RecordedKeyEvent& e : RecordingKeys_events())
        TypedText_keyEvent(t, e.code, (e.flags & PLATFORM_KEY_UP) != 0);
    return TypedText_text(t);
}

// Keys whose last recorded event was a key-down, in code order.
inline std::vector<int> RecordedText_keysLeftDown()
{
    std::map<int, bool> down;
    for (const RecordedKeyEvent& e : RecordingKeys_events())
        down[e.code] = (e.flags & PLATFORM_KEY_UP) == 0;
    std::vector<int> held;
    for (auto [code, isDown] : down)
        if (isDown)
            held.push_back(code);
    return held;
}
