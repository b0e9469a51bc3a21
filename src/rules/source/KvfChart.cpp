/*
 * Builds the plain-text chart section by section: device keys by group, symbol rules in load
 * order, structure rules in the order the loader tries their shapes, then each language component
 * with its chords. One pass over every file and component sorts the records into a symbol list,
 * four shape lists and components merged by name. Later passes format these with padded columns.
 * Rules marked hidden are found from sets of keys already seen, with the same keys the compiler
 * uses for its unused-rule warnings.
 */
#include "rules/source/KvfChart.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "core/CodePage850.h"
#include "rules/source/KvfDecompiler.h"
#include "rules/source/KvfRuleNames.h"
#include "rules/KvfStructureRule.h"

namespace {

// Indexed by position number, the same index used with prefixes.
const char* const positionWords[KVF_POSITION_COUNT] = {
    "left, middle and right keys together",
    "left and middle keys together",
    "left keys",
    "middle and right keys together",
    "middle keys",
    "right keys",
};

// Returns the first position in table order whose prefix starts the name, or -1 when none does.
int positionOf(const std::string& name)
{
    for (int type = 0; type < KVF_POSITION_COUNT; ++type)
        if (name.compare(0, std::string(prefixes[type]).size(), prefixes[type]) == 0)
            return type;
    return -1;
}

// The shape list a structure rule joins when loaded: whole chord, lm+r, l+mr, l+m+r.
int shapeOf(const KvfStructureRuleRecord& rule)
{
    // A rule without names goes to the last list, with the three-name rules.
    if (rule.names.empty())
        return 3;
    const int first = positionOf(rule.names[0]);
    if (first == POSITION_LEFT_MIDDLE_RIGHT)
        return 0;
    if (first == POSITION_LEFT_MIDDLE)
        return 1;
    // Only the first name and the count are looked at: two names after a left name count as l+mr;
    // anything else counts as l+m+r.
    if (rule.names.size() == 2)
        return 2;
    return 3;
}

// Type 0 is a command output and type 1 a keys output, matching the values the compiler assigns.
// Parts are joined with "; ".
std::string notes(const KvfSymbolRuleRecord& r)
{
    std::vector<std::string> n;
    if (r.type == 0)
        n.push_back(KvfRuleNames_commandMeaning(r.code));
    if (r.spaceBefore == 2)
        n.push_back("no space before");
    if (r.spaceAfter == 2)
        n.push_back("no space after");
    if (r.capitalAfter == 1)
        n.push_back("capital after");
    else if (r.capitalAfter == 2)
        n.push_back("no capital after");
    if (r.type == 1 && r.length == 0)
        n.push_back("forgets the typed syllables");
    std::string text;
    for (const std::string& s : n)
        text += (text.empty() ? "" : "; ") + s;
    return text;
}

void pad(std::string& s, size_t width)
{
    // Pads with spaces up to width and never cuts a longer string.
    if (s.size() < width)
        s.append(width - s.size(), ' ');
}

} // namespace

std::string KvfChart_text(const std::vector<KvfChartFile>& files)
{
    std::string out = "Rule set:";
    for (const KvfChartFile& f : files)
        out += " " + f.name;
    out += "\n\nKeys of the device\n";
    for (int g = KEY_GROUP_LEFT; g <= KEY_GROUP_SPECIAL; ++g) {
        std::string line = std::string("  ") + KvfRuleNames_groupName(g);
        pad(line, 12);
        // Each group has up to 16 key bits; bits without a device name are skipped.
        for (int b = 0; b < 16; ++b)
            if (const char* name = KvfRuleNames_deviceKey(g, b))
                line += std::string(" ") + name;
        out += line + "\n";
    }

    // Symbol rules, in load order.
    struct SymbolLine {
        std::string chord, when, types, from;
        bool hidden;
    };
    std::vector<SymbolLine> symbols;
    // A symbol rule is hidden when an earlier one, in any file, has the same chord, exact-match
    // and both locks.
    std::set<std::tuple<int, int, int, int, int, int, int, int>> seenSymbols;
    std::vector<KvfStructureRuleRecord> shapes[4];
    struct Component {
        std::string name;
        std::vector<KvfLanguageRuleRecord> rules;
    };
    std::vector<Component> components;
    for (const KvfChartFile& f : files)
        for (const KvfComponentRecords& c : f.source.components) {
            if (c.name == "symbols") {
                for (const KvfSymbolRuleRecord& r : c.symbolRules) {
                    std::string when;
                    if (r.funcLock)
                        when += "func lock";
                    if (r.numLock)
                        when += std::string(when.empty() ? "" : ", ") + "num lock";
                    if (r.exactMatch)
                        when += std::string(when.empty() ? "" : ", ") + "exact";
                    const bool fresh = seenSymbols
                                           .insert({r.left, r.middle, r.right, r.function, r.special, r.exactMatch,
                                                    r.funcLock, r.numLock})
                                           .second;
                    // The attributes are summed up in the notes; keep the output itself.
                    KvfSymbolRuleRecord bare = r;
                    bare.spaceBefore = 1;
                    bare.spaceAfter = 0;
                    bare.capitalAfter = 0;
                    bare.exactMatch = bare.funcLock = bare.numLock = 0;
                    bare.description.clear();
                    std::string types = KvfDecompiler_symbolOutput(bare);
                    const std::string n = notes(r);
                    if (!n.empty())
                        types += "  (" + n + ")";
                    if (!r.description.empty())
                        types += "  -- " + CodePage850_toUtf8(r.description);
                    // The first rule with a given key is shown plainly; later ones get the hidden
                    // mark.
                    symbols.push_back({KvfRuleNames_chord({r.left, r.middle, r.right, r.function, r.special}), when,
                                       types, f.name, !fresh});
                }
            } else if (c.name == "structure") {
                for (const KvfStructureRuleRecord& r : c.structureRules)
                    shapes[shapeOf(r)].push_back(r);
            } else {
                // Components of one name from different files are joined in load order, under the
                // first one's place in the list.
                auto it = std::find_if(components.begin(), components.end(),
                                       [&](const Component& k) { return k.name == c.name; });
                if (it == components.end()) {
                    components.push_back({c.name, {}});
                    it = components.end() - 1;
                }
                it->rules.insert(it->rules.end(), c.languageRules.begin(), c.languageRules.end());
            }
        }

    out += "\nSymbols: tried first, in this order; the first rule that fits a chord is used\n";
    if (symbols.empty())
        out += "  (none)\n";
    // Minimum widths fit the "Chord" and "When" headings. The chord column is capped at 28, so a
    // longer chord pushes the rest of its line to the right.
    size_t chordWidth = 5, whenWidth = 4;
    for (const SymbolLine& s : symbols) {
        chordWidth = std::max(chordWidth, s.chord.size());
        whenWidth = std::max(whenWidth, s.when.size());
    }
    chordWidth = std::min<size_t>(chordWidth, 28);
    if (!symbols.empty()) {
        std::string head = "  Chord";
        pad(head, 2 + chordWidth + 2);
        head += "When";
        pad(head, 2 + chordWidth + 2 + whenWidth + 2);
        out += head + "Types\n";
    }
    for (const SymbolLine& s : symbols) {
        std::string line = "  " + s.chord;
        pad(line, 2 + chordWidth + 2);
        line += s.when;
        pad(line, 2 + chordWidth + 2 + whenWidth + 2);
        line += s.types;
        if (s.hidden)
            line += "  [hidden by an earlier rule]";
        out += line + "\n";
    }

    out += "\nSyllables: when no symbol fits, the structure rules are tried in this order\n";
    int number = 0;
    bool anyStructure = false;
    // Shapes are listed in load order: whole chord, lm+r, l+mr, l+m+r. Numbering runs on across
    // all four.
    for (const auto& shape : shapes)
        for (const KvfStructureRuleRecord& r : shape) {
            anyStructure = true;
            std::string line = "  " + std::to_string(++number) + ". ";
            std::string parts;
            for (size_t i = 0; i < r.names.size(); ++i) {
                line += (i ? " + " : "") + KvfDecompiler_name(r.names[i]);
                const int p = positionOf(r.names[i]);
                parts += std::string(i ? ", then " : "") + (p >= 0 ? positionWords[p] : "?");
                // A structure rule naming a component no file defines is flagged on the name
                // itself.
                if (std::none_of(components.begin(), components.end(),
                                 [&](const Component& k) { return k.name == r.names[i]; }))
                    parts += " [no such component: the rule set does not load]";
            }
            out += line + ": " + parts + "\n";
        }
    if (!anyStructure)
        out += "  (none)\n";

    for (const Component& c : components) {
        // The heading shows which keys a component is looked up with, or that no structure rule
        // can use it.
        const int p = positionOf(c.name);
        out += "\n" + KvfDecompiler_name(c.name) + " (" +
               (p >= 0 ? std::string(positionWords[p]) : std::string("used by no structure rule")) + ")\n";
        std::set<std::tuple<int, int, int>> seen;
        // Width fits the longest chord in this component, with no cap.
        size_t width = 0;
        for (const KvfLanguageRuleRecord& r : c.rules)
            width = std::max(width, KvfRuleNames_chord({r.left, r.middle, r.right, 0, 0}).size());
        for (const KvfLanguageRuleRecord& r : c.rules) {
            std::string line = "  " + KvfRuleNames_chord({r.left, r.middle, r.right, 0, 0});
            pad(line, 2 + width + 2);
            line += KvfDecompiler_quote(r.output, 1);
            // Hidden when an earlier rule in the same merged component has the same left, middle
            // and right keys.
            if (!seen.insert({r.left, r.middle, r.right}).second)
                line += "  [hidden by an earlier rule]";
            out += line + "\n";
        }
        if (c.rules.empty())
            out += "  (no rules)\n";
    }
    return out;
}
