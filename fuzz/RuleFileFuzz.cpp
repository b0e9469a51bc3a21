// A rule file loaded through the real loader, then chords interpreted with the loaded set and
// typed into the recording key output. The input is the rule file, optionally followed by
// CHORD_MARK and a chord stream: a byte below 0x80 presses the key of that code (codes the
// device does not have are ignored), a byte from 0x80 on ends the chord and interprets it.
// Without the mark the whole input serves as both.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzTarget.h"
#include "core/KvfKeys.h"
#include "core/Status.h"
#include "fakes/TestFiles.h"
#include "output/DisplayManager.h"
#include "platform/recording/RecordingKeyOutput.h"
#include "rules/KvfLogic.h"

static const char CHORD_MARK[] = "\n--chords--\n";

static void prepareOutput()
{
    static bool ready = false;
    if (ready)
        return;
    std::string printable;
    for (int c = 0x20; c < 0x7F; ++c)
        printable.push_back(static_cast<char>(c));
    InitializeDisplayManager(TestFiles_write("fuzz-chars.txt", printable).c_str());
    ready = true;
}

static void interpretChords(KvfLogic* logic, const uint8_t* bytes, size_t size)
{
    status typing;
    status_reset(typing);
    keys chord{};
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            if (b < KVF_KEY_CODE_COUNT)
                KvfKeys_setKey(chord.left, chord.middle, chord.right, chord.function, chord.special, b);
            continue;
        }
        typing.previousRepeating = typing.currentRepeating;
        typing.previousCapitalAfter = typing.currentCapitalAfter;
        typing.previousSpaceAfter = typing.currentSpaceAfter;
        typing.currentRepeating = b == 0xEF; // the device's repeat byte
        KvfLogic_process(logic, &typing, chord.left, chord.middle, chord.right, chord.function, chord.special);
        if (!typing.currentRepeating)
            chord = keys{};
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareOutput();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t mark = input.rfind(CHORD_MARK);
    const std::string ruleBytes = mark == std::string::npos ? input : input.substr(0, mark);
    const std::string chords = mark == std::string::npos ? input : input.substr(mark + std::strlen(CHORD_MARK));

    const std::string path = TestFiles_write("fuzz-rules.kvf", ruleBytes);
    const char* files[] = {path.c_str(), nullptr};
    ErrorCode error = ERROR_NONE;
    KvfLogic* logic = KvfLogic_create(files, &error);
    if (!logic)
        return 0;
    RecordingKeys_reset();
    ResetDisplayManager();
    interpretChords(logic, reinterpret_cast<const uint8_t*>(chords.data()), chords.size());
    ReleaseDeadKeys();
    KvfLogic_delete(logic);
    return 0;
}
