// What a symbol rule does at typing time: whether it applies to a chord, and carrying out
// its output with the status changes that come with it.
#include "rules/KvfCharacter.h"
#include "rules/KvfSymbolRule.h"
#include "core/KvfKeys.h"
#include "output/DisplayManager.h"

namespace {

// Space before the output, decided from the rule's class and the one the last unit left.
int spaceBefore(int spaceBefore, int previous, int16_t special)
{
    // A NoSpace key in the chord wins over every spacing class.
    if (KvfKeys_hasNoSpace(special))
        return 0;
    if (previous == SPACING_NONE || spaceBefore == 2)
        return 0;
    if (previous == 1 || spaceBefore == 1)
        return 1;
    if (spaceBefore == 6 || previous == 6)
        return spaceBefore != previous ? 1 : 0;
    if (spaceBefore == 3 || spaceBefore == 4)
        return previous != SPACING_LEFT_ONLY ? 1 : 0;
    if (spaceBefore == 5)
        return 0;
    return 1;
}

int UpdateStatus(const KvfSymbolRule* rule, int16_t special, status* status)
{
    const output& out = rule->output;
    // capitalAfter 1 sets the pending capital and 2 clears it; any other value carries the
    // previous unit's state forward.
    if (out.capitalAfter == 1)
        status->currentCapitalAfter = 1;
    else if (out.capitalAfter == 2)
        status->currentCapitalAfter = 0;
    else
        status->currentCapitalAfter = status->previousCapitalAfter;

    // Only classes 1 to 6 replace the spacing carried forward, so 0 or 7 keep the previous one.
    if (out.spaceAfter >= 1 && out.spaceAfter <= 6)
        status->currentSpaceAfter = out.spaceAfter;
    else
        status->currentSpaceAfter = status->previousSpaceAfter;

    // Spacing before is judged against previousSpaceAfter, not the currentSpaceAfter just set for
    // this rule.
    return spaceBefore(out.spaceBefore, status->previousSpaceAfter, special);
}

// Any nonzero lock counts as on and becomes 0.
int toggled(int lock) { return lock == 0 ? 1 : 0; }

void runCommand(int code, status* status)
{
    // Capital and spacing state were already updated before a command runs. An unknown code
    // changes nothing further.
    switch (code) {
    case COMMAND_DELETE_SYLLABLE: DeleteSyllable(); break;
    case COMMAND_TOGGLE_KSHIFT: status->kshiftLock = toggled(status->kshiftLock); break;
    case COMMAND_TOGGLE_CAPS: status->capsLock = toggled(status->capsLock); break;
    case COMMAND_TOGGLE_NUM: status->numLock = toggled(status->numLock); break;
    // Reset turns off all four locks and the display manager, but leaves the pending capital and
    // spacing state as they are.
    case COMMAND_RESET:
        status->kshiftLock = 0;
        status->capsLock = 0;
        status->numLock = 0;
        status->funcLock = 0;
        ResetDisplayManager();
        break;
    case COMMAND_TOGGLE_FUNC: status->funcLock = toggled(status->funcLock); break;
    default: break;
    }
}

// Types a string output, its first character upper-cased when a capital is due. The
// rule's own text is left as it was.
void typeString(const char* text, int currentSpaceBefore, status* status)
{
    // A capital is due when caps lock is on or the previous unit asked for one. An empty text has
    // no first character to raise.
    if (text[0] == 0 || !(status->capsLock || status->previousCapitalAfter)) {
        MakeAndAddSyllable(text, currentSpaceBefore, status);
        return;
    }
    // The first character is swapped for the call and put back afterwards, so the rule's text
    // reads the same the next time it fires.
    char* writable = const_cast<char*>(text);
    const char first = writable[0];
    writable[0] = KvfCharacter_toUpper(first);
    MakeAndAddSyllable(writable, currentSpaceBefore, status);
    writable[0] = first;
}

} // namespace

int KvfSymbolRule_matches(const KvfSymbolRule* rule, int16_t left, int16_t middle, int16_t right, int16_t function,
                          int16_t special, int funcLock, int numLock, int shiftLock)
{
    // Both lock states must equal the rule's exactly, so a rule made without num-lock never fires
    // while num lock is on.
    if (rule->funcLock != funcLock || rule->numLock != numLock)
        return 0;
    // Without exact-match, NoSpace is dropped from the chord. If the rule has Shift and the KShift
    // lock is on, Shift counts as pressed. Example: rule special = Shift, chord special 0 and
    // shiftLock 1 make special Shift, so the rule matches.
    if (!rule->exactMatch) {
        special = KvfKeys_clearNoSpace(special);
        if (KvfKeys_hasShift(rule->special) && shiftLock)
            special = KvfKeys_setShift(special);
    }
    return rule->left == left && rule->middle == middle && rule->right == right && rule->function == function &&
                   rule->special == special
               ? 1
               : 0;
}

void KvfSymbolRule_process(const KvfSymbolRule* rule, int16_t special, status* status)
{
    // Status is updated before the output is chosen, so command rules also move the capital and
    // spacing state.
    const int currentSpaceBefore = UpdateStatus(rule, special, status);
    switch (rule->output.type) {
    case OUTPUT_CODE: runCommand(rule->output.data.code, status); break;
    case OUTPUT_SYLLABLE: AddSyllable(rule->output.data.syllable, currentSpaceBefore, status); break;
    case OUTPUT_STRING: typeString(rule->output.data.string, currentSpaceBefore, status); break;
    default: break;
    }
}
