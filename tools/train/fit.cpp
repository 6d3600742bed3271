#include "tools/train/fit.h"

#include "reading/context.h"
#include "reading/reader.h"
#include "tools/train/counter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace lumetra::train {

using namespace reading;
using namespace reading::format;

namespace {

// Evidence the sentences need against the dictionary's default of a
// character standing alone: its annotations for the new reading must
// outnumber those for the default by more than this when Unihan's corpus
// counts chose the default (they are evidence of their own); by more than
// none when the default is only a customary reading.
constexpr int kCorpusEvidence = 3;

// The kinds of context that rules are fitted on: the characters around, the
// classes of the words around.
constexpr unsigned kFittedKinds = 1u << kPrevious | 1u << kNext | 1u << kTwoBefore | 1u << kTwoAfter | 1u << kAround |
                                  1u << kPreviousClass | 1u << kNextClass | 1u << kClassAround;

struct Context {
    std::uint32_t kind, a, b;
    auto operator<=>(const Context&) const = default;
};

struct RuleItem {
    Context context;
    std::uint16_t syllable;
    bool fitted;
};

int Tone(const ReadingTable& t, std::uint16_t s)
{
    const std::string_view name = t.SyllableName(s);
    return name.empty() ? 5 : name.back() - '0';
}

// What the dictionary says of a character's readings (kCharReadingFlags).
struct Facts {
    const ReadingTable& t;
    bool Has(const Character& e, std::uint16_t s, std::uint8_t flag) const
    {
        const ReadingTable::Readings r = t.CharacterReadings(e);
        for (std::size_t k = 0; k < r.all.size() && k < r.flags.size(); ++k)
            if (r.all[k] == s)
                return (r.flags[k] & flag) != 0;
        return false;
    }
    bool Any(const Character& e, std::uint8_t flag) const
    {
        for (const std::uint8_t f : t.CharacterReadings(e).flags)
            if (f & flag)
                return true;
        return false;
    }
    bool Particle(const Character& e) const { return (t.Info(e).flags & kParticleChar) != 0; }
    bool Suffix(const Character& e) const { return (t.Info(e).flags & kSuffixChar) != 0; }
};

struct CharEvidence {
    Counter alone, rare;
    std::vector<std::pair<Context, Counter>> seen; // in the order first seen
    std::map<Context, std::size_t> index;
};

// Rules as the table's hash table and filter (tableformat.h), in a fixed
// order so that the same rules give the same bytes.
void WriteRules(const std::map<char32_t, std::vector<RuleItem>>& rules, TableFile& file)
{
    struct Slot {
        std::uint32_t key, a, b;
        std::uint16_t syllable, rank;
        auto operator<=>(const Slot&) const = default;
    };
    std::vector<Slot> items;
    for (const auto& [c, list] : rules) {
        int grammar = 0, fitted = 0;
        for (const RuleItem& r : list)
            items.push_back({static_cast<std::uint32_t>(c) | r.context.kind << 24, r.context.a, r.context.b, r.syllable,
                             static_cast<std::uint16_t>(r.fitted ? std::min(kFittedRank + fitted++, 0xFFFF)
                                                                 : std::min(grammar++, kFittedRank - 1))});
    }
    std::sort(items.begin(), items.end());
    std::uint32_t bits = 4;
    while ((std::size_t{1} << bits) < 2 * items.size() + 2)
        ++bits;
    auto hash = [](const Slot& r) { return (r.key * kHashA) ^ (r.a * kHashB) ^ (r.b * kHashC); };
    std::vector<Rule> slots(std::size_t{1} << bits, Rule{0, 0, 0, 0, 0});
    const std::uint32_t mask = (1u << bits) - 1;
    std::vector<std::uint64_t> filter(std::size_t{1} << kRuleFilterWordBits, 0);
    for (const Slot& r : items) {
        const std::uint32_t h = hash(r);
        std::uint32_t at = h >> (32 - bits);
        while (slots[at].key != 0)
            at = (at + 1) & mask;
        slots[at] = {r.key, r.a, r.b, r.syllable, r.rank};
        filter[h >> (32 - kRuleFilterWordBits)] |=
            std::uint64_t{1} << (h & 63) | std::uint64_t{1} << (h >> 6 & 63) | std::uint64_t{1} << (h >> 12 & 63);
    }
    auto put = [&file](Section s, const void* data, std::size_t size, std::size_t count) {
        const auto* p = static_cast<const unsigned char*>(data);
        file.Section(s).assign(p, p + size);
        file.Count(s) = count;
    };
    put(kRules, slots.data(), slots.size() * sizeof(Rule), slots.size());
    put(kRuleFilter, filter.data(), filter.size() * 8, filter.size());
    file.Header().ruleBits = bits;
}

} // namespace

FitReport Fit(const std::shared_ptr<const ReadingTable>& table, const std::vector<Annotated>& sentences,
              const std::vector<Annotated>& words, TableFile& file)
{
    const ReadingTable& t = *table;
    const Facts facts{t};
    FitReport report;
    std::unordered_map<std::string, std::uint16_t> ids;
    for (std::size_t s = 0; s < t.SyllableCount(); ++s)
        ids.emplace(t.SyllableName(s), static_cast<std::uint16_t>(s));

    // The evidence, as the engine reads each sentence.
    // (Without the names stage, which comes after the chooser: what the
    // rules and models read is what the chooser reads.)
    ReadOptions options;
    options.findNames = false;
    Reader reader(table, options);
    ReadLine line;
    std::map<char32_t, CharEvidence> evidence;
    struct InWord {
        const ReadingTable::Cell* cell;
        std::size_t length, k;
        char32_t character;
        Counter labels;
    };
    std::map<std::pair<std::ptrdiff_t, std::size_t>, InWord>
        inWord;               // by the cell's place in the file, and the character's
    std::set<char32_t> named; // the characters the sentences annotate
    std::vector<const Annotated*> all;
    for (const Annotated& a : sentences)
        all.push_back(&a);
    for (const Annotated& a : words)
        all.push_back(&a);
    for (std::size_t n = 0; n < all.size(); ++n) {
        const Annotated& a = *all[n];
        const bool wordsOnly = n >= sentences.size();
        const Located at = ReadAnnotated(reader, a, line, true);
        report.sentences += !wordsOnly;
        {
            // The character named, read or not (as the sentences give it).
            std::size_t k = 0;
            while (k < line.size && line.start[k] < a.byte)
                ++k;
            if (k < line.size && line.start[k] == a.byte && !wordsOnly)
                named.insert(line.text[k]);
        }
        if (!at.found)
            continue;
        const auto id = ids.find(a.label);
        const ReadWord& w = line.words[at.word];
        const char32_t c = line.text[at.character];
        if (w.end - w.begin > 1) {
            // Evidence on the word's reading where the word gave it (not
            // where a rule read it otherwise: 一行字).
            if (id == ids.end() || line.sources[at.character] != Source::Word)
                continue;
            const auto* cell = static_cast<const ReadingTable::Cell*>(w.data);
            const std::ptrdiff_t place = reinterpret_cast<const unsigned char*>(cell) - t.Bytes().data();
            InWord& iw = inWord
                             .try_emplace({place, at.character - w.begin},
                                          InWord{cell, w.end - w.begin, at.character - w.begin, c, {}})
                             .first->second;
            iw.labels.Add(id->second);
            continue;
        }
        if (id == ids.end() || wordsOnly)
            continue;
        const Character& e = *line.entries[at.character];
        const std::uint16_t label = id->second;
        const bool common = facts.Has(e, label, kCommonReading), name = facts.Has(e, label, kNameReading);
        CharEvidence& ev = evidence[c];
        if (common || name) {
            if (common)
                ev.alone.Add(label);
            ForEachContext(Around(line, at.firstWord, at.word), kFittedKinds,
                           [&](RuleKind kind, char32_t x, char32_t y) {
                               const Context ctx{kind, x, y};
                               auto [it, added] = ev.index.try_emplace(ctx, ev.seen.size());
                               if (added)
                                   ev.seen.emplace_back(ctx, Counter{});
                               ev.seen[it->second].second.Add(label);
                           });
        } else if (facts.Has(e, label, kOwnReading)) {
            ev.rare.Add(label); // a literary or old sense
        }
    }

    // Words' readings: a majority of their annotations, but never the
    // neutral tone of a particle or suffix inside a word away (个子 gè zi).
    for (auto& [key, iw] : inWord) {
        const auto [top, n] = iw.labels.Top();
        std::uint16_t current[256];
        t.WordSyllables(*iw.cell, iw.length, current);
        const Character* e = t.Find(iw.character);
        const bool grammatical = Tone(t, current[iw.k]) == 5 && e && (facts.Particle(*e) || facts.Suffix(*e));
        if (top == current[iw.k] || n <= iw.labels.Of(current[iw.k]) || grammatical)
            continue;
        ++report.syllables;
        if (iw.length == 2) {
            ReadingTable::Cell& cell = file.Record(t, iw.cell);
            const unsigned shift = iw.k == 0 ? kCellSyllableBits : 0;
            const std::uint64_t mask = ((std::uint64_t{1} << kCellSyllableBits) - 1) << shift;
            cell.bits = (cell.bits & ~mask) | std::uint64_t{top} << shift;
        } else {
            file.Record(t, &t.LongWordSyllables(*iw.cell, iw.length)[iw.k]) = top;
        }
    }

    // Defaults of characters standing alone.
    std::map<char32_t, std::uint16_t> defaults;
    t.ForEachCharacter([&](char32_t c, const Character& e) { defaults[c] = e.syllable; });
    for (auto& [c, ev] : evidence) {
        Counter labels = ev.alone;
        labels.AddAll(ev.rare);
        if (labels.Empty())
            continue;
        const auto [top, n] = labels.Top();
        const Character& e = *t.Find(c);
        if (Tone(t, top) == 5 && !facts.Particle(e))
            continue;
        // A reading of a rare sense needs the larger margin too: the
        // character's text here is that sense's (瑱 tiàn in names).
        const std::uint16_t current = defaults[c];
        const int needed = facts.Has(e, current, kCorpusReading) || ev.rare.Of(top) > 0 ? kCorpusEvidence : 0;
        if (n > labels.Of(current) + needed)
            defaults[c] = top;
    }

    // Rules on contexts, where a majority reads so (the class of one
    // neighbouring word, a broad context, by two or more).
    std::map<char32_t, std::vector<RuleItem>> fitted;
    for (auto& [c, ev] : evidence) {
        const Character& e = *t.Find(c);
        const bool anyOwn = facts.Any(e, kOwnReading);
        struct Candidate {
            bool broad;
            double score;
            std::size_t order;
            RuleItem rule;
        };
        std::vector<Candidate> found;
        for (std::size_t order = 0; order < ev.seen.size(); ++order) {
            const auto& [ctx, labels] = ev.seen[order];
            const auto [top, n] = labels.Top();
            const int others = labels.Total() - n;
            // Standing alone, a character is not in the words a reading
            // "used in" them belongs to: no rule gives it that reading.
            if (anyOwn && !facts.Has(e, top, kOwnReading))
                continue;
            // A function word standing alone is that word (都 dōu): its
            // other readings live in words, and no fitted context takes it
            // there; the grammar may.
            if (e.wordClass == kAdverb && top != defaults[c])
                continue;
            const bool broad = ctx.kind == kPreviousClass || ctx.kind == kNextClass || ctx.kind == kClassAround;
            const bool single = ctx.kind == kPreviousClass || ctx.kind == kNextClass;
            if (n > others + (single ? 1 : 0))
                found.push_back({broad, -std::log((n + 0.1) / (others + 0.1)), order, {ctx, top, true}});
        }
        std::stable_sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) {
            return std::tie(x.broad, x.score, x.order) < std::tie(y.broad, y.score, y.order);
        });
        for (const Candidate& f : found)
            fitted[c].push_back(f.rule);
    }

    // The grammar's rules first, then the fitted ones; a rule below which
    // every rule gives the default, or whose context is named higher up,
    // goes.
    std::map<char32_t, std::vector<RuleItem>> grammar;
    {
        std::vector<std::pair<std::uint16_t, std::pair<char32_t, RuleItem>>> all;
        for (const Rule& r : t.RuleSlots())
            if (r.key != 0)
                all.push_back({r.rank,
                               {static_cast<char32_t>(r.key & 0xFFFFFF),
                                RuleItem{{r.key >> 24, r.a, r.b}, r.syllable, r.rank >= kFittedRank}}});
        std::sort(all.begin(), all.end(), [](const auto& x, const auto& y) {
            return std::tie(x.second.first, x.first) < std::tie(y.second.first, y.first);
        });
        for (const auto& [rank, item] : all)
            if (!item.second.fitted) // a table fitted before keeps only its grammar
                grammar[item.first].push_back(item.second);
    }
    std::map<char32_t, std::vector<RuleItem>> rules;
    for (const auto* source : {&grammar, &fitted})
        for (const auto& [c, list] : *source)
            rules[c];
    for (auto it = rules.begin(); it != rules.end();) {
        const char32_t c = it->first;
        std::vector<RuleItem>& r = it->second;
        for (const auto* source : {&grammar, &fitted})
            if (const auto f = source->find(c); f != source->end())
                r.insert(r.end(), f->second.begin(), f->second.end());
        // (A word's rules name its other readings: none is its default.)
        while (c < kWordKeyBase && !r.empty() && r.back().syllable == defaults[c])
            r.pop_back();
        std::set<Context> seen;
        std::erase_if(r, [&seen](const RuleItem& x) { return !seen.insert(x.context).second; });
        report.rules +=
            static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [](const RuleItem& x) { return x.fitted; }));
        it = r.empty() ? rules.erase(it) : std::next(it);
    }

    // A character used only in traditional text, standing alone, reads as
    // its simplified form does (default and rules, which the sentences
    // give for simplified text), where it has that reading and is not
    // annotated itself.
    for (const auto& [trad, simp] : t.SimplifiedForms()) {
        if (named.count(trad) || !defaults.count(simp) || !defaults.count(trad))
            continue;
        const Character& e = *t.Find(trad);
        std::set<std::uint16_t> readings;
        const ReadingTable::Readings r = t.CharacterReadings(e);
        for (std::size_t k = 0; k < r.all.size(); ++k)
            if (r.flags.empty() || (r.flags[k] & kEntryReading))
                readings.insert(r.all[k]);
        if (!readings.count(defaults[simp]))
            continue;
        if (defaults[trad] != defaults[simp])
            ++report.traditional;
        defaults[trad] = defaults[simp];
        if (const auto s = rules.find(simp); s != rules.end() && !rules.count(trad)) {
            std::vector<RuleItem> carried;
            for (const RuleItem& x : s->second)
                if (readings.count(x.syllable))
                    carried.push_back(x);
            if (!carried.empty())
                rules[trad] = carried;
        }
    }

    // Into the file: each character's default, its readings with the
    // default first (then the common ones, then the rest, each as they
    // were), its rule kinds; the rules.
    t.ForEachCharacter([&](char32_t c, const Character& e) {
        Character& out = file.Record(t, &e);
        std::uint16_t kinds = 0;
        if (const auto r = rules.find(c); r != rules.end())
            for (const RuleItem& x : r->second)
                kinds |= static_cast<std::uint16_t>(1u << x.context.kind);
        out.ruleKinds = kinds;
        const std::uint16_t d = defaults[c];
        if (d == e.syllable)
            return;
        ++report.defaults;
        out.syllable = d;
        const ReadingTable::Readings r = t.CharacterReadings(e);
        if (e.info == 0 || r.all.size() < 2)
            return;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> ordered{{d, 0}};
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t k = 0; k < r.all.size(); ++k) {
                const std::uint8_t f = r.flags.empty() ? 0 : r.flags[k];
                if (r.all[k] == d)
                    ordered[0].second = f;
                else if (((f & kCommonReading) != 0) == (pass == 0))
                    ordered.emplace_back(r.all[k], f);
            }
        std::size_t common = 1;
        for (std::size_t k = 1; k < ordered.size(); ++k)
            common += (ordered[k].second & kCommonReading) != 0;
        for (std::size_t k = 0; k < ordered.size() && k < r.all.size(); ++k) {
            file.Record(t, &r.all[k]) = ordered[k].first;
            if (!r.flags.empty())
                file.Record(t, &r.flags[k]) = ordered[k].second;
        }
        file.Record(t, &t.Info(e)).commonCount = static_cast<std::uint16_t>(common);
    });
    WriteRules(rules, file);
    return report;
}

} // namespace lumetra::train
