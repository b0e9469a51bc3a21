#include "input/KorvantaToKeyboard.h"

#include <string>

#include "core/ErrorCodes.h"
#include "device/Korvanta.h"
#include "device/KorvantaCommands.h"
#include "core/KvfKeys.h"
#include "core/Status.h"
#include "output/DisplayManager.h"
#include "output/Keyboard.h"
#include "output/SyllableStack.h"
#include "rules/KvfLogic.h"

namespace {

constexpr uint8_t REPEAT_BYTE = 0xEF;
constexpr uint8_t CHORD_END_BYTE = 0xFF;
constexpr uint8_t RELEASE_BIT = 0x80;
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

int CheckCorrectKorvanta(uint8_t repeatParam)
{
    KorvantaEcho(); // the first echo may meet bytes left over on the line
    if (int result = KorvantaEcho())
        return result;
    char version[VERSION_SIZE];
    if (int result = GetKorvantaVersion(version, VERSION_SIZE))
        return result;
    if (int result = ResetKorvanta())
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
    const int newLockFlags = calculateLockFlags(typing);
    if (lockChanged && oldLockFlags != newLockFlags)
        lockChanged(newLockFlags);
}

void ProcessKey(uint8_t keyByte)
{
    if (keyByte == REPEAT_BYTE) {
        if (!stopRepeating)
            ProcessReadyKeys(1);
        return;
    }
    if (keyByte == CHORD_END_BYTE) {
        ProcessReadyKeys(0);
        ResetCollectedKeys();
        return;
    }
    stopRepeating = typing.currentRepeating;
    if (keyByte & RELEASE_BIT) {
        --count;
        if ((keyByte & ~RELEASE_BIT) == SHIFT_KEY)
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

} // namespace

int InitializeK2K(int millis, const char* port, uint8_t repeatParam, const char* const* files,
                  LockCallback lockCallback)
{
    SetDelay(millis);
    status_reset(typing);
    if (int result = OpenKorvanta(port))
        return result;
    if (int result = CheckCorrectKorvanta(repeatParam)) {
        TerminateK2K();
        return result;
    }
    if (logic) {
        KvfLogic_delete(logic);
        logic = nullptr;
    }
    int result = 0;
    logic = KvfLogic_create(files, &result);
    if (!logic) {
        TerminateK2K();
        return result;
    }
    ResetCollectedKeys();
    if ((result = InitializeDisplayManager(characterTablePath.c_str()))) {
        TerminateK2K();
        return result;
    }
    lockChanged = lockCallback;
    return 0;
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
    if (logic) {
        KvfLogic_delete(logic);
        logic = nullptr;
    }
    return CloseKorvanta();
}

void SetCharacterTablePath(const char* path) { characterTablePath = path ? path : "VkKeyScanChars.txt"; }
