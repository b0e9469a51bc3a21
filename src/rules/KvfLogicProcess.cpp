// Interpreting a chord with a loaded rule set.
#include <cstring>

#include "rules/KvfCharacter.h"
#include "rules/KvfLogic.h"
#include "core/KvfKeys.h"
#include "output/DisplayManager.h"

namespace {

// The first rule of a list whose sets equal the arguments: an index lookup that gives
// what a scan of the list in order would.
const char* findMatch(const KvfLogic* logic, const KvfLanguageRule* first, int16_t left, int16_t middle, int16_t right)
{
    return KvfRuleIndex_findLanguage(logic->index, first, left, middle, right);
}

bool isLoneAccent(const char* text)
{
    return text[0] != 0 && text[1] == 0 && std::strchr("'\"~`^", text[0]) != nullptr;
}

int processStatus(const char* output, int16_t left, int16_t middle, int16_t right, int16_t special, status* status)
{
    if (right)
        status->currentSpaceAfter = SPACING_RIGHT;
    else if (middle)
        status->currentSpaceAfter = SPACING_MIDDLE;
    else if (left)
        status->currentSpaceAfter = SPACING_LEFT_ONLY;
    else
        status->currentSpaceAfter = status->previousSpaceAfter;

    const bool fullStop = std::strcmp(output, ".") == 0;
    status->currentCapitalAfter = fullStop ? 1 : 0;

    const int previous = status->previousSpaceAfter;
    if (KvfKeys_hasNoSpace(special) &&
        (left || middle || right || KvfKeys_hasLeftAccent(special) || KvfKeys_hasRightAccent(special)))
        return 0;
    if (fullStop || previous == SPACING_NONE)
        return 0;
    if (isLoneAccent(output))
        return 1;
    if (previous == SPACING_LEFT_ONLY)
        return 0;
    if (previous == SPACING_MIDDLE || previous == SPACING_RIGHT)
        return (left == 0 && middle == 0) ? 0 : 1;
    return 1;
}

void process(char* output, int16_t left, int16_t middle, int16_t right, int16_t special, status* status)
{
    const int currentSpaceBefore = processStatus(output, left, middle, right, special, status);
    const char accent = KvfCharacter_processAccents(output, special);
    if (accent) {
        const size_t length = std::strlen(output);
        output[length] = accent;
        output[length + 1] = 0;
    }
    if (status->capsLock) {
        for (char* p = output; *p; ++p)
            *p = KvfCharacter_toUpper(*p);
    } else if (status->previousCapitalAfter && output[0]) {
        output[0] = KvfCharacter_toUpper(output[0]);
    }
    MakeAndAddSyllable(output, currentSpaceBefore, status);
}

// The first symbol rule, in list order, that applies to the chord. Only rules with the
// chord's left, middle, right and function sets can apply; the index lists those in order.
const KvfSymbolRule* findSymbol(const KvfLogic* logic, const status* status, int16_t left, int16_t middle,
                                int16_t right, int16_t function, int16_t special, int funcLock, int numLock)
{
    KvfSymbolRule* const* candidates = KvfRuleIndex_findSymbols(logic->index, left, middle, right, function);
    for (; candidates && *candidates; ++candidates)
        if (KvfSymbolRule_matches(*candidates, left, middle, right, function, special, funcLock, numLock,
                                  status->kshiftLock))
            return *candidates;
    return nullptr;
}

// The texts of the first complete split of a structure rule, in typing order; none if the
// rule has no complete split for these keys.
int splitTexts(const KvfLogic* logic, const KvfStructureRule* structure, int16_t left, int16_t middle, int16_t right,
               const char* texts[3])
{
    const char* lmr =
        findMatch(logic, KvfStructureRule_getList(structure, POSITION_LEFT_MIDDLE_RIGHT), left, middle, right);
    const char* lm = findMatch(logic, KvfStructureRule_getList(structure, POSITION_LEFT_MIDDLE), left, middle, 0);
    const char* l = findMatch(logic, KvfStructureRule_getList(structure, POSITION_LEFT), left, 0, 0);
    const char* mr = findMatch(logic, KvfStructureRule_getList(structure, POSITION_MIDDLE_RIGHT), 0, middle, right);
    const char* m = findMatch(logic, KvfStructureRule_getList(structure, POSITION_MIDDLE), 0, middle, 0);
    const char* r = findMatch(logic, KvfStructureRule_getList(structure, POSITION_RIGHT), 0, 0, right);
    if (lmr) {
        texts[0] = lmr;
        return 1;
    }
    if (lm && r) {
        texts[0] = lm;
        texts[1] = r;
        return 2;
    }
    if (l && mr) {
        texts[0] = l;
        texts[1] = mr;
        return 2;
    }
    if (l && m && r) {
        texts[0] = l;
        texts[1] = m;
        texts[2] = r;
        return 3;
    }
    return 0;
}

} // namespace

void KvfLogic_process(KvfLogic* logic, status* status, int16_t left, int16_t middle, int16_t right, int16_t function,
                      int16_t special)
{
    const KvfSymbolRule* symbol =
        findSymbol(logic, status, left, middle, right, function, special, status->funcLock, status->numLock);
    if (!symbol && (status->funcLock || status->numLock))
        symbol = findSymbol(logic, status, left, middle, right, function, special, 0, 0);
    if (symbol) {
        KvfSymbolRule_process(symbol, special, status);
        return;
    }

    for (const KvfStructureRule* structure = logic->structures; structure;
         structure = KvfStructureRule_getNext(structure)) {
        const char* texts[3];
        const int count = splitTexts(logic, structure, left, middle, right, texts);
        if (count == 0)
            continue;
        size_t lengths[3];
        size_t total = 0;
        for (int i = 0; i < count; ++i)
            total += lengths[i] = std::strlen(texts[i]);
        // Room for the text, its terminator and an accent appended behind it; a chord whose
        // text cannot get that room is dropped rather than written past the buffer.
        if (total > static_cast<size_t>(INT32_MAX - 200))
            return;
        makeCapacity(logic, static_cast<int>(total) + 1);
        if (static_cast<size_t>(logic->bufSize) < total + 2)
            return;
        char* p = logic->buf;
        for (int i = 0; i < count; ++i) {
            std::memcpy(p, texts[i], lengths[i]);
            p += lengths[i];
        }
        *p = 0;
        process(logic->buf, left, middle, right, special, status);
        return;
    }
}
