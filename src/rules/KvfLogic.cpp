/*
 * Loads rule files into one arena and builds the logic that types from them. Each file holds
 * version 1 and a count of named components, each with a rule count. Symbols rules join one list,
 * and structure rules join one of four lists by the widest key-group combination they name. Every
 * other name gives language rules appended to the list of that name, shared across files. Then the
 * structure lists are chained, their names are bound to language lists, and an index and an output
 * buffer are made; any failure deletes the arena.
 */
#include "rules/KvfLogic.h"

#include <cstring>

#include "core/ErrorCodes.h"
#include "rules/KvfFile.h"
#include "rules/KvfLanguageRule.h"

namespace {

// Growing adds 101 to the size asked for, so each growth leaves 100 spare bytes after the text's
// NUL.
constexpr int INITIAL_BUF_SIZE = 100;
constexpr int BUF_GROWTH = 101;

// A named list of language rules, gathered across all files while loading.
struct component {
    const char* name;
    // Tail pointers keep appends one step long and in reading order.
    KvfLanguageRule* firstRule;
    KvfLanguageRule* lastRule;
    component* next;
};

// One list of structure rules of a single shape, in reading order.
struct structure {
    KvfStructureRule* first;
    KvfStructureRule* last;
};

enum Shape { SHAPE_LMR, SHAPE_LM_R, SHAPE_L_MR, SHAPE_L_M_R, SHAPE_COUNT };

struct Loader {
    KvfResources* resources;
    component* components;
    structure shapes[SHAPE_COUNT];
    KvfSymbolRule* firstSymbol;
    KvfSymbolRule* lastSymbol;
};

// Tried widest first: a rule with a left-middle-right name is SHAPE_LMR whatever else it names,
// and one with no combined name is SHAPE_L_M_R.
Shape shapeOf(const KvfStructureRule* rule)
{
    if (KvfStructureRule_getName(rule, POSITION_LEFT_MIDDLE_RIGHT))
        return SHAPE_LMR;
    if (KvfStructureRule_getName(rule, POSITION_LEFT_MIDDLE))
        return SHAPE_LM_R;
    if (KvfStructureRule_getName(rule, POSITION_MIDDLE_RIGHT))
        return SHAPE_L_MR;
    return SHAPE_L_M_R;
}

component* findComponent(component* list, const char* name)
{
    for (component* c = list; c; c = c->next)
        if (std::strcmp(c->name, name) == 0)
            return c;
    return nullptr;
}

// New components go at the head; names are unique, so lookup order does not change results.
component* findOrAddComponent(Loader& loader, const char* name)
{
    if (component* found = findComponent(loader.components, name))
        return found;
    auto* c = static_cast<component*>(KvfResources_alloc(loader.resources, sizeof(component)));
    if (!c)
        return nullptr;
    c->name = name;
    c->firstRule = nullptr;
    c->lastRule = nullptr;
    c->next = loader.components;
    loader.components = c;
    return c;
}

bool readSymbolRules(Loader& loader, KvfFile* file, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        KvfSymbolRule* rule = KvfSymbolRule_create(file, loader.resources);
        if (!rule)
            return false;
        if (loader.lastSymbol)
            KvfSymbolRule_setNext(loader.lastSymbol, rule);
        else
            loader.firstSymbol = rule;
        loader.lastSymbol = rule;
    }
    return true;
}

bool readStructureRules(Loader& loader, KvfFile* file, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        KvfStructureRule* rule = KvfStructureRule_create(file, loader.resources);
        if (!rule)
            return false;
        structure& list = loader.shapes[shapeOf(rule)];
        if (list.last)
            KvfStructureRule_setNext(list.last, rule);
        else
            list.first = rule;
        list.last = rule;
    }
    return true;
}

// A name repeated in a later file appends to the same list, after the rules read before. A count
// of 0 still creates the component, empty.
bool readLanguageRules(Loader& loader, KvfFile* file, const char* name, int32_t count)
{
    component* c = findOrAddComponent(loader, name);
    if (!c)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        KvfLanguageRule* rule = KvfLanguageRule_create(file, loader.resources);
        if (!rule)
            return false;
        if (c->lastRule)
            KvfLanguageRule_setNext(c->lastRule, rule);
        else
            c->firstRule = rule;
        c->lastRule = rule;
    }
    return true;
}

bool readFile(Loader& loader, const char* filename)
{
    KvfFile* file = KvfFile_create(filename, loader.resources);
    if (!file)
        return false;
    // The first decoded symbol is the format version; only 1 is accepted.
    if (KvfFile_readInt1(file) != 1) {
        KvfResources_setError(loader.resources, ERROR_RULES_BAD_VERSION);
        return false;
    }
    int32_t componentCount = KvfFile_readInteger(file);
    for (int32_t i = 0; i < componentCount && !KvfResources_getError(loader.resources); ++i) {
        const char* name = KvfFile_readString(file);
        int32_t ruleCount = KvfFile_readInteger(file);
        if (KvfResources_getError(loader.resources))
            return false;
        bool ok;
        // Both reserved names are tested first, so no language component can use them.
        if (std::strcmp(name, "symbols") == 0)
            ok = readSymbolRules(loader, file, ruleCount);
        else if (std::strcmp(name, "structure") == 0)
            ok = readStructureRules(loader, file, ruleCount);
        else
            ok = readLanguageRules(loader, file, name, ruleCount);
        if (!ok)
            return false;
    }
    KvfFile_close(file);
    return KvfResources_getError(loader.resources) == 0;
}

// Joins the nonempty lists in Shape order: structure rules read as a, b of SHAPE_L_M_R and then c
// of SHAPE_LMR chain as c, a, b.
KvfStructureRule* chainShapes(Loader& loader)
{
    KvfStructureRule* first = nullptr;
    KvfStructureRule* last = nullptr;
    for (const structure& list : loader.shapes) {
        if (!list.first)
            continue;
        if (last)
            KvfStructureRule_setNext(last, list.first);
        else
            first = list.first;
        last = list.last;
    }
    return first;
}

// Runs after every file is read, so a rule may name a component that a later file defines. A
// component with no rules binds null; an unknown name fails the load.
bool resolveNames(Loader& loader, KvfStructureRule* chain)
{
    for (KvfStructureRule* rule = chain; rule; rule = KvfStructureRule_getNext(rule))
        for (int type = 0; type < KVF_POSITION_COUNT; ++type) {
            const char* name = KvfStructureRule_getName(rule, type);
            if (!name)
                continue;
            component* c = findComponent(loader.components, name);
            if (!c) {
                KvfResources_setError(loader.resources, ERROR_RULES_UNKNOWN_COMPONENT);
                return false;
            }
            KvfStructureRule_setList(rule, type, c->firstRule);
        }
    return true;
}

KvfLogic* create(const char* const* filenames, KvfResources* resources)
{
    auto* logic = static_cast<KvfLogic*>(KvfResources_alloc(resources, sizeof(KvfLogic)));
    if (!logic)
        return nullptr;
    // Value-initialized so every list starts empty and its first append sets the head.
    Loader loader{};
    loader.resources = resources;
    for (const char* const* name = filenames; name && *name; ++name)
        if (!readFile(loader, *name))
            return nullptr;
    logic->resources = resources;
    logic->symbols = loader.firstSymbol;
    logic->structures = chainShapes(loader);
    if (!resolveNames(loader, logic->structures))
        return nullptr;
    logic->index = KvfRuleIndex_create(resources, logic->symbols, logic->structures);
    if (!logic->index)
        return nullptr;
    logic->bufSize = INITIAL_BUF_SIZE;
    logic->buf = static_cast<char*>(KvfResources_alloc(resources, INITIAL_BUF_SIZE));
    if (KvfResources_getError(resources))
        return nullptr;
    logic->buf[0] = 0;
    return logic;
}

} // namespace

KvfLogic* KvfLogic_create(const char* const* filenames, ErrorCode* error)
{
    KvfResources* resources = KvfResources_create();
    if (!resources) {
        *error = ERROR_RULES_MEMORY;
        return nullptr;
    }
    // Any recorded error, or a null result with none recorded, deletes the arena with every
    // partial structure in it.
    KvfLogic* logic = create(filenames, resources);
    *error = KvfResources_getError(resources);
    if (*error == ERROR_NONE && !logic)
        *error = ERROR_RULES_NO_RULE_SET;
    if (*error != ERROR_NONE) {
        KvfResources_delete(resources);
        return nullptr;
    }
    return logic;
}

// The logic is allocated from its own resources, so deleting them takes it along; null is ignored.
void KvfLogic_delete(KvfLogic* logic)
{
    if (logic)
        KvfResources_delete(logic->resources);
}

// Makes room for size bytes and a NUL: with 100 bytes, size 99 fits and size 100 allocates 201.
// The limit keeps size plus 101 inside int.
void makeCapacity(KvfLogic* logic, int size)
{
    if (size + 1 <= logic->bufSize)
        return;
    if (size > INT32_MAX - BUF_GROWTH) {
        KvfResources_setError(logic->resources, ERROR_RULES_MEMORY);
        return;
    }
    auto* bigger = static_cast<char*>(KvfResources_alloc(logic->resources, static_cast<size_t>(size) + BUF_GROWTH));
    if (!bigger)
        return;
    logic->buf = bigger;
    logic->bufSize = size + BUF_GROWTH;
}
