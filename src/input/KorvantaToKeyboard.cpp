#include "input/KorvantaToKeyboard.h"

#include <string>

#include "core/ErrorCodes.h"
#include "device/Korvanta.h"
#include "device/KorvantaCommands.h"
#include "core/KorvantaKeyBytes.h"
#include "core/KvfKeys.h"
#include "core/Status.h"
#include "output/DisplayManager.h"
#include "output/Keyboard.h"
#include "output/SyllableStack.h"
#include "rules/KvfLogic.h"

namespace {

constexpr uint8_t SHIFT_KEY = 0x22;
constexpr int VERSION_SIZE = 512;

keys collected;
int count;
int shift;
int stopRepeating;
status typing;
LockCallback lockChanged;
KvfLogic* logic;
std::string characterTablePath = "VkKeyScanChars.txt";

ErrorCode CheckCorrectKorvanta(uint8_t repeatParam)
{
    KorvantaEcho(); // the first echo may meet bytes left over on the line
    if (ErrorCode result = KorvantaEcho())
        return result;
    char version[VERSION_SIZE];
    if (ErrorCode result = GetKorvantaVersion(version, VERSION_SIZE))
        return result;
    if (ErrorCode result = ResetKorvanta())
        return result;
    return SetKorvantaRepeatParam(repeatParam);
}

void ResetCollectedKeys()
{
    collected = keys{};
    count = 0;
    shift = 0;
    stopRepeating = 0;
}

void ProcessReadyKeys(int repeating)
{
    status_beginChord(typing, repeating, GetSyllableCount() == 0);
    const int oldLockFlags = calculateLockFlags(typing);
    if (logic)
        KvfLogic_process(logic, &typing, collected.left, collected.middle, collected.right, collected.function,
                         collected.special);
    // The chord's typing is done: its key events leave together, before the next byte is awaited.
    FlushKeyEvents();
    const int newLockFlags = calculateLockFlags(typing);
    if (lockChanged && oldLockFlags != newLockFlags)
        lockChanged(newLockFlags);
}

void ProcessKey(uint8_t keyByte)
{
    if (keyByte == KORVANTA_KEY_REPEAT) {
        if (!stopRepeating)
            ProcessReadyKeys(1);
        return;
    }
    if (keyByte == KORVANTA_KEY_CHORD_END) {
        ProcessReadyKeys(0);
        ResetCollectedKeys();
        return;
    }
    stopRepeating = typing.currentRepeating;
    if (keyByte & KORVANTA_KEY_RELEASE) {
        --count;
        if ((keyByte & ~KORVANTA_KEY_RELEASE) == SHIFT_KEY)
            shift = 0;
        // Only the shift key is still held: the chord is complete, and shift carries over
        // into the next one.
        if (count == 1 && shift) {
            ProcessReadyKeys(0);
            ResetCollectedKeys();
            ProcessKey(SHIFT_KEY);
        }
        return;
    }
    ++count;
    if (keyByte == SHIFT_KEY)
        shift = 1;
    KvfKeys_setKey(collected.left, collected.middle, collected.right, collected.function, collected.special, keyByte);
}

// Everything of a connection after the port is open. Nothing here throws: running out of
// memory comes back as ERROR_RULES_MEMORY like any other failure.
ErrorCode StartConnection(uint8_t repeatParam, const char* const* files)
{
    if (ErrorCode result = CheckCorrectKorvanta(repeatParam))
        return result;
    if (logic) {
        KvfLogic_delete(logic);
        logic = nullptr;
    }
    ErrorCode result = ERROR_NONE;
    logic = KvfLogic_create(files, &result);
    if (!logic)
        return result;
    ResetCollectedKeys();
    return InitializeDisplayManager(characterTablePath.c_str());
}

} // namespace

int InitializeK2K(int millis, const char* port, uint8_t repeatParam, const char* const* files,
                  LockCallback lockCallback)
{
    SetDelay(millis);
    AllowTyping();
    status_reset(typing);
    // A failed open has closed the port itself; from here on every failure closes it.
    if (ErrorCode result = OpenKorvanta(port))
        return result;
    if (ErrorCode result = StartConnection(repeatParam, files)) {
        TerminateK2K();
        return result;
    }
    lockChanged = lockCallback;
    return ERROR_NONE;
}

int ProcessK2K()
{
    uint8_t in = 0;
    const int result = GetKorvantaChar(&in);
    if (result == 0) {
        ProcessKey(in);
        return 0;
    }
    return result == ERROR_PORT_READ_TIMEOUT ? 0 : result;
}

int TerminateK2K()
{
    // A modifier the typing still holds down would stay pressed for the system after the
    // connection ends, turning every key of the ordinary keyboard into a shortcut.
    ReleaseDeadKeys();
    // A key of an instruction whose typing was interrupted between its key-down and key-up.
    ReleaseHeldKeys();
    FlushKeyEvents();
    // An interrupt ends with its connection.
    AllowTyping();
    if (logic) {
        KvfLogic_delete(logic);
        logic = nullptr;
    }
    return CloseKorvanta();
}

void InterruptK2K() { RequestTypingStop(); }

void SetCharacterTablePath(const char* path) { characterTablePath = path ? path : "VkKeyScanChars.txt"; }
