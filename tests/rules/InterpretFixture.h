#pragma once
// A loaded rule set typing through the recording key output, with the chord input's status
// rotation before every chord, and the typed text read back from the recorded events.
#include <gtest/gtest.h>

#include "RuleFixtures.h"
#include "fakes/RecordedText.h"
#include "core/Status.h"
#include "output/DisplayManager.h"
#include "output/SyllableStack.h"
#include "core/TypedText.h"
#include "platform/KeyOutput.h"
#include "platform/recording/RecordingKeyOutput.h"

struct Chord {
    int16_t left = 0, middle = 0, right = 0, function = 0, special = 0;
};

class InterpretFixture : public ::testing::Test {
protected:
    Loaded loaded;
    status st{};

    void load(const std::vector<KvfFileRecords>& files)
    {
        std::vector<std::string> paths;
        for (size_t i = 0; i < files.size(); ++i)
            paths.push_back(writeRuleFile("interpret" + std::to_string(i) + ".kvf", files[i]));
        loadFiles(loaded, paths);
        ASSERT_EQ(loaded.error, 0);
        std::string printable;
        for (int c = 0x20; c < 0x7F; ++c)
            printable.push_back(static_cast<char>(c));
        ASSERT_EQ(InitializeDisplayManager(TestFiles_write("VkKeyScanChars.txt", printable).c_str()), 0);
        RecordingKeys_reset();
        status_reset(st);
    }

    // The chord input's step before each interpretation, then the interpretation.
    void chord(const Chord& c, int repeating = 0)
    {
        status_beginChord(st, repeating, GetSyllableCount() == 0);
        KvfLogic_process(loaded.logic, &st, c.left, c.middle, c.right, c.function, c.special);
    }

    std::string typed() const { return RecordedText_typed(); }
};
