// Loading a large generated rule set: about 50,000 language rules in components of 1,000
// and 2,000 symbol rules, around 1 MiB on disk. Reports MiB/s and rules/s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "rules/KvfLogic.h"
#include "rules/source/KvfWriter.h"

namespace {

constexpr int LANGUAGE_RULES = 50000;
constexpr int SYMBOL_RULES = 2000;

// A syllable is an onset, a vowel and two codas that may be empty, so lengths vary. For example,
// "br" + "ou" + "n" + "" gives "broun".
std::string syllableText(std::mt19937& random)
{
    static const char* onsets[] = {"b", "br", "c",  "ch", "d", "f",  "g",  "gr", "h",  "j",  "k", "l", "m", "n",
                                   "p", "pl", "qu", "r",  "s", "sh", "st", "t",  "th", "tr", "v", "w", "z"};
    // The last two vowels are single bytes above the ASCII range, so the text is not plain ASCII.
    static const char* vowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "oo", "ou", "ie", "\x82", "\x8A"};
    static const char* codas[] = {"", "n", "ng", "nt", "st", "ck", "ll", "ss", "rd", "rk", "mp", "tion"};
    std::string s = onsets[random() % std::size(onsets)];
    s += vowels[random() % std::size(vowels)];
    s += codas[random() % std::size(codas)];
    s += codas[random() % std::size(codas)];
    return s;
}

KvfFileRecords generatedRuleSet()
{
    // A fixed seed builds the same rule set every run, so file sizes and times can be compared
    // between runs.
    std::mt19937 random(20261215);
    KvfFileRecords file;
    KvfComponentRecords structure{"structure", {}, {}, {}};
    // There are 50 components of 1000 rules each, and each component is named by its own structure
    // rule.
    for (int c = 0; c < LANGUAGE_RULES / 1000; ++c) {
        KvfComponentRecords component;
        component.name = "leftmiddleright-" + std::to_string(c);
        for (int r = 0; r < 1000; ++r)
            component.languageRules.push_back({static_cast<int16_t>(random() & 0x0FFF),
                                               static_cast<int16_t>(random() & 0x03FF),
                                               static_cast<int16_t>(random() & 0x07FF),
                                               syllableText(random) + syllableText(random) + syllableText(random)});
        structure.structureRules.push_back({{component.name}});
        file.components.push_back(std::move(component));
    }
    file.components.push_back(std::move(structure));
    KvfComponentRecords symbols{"symbols", {}, {}, {}};
    for (int r = 0; r < SYMBOL_RULES; ++r) {
        KvfSymbolRuleRecord s;
        s.left = static_cast<int16_t>(random() & 0x0FFF);
        s.function = static_cast<int16_t>(random() & 0x7FFF);
        // The fields cycle with r: type 0..2, spaceBefore 1..8, code 0..6, and the second key byte
        // runs 'A'..'Z'.
        s.type = r % 3;
        s.spaceBefore = 1 + r % 8;
        s.code = r % 7;
        s.length = 1;
        s.keys = {{0x11, 0x01}, {static_cast<uint8_t>(0x41 + r % 26), 0x03}};
        s.text = syllableText(random) + " " + syllableText(random);
        s.description = "generated symbol rule " + std::to_string(r) + ": " + syllableText(random) + " " +
                        syllableText(random) + " " + syllableText(random) + " " + syllableText(random);
        symbols.symbolRules.push_back(s);
    }
    file.components.push_back(std::move(symbols));
    return file;
}

void BM_LoadRuleSet(benchmark::State& state)
{
    // The file is written once, before the timed loop, so only loading is measured.
    const std::string path = (std::filesystem::temp_directory_path() / "korvanta-bench-load.kvf").string();
    if (!KvfWriter_saveFile(generatedRuleSet(), path.c_str())) {
        state.SkipWithError("cannot write the rule file");
        return;
    }
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    const char* files[] = {path.c_str(), nullptr};
    for (auto _ : state) {
        ErrorCode error = ERROR_NONE;
        KvfLogic* logic = KvfLogic_create(files, &error);
        if (!logic) {
            state.SkipWithError("load failed");
            break;
        }
        // DoNotOptimize uses the loaded structures, so the load cannot be optimised away.
        benchmark::DoNotOptimize(logic->structures);
        KvfLogic_delete(logic);
    }
    // kIsRate divides by the elapsed time. For example, 1 MiB loaded 100 times in 2 s reports 50
    // MiB/s.
    state.counters["MiB/s"] =
        benchmark::Counter(bytes * state.iterations() / (1024.0 * 1024.0), benchmark::Counter::kIsRate);
    state.counters["rules/s"] =
        benchmark::Counter(double(LANGUAGE_RULES + SYMBOL_RULES) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["file_KiB"] = bytes / 1024.0;
    std::remove(path.c_str());
}
// MinTime keeps the loop running for at least 2 s of loads.
BENCHMARK(BM_LoadRuleSet)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
