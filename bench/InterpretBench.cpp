// Interpreting chords against a large generated rule set: 1,000 symbol rules and 50
// structure rules, each with components of 1,000 language rules. Key events go to a
// counting sink. Reports the cost per chord for a symbol rule match, a match by the last
// structure rule, and a chord that matches nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/Status.h"
#include "output/DisplayManager.h"
#include "rules/KvfLogic.h"
#include "rules/source/KvfWriter.h"

extern long benchKeyEvents;

namespace {

constexpr int SYMBOL_RULES = 1000;
constexpr int STRUCTURE_RULES = 50;
constexpr int RULES_PER_COMPONENT = 1000;

// Structure rule s uses components left-s, middle-s and right-s. Its language rules cover
// left keys 1..1000 and middle keys 1..1000, but right keys only for the last rule, so
// every chord with right keys falls through to the last structure rule.
KvfFileRecords generatedRuleSet()
{
    KvfFileRecords file;
    KvfComponentRecords structure{"structure", {}, {}, {}};
    for (int s = 0; s < STRUCTURE_RULES; ++s) {
        const std::string id = std::to_string(s);
        structure.structureRules.push_back({{"left-" + id, "middle-" + id, "right-" + id}});
        KvfComponentRecords left{"left-" + id, {}, {}, {}};
        KvfComponentRecords middle{"middle-" + id, {}, {}, {}};
        KvfComponentRecords right{"right-" + id, {}, {}, {}};
        for (int r = 1; r <= RULES_PER_COMPONENT; ++r) {
            left.languageRules.push_back({static_cast<int16_t>(r), 0, 0, "b"});
            middle.languageRules.push_back({0, static_cast<int16_t>(r), 0, "a"});
            const bool last = s == STRUCTURE_RULES - 1;
            right.languageRules.push_back({0, 0, static_cast<int16_t>(last ? r : 0x4000 + r), "t"});
        }
        file.components.push_back(std::move(left));
        file.components.push_back(std::move(middle));
        file.components.push_back(std::move(right));
    }
    file.components.push_back(std::move(structure));
    KvfComponentRecords symbols{"symbols", {}, {}, {}};
    for (int r = 1; r <= SYMBOL_RULES; ++r) {
        KvfSymbolRuleRecord s;
        s.function = static_cast<int16_t>(r);
        s.type = 2;
        s.text = "x";
        s.spaceBefore = 2;
        symbols.symbolRules.push_back(s);
    }
    file.components.push_back(std::move(symbols));
    return file;
}

struct Engine {
    KvfLogic* logic = nullptr;
    status st{};
    Engine()
    {
        const auto folder = std::filesystem::temp_directory_path();
        const std::string rules = (folder / "korvanta-bench-interpret.kvf").string();
        const std::string chars = (folder / "korvanta-bench-chars.txt").string();
        KvfWriter_saveFile(generatedRuleSet(), rules.c_str());
        if (FILE* f = std::fopen(chars.c_str(), "wb")) {
            std::fputs("abcdefghijklmnopqrstuvwxyz .", f);
            std::fclose(f);
        }
        const char* files[] = {rules.c_str(), nullptr};
        ErrorCode error = ERROR_NONE;
        logic = KvfLogic_create(files, &error);
        InitializeDisplayManager(chars.c_str());
        status_reset(st);
        std::remove(rules.c_str());
        std::remove(chars.c_str());
    }
    ~Engine() { KvfLogic_delete(logic); }

    void chord(int16_t left, int16_t middle, int16_t right, int16_t function)
    {
        st.previousCapitalAfter = st.currentCapitalAfter;
        st.previousSpaceAfter = st.currentSpaceAfter;
        KvfLogic_process(logic, &st, left, middle, right, function, 0);
    }
};

Engine& engine()
{
    static Engine e;
    return e;
}

void run(benchmark::State& state, int16_t left, int16_t middle, int16_t right, int16_t function, bool types)
{
    Engine& e = engine();
    if (!e.logic) {
        state.SkipWithError("rule set did not load");
        return;
    }
    const long before = benchKeyEvents;
    for (auto _ : state)
        e.chord(left, middle, right, function);
    if (types && benchKeyEvents == before)
        state.SkipWithError("the chord typed nothing");
    if (!types && benchKeyEvents != before)
        state.SkipWithError("the chord typed something");
}

// The last symbol rule: both passes are not needed, but the whole list is scanned.
void BM_SymbolRuleMatch(benchmark::State& state) { run(state, 0, 0, 0, SYMBOL_RULES, true); }
void BM_LastStructureRuleMatch(benchmark::State& state) { run(state, 1000, 1000, 1000, 0, true); }
void BM_NoMatch(benchmark::State& state) { run(state, 0x0800, 0x0200, 0x0400, 0x4000, false); }

BENCHMARK(BM_SymbolRuleMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastStructureRuleMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoMatch)->Unit(benchmark::kMicrosecond);

} // namespace
