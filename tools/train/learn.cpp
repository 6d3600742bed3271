/*
 * Turns annotated sentences into small per-character classifiers and packs them into the table
 * file. Learn has the engine read the sentences, gathers as examples the lone characters whose
 * reading is still open, and gives each character's examples to LearnOne. That tests a model
 * against the rules on held-out folds and, if it gains enough, trains it again on all the examples
 * and lays its weights out as a hash table. Learn then joins these tables into one array and links
 * the characters to their heads. Equal input gives equal bytes because iteration runs over ordered
 * maps and vectors; the unordered maps serve for lookups alone.
 */
#include "tools/train/learn.h"

#include "reading/chooser.h"
#include "reading/context.h"
#include "reading/reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <thread>
#include <unordered_map>

namespace lumetra::train {

using namespace reading;
using namespace reading::format;

namespace {

// One annotated occurrence of a character. The features are sorted and unique, which Train relies
// on: a repeated key would be scored and stepped twice. The label need not be among the model's
// classes; such an example is skipped in training and counts against the model when held out.
struct Example {
    std::vector<std::uint64_t> features;
    std::uint16_t label;
    std::uint16_t rules; // what the rules read it as
    bool fitted;         // a fitted rule did
};

// A multinomial logistic regression over sparse binary features.
struct Model {
    std::vector<std::uint16_t> classes;
    std::unordered_map<std::uint64_t, std::size_t> index;
    std::vector<std::uint64_t> keys;
    std::vector<double> w; // keys.size() x classes, then the biases

    std::size_t K() const { return classes.size(); }
    // Weights lie feature by feature: with 3 classes, feature 2 has w[6] to w[8]. The biases
    // follow as one more row, so they start where the row after the last feature would.
    double* Row(std::size_t f) { return w.data() + f * K(); }
    double* Bias() { return w.data() + keys.size() * K(); }

    // On equal scores max_element takes the first, which is the class given more often, since
    // Classes puts that one first.
    std::uint16_t Predict(const Example& x) const
    {
        std::vector<double> s(K());
        Scores(x, s);
        return classes[static_cast<std::size_t>(std::max_element(s.begin(), s.end()) - s.begin())];
    }
    // Sums the bias and the rows of the features the model knows. A key it never trained on adds
    // nothing, as happens with features found solely in a held-out fold. The caller sizes s to
    // K().
    void Scores(const Example& x, std::vector<double>& s) const
    {
        const double* bias = w.data() + keys.size() * K();
        std::copy(bias, bias + K(), s.begin());
        for (const std::uint64_t key : x.features)
            if (const auto it = index.find(key); it != index.end())
                for (std::size_t k = 0; k < K(); ++k)
                    s[k] += w[it->second * K() + k];
    }
};

// Classes: the readings the examples give that the character has, most
// given first (the lower syllable on a tie), at most kModelClasses.
std::vector<std::uint16_t> Classes(const std::vector<const Example*>& examples, const ReadingTable::Readings& r)
{
    // Counts are negated below so that an ascending sort puts the largest first: syllable 5 given
    // 3 times, 9 given 7 times and 2 given 3 times come out as 9, 2, 5.
    std::map<std::uint16_t, int> n;
    for (const Example* x : examples)
        if (std::find(r.all.begin(), r.all.end(), x->label) != r.all.end())
            ++n[x->label];
    std::vector<std::pair<int, std::uint16_t>> ranked;
    for (const auto& [s, count] : n)
        ranked.emplace_back(-count, s);
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::uint16_t> out;
    for (const auto& [count, s] : ranked)
        if (out.size() < kModelClasses)
            out.push_back(s);
    return out;
}

// Stochastic gradient descent on the softmax loss, one example at a time, with AdaGrad step sizes.
// Features are counted in the given examples alone, so a fold's model learns nothing from the
// features of its held-out part.
Model Train(const std::vector<const Example*>& examples, const std::vector<std::uint16_t>& classes,
            const LearnOptions& o)
{
    Model m;
    m.classes = classes;
    std::map<std::uint64_t, int> count;
    for (const Example* x : examples)
        for (const std::uint64_t key : x->features)
            ++count[key];
    // The map runs in key order, so a feature's row number does not depend on the order of the
    // examples.
    for (const auto& [key, n] : count)
        if (n >= o.minCount) {
            m.index.emplace(key, m.keys.size());
            m.keys.push_back(key);
        }
    const std::size_t K = classes.size();
    m.w.assign((m.keys.size() + 1) * K, 0.0);
    std::vector<double> g2(m.w.size(), 1e-6); // AdaGrad's sums of squared gradients
    std::vector<std::size_t> order(examples.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The seed is local, so each call shuffles from the same start, whichever thread runs it.
    std::uint64_t seed = 0x2545F4914F6CDD1D;
    std::vector<double> s(K);
    std::vector<std::size_t> rows;
    constexpr double kRate = 0.5;
    for (int epoch = 0; epoch < o.epochs; ++epoch) {
        // A fixed shuffle: the same sentences give the same weights.
        for (std::size_t i = order.size(); i > 1; --i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The high bits pick the partner, as the low bits of such a generator repeat after
            // short periods. The order is not reset between epochs; each shuffle works on the last
            // one's result.
            std::swap(order[i - 1], order[(seed >> 33) % i]);
        }
        for (const std::size_t i : order) {
            const Example& x = *examples[i];
            const auto label =
                static_cast<std::size_t>(std::find(classes.begin(), classes.end(), x.label) - classes.begin());
            if (label == K)
                continue;
            rows.clear();
            for (const std::uint64_t key : x.features)
                if (const auto it = m.index.find(key); it != m.index.end())
                    rows.push_back(it->second);
            m.Scores(x, s);
            const double top = *std::max_element(s.begin(), s.end());
            double sum = 0;
            // Taking the top score off first keeps exp from overflowing: the largest term becomes
            // 1, so the sum is at least 1 too.
            for (double& v : s)
                sum += (v = std::exp(v - top));
            for (std::size_t k = 0; k < K; ++k) {
                // The predicted probability less the wanted one. With two classes and zero weights
                // it is -0.5 for the label and 0.5 for the other. The probabilities were taken
                // before this example's steps and stay fixed through the loop.
                const double grad = s[k] / sum - (k == label ? 1.0 : 0.0);
                auto step = [&](std::size_t at, double reg) {
                    const double gr = grad + reg * m.w[at];
                    g2[at] += gr * gr;
                    // Dividing by the root of the summed squares makes a weight's first step about
                    // kRate whatever the gradient's size, and later ones smaller. The sum must
                    // include the present gradient before the division.
                    m.w[at] -= kRate * gr / std::sqrt(g2[at]);
                };
                // The l2 pull reaches just the rows of features this example has; the bias below
                // is stepped without it.
                for (const std::size_t f : rows)
                    step(f * K + k, o.l2);
                step(m.keys.size() * K + k, 0.0);
            }
        }
    }
    return m;
}

// What LearnOne hands back. Head and slots are filled in when report.kept is set; weightStart is
// left to Learn, which knows where the slots will lie.
struct Learned {
    LearnReport::Character report{};
    ModelHead head{};
    std::vector<ModelWeight> slots;
};

// Runs on several threads at once, so it reads its arguments and writes nothing but its own
// result. The classes come from all the examples, so the folds' models and the final one choose
// among the same readings.
Learned LearnOne(char32_t c, const Character& entry, const ReadingTable& t, const std::vector<Example>& all,
                 const LearnOptions& o)
{
    Learned out;
    out.report.c = c;
    out.report.examples = all.size();
    std::vector<const Example*> examples;
    for (const Example& x : all)
        examples.push_back(&x);
    const std::vector<std::uint16_t> classes = Classes(examples, t.CharacterReadings(entry));
    out.report.classes = classes.size();
    if (all.size() < o.minExamples || classes.size() < 2)
        return out;
    // Held out, fold by fold: the model against the rules, and where a
    // fitted rule read the character, the two there.
    int rulesFittedRight = 0, modelFittedRight = 0;
    for (std::size_t f = 0; f < o.folds; ++f) {
        std::vector<const Example*> train, test;
        // Example i is held out in fold i % folds: with 5 folds, examples 0, 5 and 10 are in fold
        // 0. Each example is thus tested once, by a model that did not train on it.
        for (std::size_t i = 0; i < all.size(); ++i)
            (i % o.folds == f ? test : train).push_back(&all[i]);
        const Model m = Train(train, classes, o);
        for (const Example* x : test) {
            const bool model = m.Predict(*x) == x->label, rules = x->rules == x->label;
            out.report.modelRight += model;
            out.report.rulesRight += rules;
            if (x->fitted) {
                modelFittedRight += model;
                rulesFittedRight += rules;
            }
        }
    }
    // With minGain 2, 42 right against the rules' 40 keeps the model and 41 does not.
    if (out.report.modelRight - out.report.rulesRight < o.minGain)
        return out;
    out.report.kept = true;
    out.report.rulesFirst = rulesFittedRight > modelFittedRight;

    // The model of all the examples, in whole units of 1 / kWeightScale;
    // a feature whose weights are all within `prune` of zero is left out.
    Model m = Train(examples, classes, o);
    // The range is symmetric, so a weight's absolute value fits the 16 bits as well.
    auto quantise = [](double v) {
        return static_cast<std::int16_t>(std::clamp(std::lround(v * kWeightScale), -32767L, 32767L));
    };
    std::vector<ModelWeight> weights;
    for (std::size_t f = 0; f < m.keys.size(); ++f) {
        ModelWeight w{m.keys[f], {0, 0, 0, 0}};
        bool any = false;
        for (std::size_t k = 0; k < m.K(); ++k) {
            w.weight[k] = quantise(m.Row(f)[k]);
            // One weight beyond the limit keeps the whole row: with prune 200, {150, -200} is
            // dropped and {150, -201} stays with both values.
            any |= std::abs(w.weight[k]) > o.prune;
        }
        if (any)
            weights.push_back(w);
    }
    std::uint32_t bits = 1;
    // Picks the smallest power of two that stays under three quarters full: 2 weights take 4
    // slots, 3 take 8. A slot is always left empty, which ends the probing below, and bits is at
    // least 1, which keeps the shift by 64 - bits valid.
    while ((std::size_t{1} << bits) * 3 < weights.size() * 4 + 4)
        ++bits;
    out.slots.assign(std::size_t{1} << bits, ModelWeight{kNoFeature, {0, 0, 0, 0}});
    const std::size_t mask = out.slots.size() - 1;
    for (const ModelWeight& w : weights) {
        // The top bits of the product give the home slot; a collision moves on to the next slot,
        // wrapping at the end. A lookup must follow the same steps to find the key.
        std::size_t h = static_cast<std::size_t>((w.key * kFeatureHash) >> (64 - bits));
        while (out.slots[h].key != kNoFeature)
            h = (h + 1) & mask;
        out.slots[h] = w;
    }
    out.report.weights = weights.size();
    out.head.character = static_cast<std::uint32_t>(c);
    out.head.weightBits = bits;
    out.head.classCount = static_cast<std::uint16_t>(m.K());
    for (std::size_t k = 0; k < kModelClasses; ++k) {
        // Places beyond the model's classes are filled with kNoSyllable and a zero bias, so the
        // head has no unset entries.
        out.head.classes[k] = k < m.K() ? m.classes[k] : kNoSyllable;
        out.head.bias[k] = k < m.K() ? quantise(m.Bias()[k]) : 0;
    }
    out.head.flags = out.report.rulesFirst ? kFittedRulesFirst : 0;
    return out;
}

} // namespace

// Works in three passes: collect the examples, learn the characters in parallel, then write the
// results on one thread. The table is read throughout and all changes go to the file, so its heads
// and weights sections are replaced even when no model is kept.
LearnReport Learn(const std::shared_ptr<const ReadingTable>& table, const std::vector<Annotated>& sentences,
                  const LearnOptions& options, TableFile& file)
{
    const ReadingTable& t = *table;
    std::unordered_map<std::string, std::uint16_t> ids;
    // emplace keeps the first entry, so a name that occurs twice stands for its lower syllable
    // number.
    for (std::size_t s = 0; s < t.SyllableCount(); ++s)
        ids.emplace(t.SyllableName(s), static_cast<std::uint16_t>(s));

    // The examples: each annotated character standing alone that no
    // grammar rule reads, with the features the chooser would score.
    // (Without the names stage, which comes after the chooser: what the
    // rules and models read is what the chooser reads.)
    ReadOptions reading;
    reading.findNames = false;
    Reader reader(table, reading);
    const Chooser chooser(t, {});
    ReadLine line;
    std::map<char32_t, std::vector<Example>> examples;
    for (const Annotated& a : sentences) {
        const Located at = ReadAnnotated(reader, a, line);
        if (!at.found || line.words[at.word].kind != ReadWord::Alone)
            continue;
        const auto id = ids.find(a.label);
        if (id == ids.end())
            continue;
        const Character& e = *line.entries[at.character];
        // Passes over characters without an info record, with fewer than two readings to choose
        // from, or flagged kRoleChar.
        if (e.info == 0 || t.CharacterReadings(e).all.size() < 2 || (t.Info(e).flags & kRoleChar))
            continue;
        const Chooser::RulesReading rules = chooser.Rules(line, at.firstWord, at.word);
        if (rules.grammar || !Around(line, at.firstWord, at.word).AmongWords())
            continue;
        Example x{{}, id->second, rules.syllable, rules.source == Source::Rule};
        // The features depend on what the rules read and whether a fitted rule did, so the rules
        // have to be run first.
        ForEachFeature(Around(line, at.firstWord, at.word), rules.syllable, x.fitted,
                       [&x](std::uint64_t key) { x.features.push_back(key); });
        std::sort(x.features.begin(), x.features.end());
        x.features.erase(std::unique(x.features.begin(), x.features.end()), x.features.end());
        examples[line.text[at.character]].push_back(std::move(x));
    }

    // Each character on its own, on as many threads as asked; the results
    // in the characters' order whatever the threads' timing.
    std::vector<std::pair<char32_t, const std::vector<Example>*>> work;
    for (const auto& [c, list] : examples)
        work.emplace_back(c, &list);
    std::vector<Learned> learned(work.size());
    {
        // The jthreads join when this block closes, before the results are used. Thread k takes
        // items k, k + n, k + 2n and so on, so no two write the same element, and learned has its
        // full size beforehand.
        std::vector<std::jthread> threads;
        const std::size_t n = std::max<std::size_t>(1, options.threads);
        for (std::size_t k = 0; k < n; ++k)
            threads.emplace_back([&, k] {
                for (std::size_t i = k; i < work.size(); i += n)
                    learned[i] = LearnOne(work[i].first, *t.Find(work[i].first), t, *work[i].second, options);
            });
    }

    LearnReport report;
    std::vector<ModelHead> heads;
    std::vector<ModelWeight> weights;
    for (Learned& l : learned) {
        report.characters.push_back(l.report);
        if (!l.report.kept)
            continue;
        // Counted in slots, not bytes: models of 8 and 16 slots start at 0 and 8, and a third
        // would start at 24.
        l.head.weightStart = static_cast<std::uint32_t>(weights.size());
        weights.insert(weights.end(), l.slots.begin(), l.slots.end());
        const Character& e = *t.Find(l.head.character);
        // Numbered from 1, so 0 is never given to a character with a model.
        file.Record(t, &t.Info(e)).model = static_cast<std::uint16_t>(heads.size() + 1);
        file.Record(t, &e).ruleKinds |= kHasModel;
        heads.push_back(l.head);
    }
    auto put = [&file](Section s, const void* data, std::size_t size, std::size_t count) {
        const auto* p = static_cast<const unsigned char*>(data);
        file.Section(s).assign(p, p + size);
        file.Count(s) = count;
    };
    put(kModelHeads, heads.data(), heads.size() * sizeof(ModelHead), heads.size());
    put(kModelWeights, weights.data(), weights.size() * sizeof(ModelWeight), weights.size());
    report.weightBytes = heads.size() * sizeof(ModelHead) + weights.size() * sizeof(ModelWeight);
    return report;
}

void PrintReport(const LearnReport& report, const ReadingTable& table, std::ostream& out)
{
    int rules = 0, model = 0, kept = 0;
    std::size_t examples = 0;
    for (const LearnReport::Character& c : report.characters) {
        // A character with fewer than two classes had nothing to choose; it gets no line and is
        // left out of the totals too.
        if (c.classes < 2)
            continue;
        // The code point is written as UTF-8 by hand: U+4E2D becomes the bytes E4 B8 AD.
        std::string utf8;
        const char32_t cp = c.c;
        if (cp < 0x800)
            utf8 = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
        else if (cp < 0x10000)
            utf8 = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        else
            utf8 = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out << utf8 << '\t' << c.examples << '\t' << c.classes << '\t' << c.rulesRight << '\t' << c.modelRight << '\t'
            << (c.kept ? (c.rulesFirst ? "kept, rules first" : "kept") : "-") << '\t' << c.weights << '\n';
        examples += c.examples;
        rules += c.rulesRight;
        // Where no model was kept the rules' count stands in, so the total tells how the rules and
        // kept models read together. A kept 40 against 45 and an unkept 30 against 29 give 70 for
        // the rules and 75 with the models.
        model += c.kept ? c.modelRight : c.rulesRight;
        kept += c.kept;
    }
    (void)table;
    out << "characters with a model: " << kept << "; examples " << examples << ", held out right: rules " << rules
        << ", with the models " << model << "; " << report.weightBytes << " bytes\n";
}

} // namespace lumetra::train
