/*
 * Scores a character's possible readings with a linear model: biases plus the weights of the
 * context features found in a hash table, the highest sum giving the reading.
 */
#include "reading/model.h"

namespace lumetra::reading {

void ModelScores(const ReadingTable& table, const format::ModelHead& model, const Around& around, std::uint16_t rules,
                 bool fitted, std::int32_t (&scores)[format::kModelClasses])
{
    for (std::size_t k = 0; k < format::kModelClasses; ++k)
        scores[k] = model.bias[k];
    const std::span<const format::ModelWeight> weights = table.ModelWeights(model);
    const std::uint64_t mask = weights.size() - 1;
    // The product's top weightBits bits pick the first slot: with 3 bits the shift is 61 and slots
    // run 0 to 7, the mask wrapping 7 + 1 to 0.
    const int shift = 64 - static_cast<int>(model.weightBits);
    ForEachFeature(around, rules, fitted, [&](std::uint64_t key) {
        // The loader checked that every model's table has an empty slot.
        for (std::uint64_t h = (key * format::kFeatureHash) >> shift;; h = (h + 1) & mask) {
            const format::ModelWeight& w = weights[h];
            if (w.key == key) {
                for (std::size_t k = 0; k < format::kModelClasses; ++k)
                    scores[k] += w.weight[k];
                return;
            }
            // An empty slot ends the probe: the model has no weights for this feature, so the
            // scores stay unchanged.
            if (w.key == format::kNoFeature)
                return;
        }
    });
}

std::uint16_t ModelReading(const ReadingTable& table, const format::ModelHead& model, const Around& around,
                           std::uint16_t rules, bool fitted)
{
    std::int32_t scores[format::kModelClasses];
    ModelScores(table, model, around, rules, fitted, scores);
    std::size_t best = 0;
    // Slots from classCount on are summed too but must not win.
    for (std::size_t k = 1; k < model.classCount; ++k)
        if (scores[k] > scores[best])
            best = k;
    return model.classes[best];
}

} // namespace lumetra::reading
