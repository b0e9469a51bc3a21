// One connection behind the fake serial port: the command exchange with any reply bytes and
// any failures, then chord collection, interpretation and typing of whatever the device
// sends, then the end of the connection. The input is what the reads answer, in order; the
// byte ESCAPE starts a two-byte event instead of a byte. Afterwards the port must be closed
// and no key may be left down.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/ErrorCodes.h"
#include "fakes/FakeSerialPort.h"
#include "fakes/RecordedText.h"
#include "fakes/TestFiles.h"
#include "input/KorvantaToKeyboard.h"
#include "platform/recording/RecordingKeyOutput.h"
#include "rules/source/KvfCompiler.h"
#include "rules/source/KvfWriter.h"

constexpr uint8_t ESCAPE = 0xFE;
enum Event : uint8_t { LITERAL_ESCAPE = 0, TIME_OUT = 1, READ_FAILS = 2, NEXT_WRITE_FAILS = 3, OPEN_FAILS = 4 };

static std::string compileSample(const char* source, const char* name)
{
    std::string text;
    if (FILE* f = std::fopen(source, "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, n);
        std::fclose(f);
    }
    KvfFileRecords file;
    std::vector<KvfDiagnostic> diagnostics;
    if (text.empty() || KvfCompiler_compile(text, source, file, diagnostics) != 0) {
        std::fprintf(stderr, "cannot compile %s\n", source);
        std::abort();
    }
    const std::string path = TestFiles_path(name);
    if (!KvfWriter_saveFile(file, path.c_str()))
        std::abort();
    return path;
}

// The sample language, symbols and booster, and the character table, made once.
static const std::vector<std::string>& ruleFiles()
{
    static const std::vector<std::string> files = [] {
        std::string printable;
        for (int c = 0x20; c < 0x7F; ++c)
            printable.push_back(static_cast<char>(c));
        SetCharacterTablePath(TestFiles_write("fuzz-chars.txt", printable).c_str());
        return std::vector<std::string>{
            compileSample(KORVANTA_DATA_DIR "/language/english.rules", "english.kvf"),
            compileSample(KORVANTA_DATA_DIR "/symbols/standard.rules", "standard.kvf"),
            compileSample(KORVANTA_DATA_DIR "/boosters/words.rules", "words.bst"),
        };
    }();
    return files;
}

static void queueAnswers(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != ESCAPE) {
            FakeSerialPort_queueBytes({data[i]});
            continue;
        }
        if (++i == size)
            break;
        switch (data[i] % 5) {
        case LITERAL_ESCAPE: FakeSerialPort_queueBytes({ESCAPE}); break;
        case TIME_OUT: FakeSerialPort_queueReadCode(ERROR_PORT_READ_TIMEOUT); break;
        case READ_FAILS: FakeSerialPort_queueReadCode(ERROR_PORT_READ); break;
        case NEXT_WRITE_FAILS: FakeSerialPort_queueWriteCode(ERROR_PORT_WRITE); break;
        case OPEN_FAILS: FakeSerialPort_failNextOpen(ERROR_PORT_OPEN); break;
        }
    }
}

static void lockChanged(int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string>& files = ruleFiles();
    const char* names[] = {files[0].c_str(), files[1].c_str(), files[2].c_str(), nullptr};
    FakeSerialPort_reset();
    RecordingKeys_reset();
    queueAnswers(data, size);
    if (InitializeK2K(0, "/dev/ttyS0", 0x2B, names, lockChanged) == 0) {
        while (FakeSerialPort_pendingReads() > 0 && ProcessK2K() == 0) {
        }
        TerminateK2K();
    }
    if (!FakeSerialPort_openHandles().empty()) {
        std::fprintf(stderr, "the port was left open\n");
        std::abort();
    }
    if (!RecordedText_keysLeftDown().empty()) {
        std::fprintf(stderr, "a key was left down after the connection ended\n");
        std::abort();
    }
    return 0;
}
