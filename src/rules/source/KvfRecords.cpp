/*
 * Loads a rule file through the KvfFile reader and the rule loaders, and copies each loaded rule
 * into plain record values. KvfFileRecords_read reads the version and the component count, then
 * readComponent reads each component's name and rules, choosing the symbol, structure or language
 * loader by that name. One KvfResources object carries the error state: every loop stops once it
 * holds an error, and its code is what the read returns.
 */
#include "rules/source/KvfRecords.h"

#include <cstring>

#include "core/ErrorCodes.h"
#include "rules/KvfFile.h"
#include "rules/KvfLanguageRule.h"
#include "rules/KvfStructureRule.h"
#include "rules/KvfSymbolRule.h"

bool KvfSymbolRuleRecord::operator==(const KvfSymbolRuleRecord& o) const
{
    if (left != o.left || middle != o.middle || right != o.right || function != o.function || special != o.special ||
        exactMatch != o.exactMatch || funcLock != o.funcLock || numLock != o.numLock || type != o.type ||
        spaceBefore != o.spaceBefore || spaceAfter != o.spaceAfter || capitalAfter != o.capitalAfter ||
        code != o.code || length != o.length || text != o.text || description != o.description ||
        keys.size() != o.keys.size())
        return false;
    // Keys are compared one by one on code and flags.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].code != o.keys[i].code || keys[i].flags != o.keys[i].flags)
            return false;
    return true;
}

KvfSymbolRuleRecord KvfSymbolRuleRecord_of(const KvfSymbolRule* rule)
{
    KvfSymbolRuleRecord s;
    s.left = rule->left;
    s.middle = rule->middle;
    s.right = rule->right;
    s.function = rule->function;
    s.special = rule->special;
    s.exactMatch = rule->exactMatch;
    s.funcLock = rule->funcLock;
    s.numLock = rule->numLock;
    s.type = rule->output.type;
    s.spaceBefore = rule->output.spaceBefore;
    s.spaceAfter = rule->output.spaceAfter;
    s.capitalAfter = rule->output.capitalAfter;
    s.description = rule->description;
    // Only the payload of the output's type is copied, and the other payload fields keep their
    // defaults (code 0, length -1, no keys, empty text). Any type other than 0 or 1, including 3,
    // is read as a string.
    if (s.type == 0)
        s.code = rule->output.data.code;
    else if (s.type == 1) {
        const syllable& syl = rule->output.data.syllable;
        s.length = syl.length;
        // Copies the first keyCount keys of the syllable.
        s.keys.assign(syl.keys, syl.keys + syl.keyCount);
    } else
        s.text = rule->output.data.string;
    return s;
}

namespace {

bool readComponent(KvfComponentRecords& c, KvfFile* file, KvfResources* resources)
{
    c.name = KvfFile_readString(file);
    int32_t count = KvfFile_readInteger(file);
    // The rule count follows the name. A rule whose creation returns null without setting an error
    // is skipped and reading goes on.
    for (int32_t i = 0; i < count && !KvfResources_getError(resources); ++i) {
        if (c.name == "symbols") {
            if (KvfSymbolRule* rule = KvfSymbolRule_create(file, resources))
                c.symbolRules.push_back(KvfSymbolRuleRecord_of(rule));
        } else if (c.name == "structure") {
            if (KvfStructureRule* rule = KvfStructureRule_create(file, resources)) {
                KvfStructureRuleRecord s;
                // Positions without a name are left out, so names holds only the present ones, in
                // position order.
                for (int type = 0; type < KVF_POSITION_COUNT; ++type)
                    if (const char* name = KvfStructureRule_getName(rule, type))
                        s.names.push_back(name);
                c.structureRules.push_back(s);
            }
        } else if (KvfLanguageRule* rule = KvfLanguageRule_create(file, resources)) {
            c.languageRules.push_back({rule->left, rule->middle, rule->right, rule->output});
        }
    }
    return KvfResources_getError(resources) == 0;
}

} // namespace

ErrorCode KvfFileRecords_read(KvfFileRecords& records, const char* path)
{
    // Reset first, so after an error the records hold only what was read before it.
    records = KvfFileRecords{};
    KvfResources* resources = KvfResources_create();
    if (!resources)
        return ERROR_RULES_MEMORY;
    if (KvfFile* file = KvfFile_create(path, resources)) {
        records.version = KvfFile_readInt1(file);
        // A wrong version is recorded but the component count is still read; the loop below then
        // does nothing because the error is set.
        if (records.version != 1)
            KvfResources_setError(resources, ERROR_RULES_BAD_VERSION);
        int32_t count = KvfFile_readInteger(file);
        for (int32_t i = 0; i < count && !KvfResources_getError(resources); ++i) {
            records.components.emplace_back();
            readComponent(records.components.back(), file, resources);
        }
        KvfFile_close(file);
    }
    // The error is taken before the resources are deleted.
    const ErrorCode error = KvfResources_getError(resources);
    KvfResources_delete(resources);
    return error;
}
