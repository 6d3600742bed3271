#pragma once

#include "reading/readingtable.h"
#include "tools/train/annotated.h"
#include "tools/train/tablefile.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <vector>

namespace lumetra::train {

// How models are learned and kept.
struct LearnOptions {
    std::size_t minExamples = 20; // a character with fewer gets no model
    std::size_t folds = 5;        // to tell whether a model beats the rules
    int minGain = 2;              // the sentences a model must read right beyond the rules, held out
    int minCount = 1;             // a feature seen fewer times in a character's sentences is left out
    double l2 = 0.002;            // regularisation of each weight, per sentence
    int epochs = 30;
    int prune = 200;              // a feature whose weights are all this close to zero (1 / kWeightScale) is left out
    std::size_t threads = 2;
};

// What was learned, per character and in all.
struct LearnReport {
    struct Character {
        char32_t c;
        std::size_t examples, classes, weights;
        int rulesRight, modelRight; // held out, in folds
        bool kept, rulesFirst;
    };
    std::vector<Character> characters;
    std::size_t weightBytes = 0;
};

// Learns a model for each character standing alone that the sentences give
// enough examples of, from the engine's own reading of them with `table`
// (its word cut, its rules; a character a grammar rule reads is no
// example), keeps those that read the held-out folds better than the
// rules, and writes them into `file` (taken from `table`): the heads, the
// weights, each character's CharInfo::model and kHasModel. Deterministic:
// the same table and sentences give the same bytes.
LearnReport Learn(const std::shared_ptr<const reading::ReadingTable>& table, const std::vector<Annotated>& sentences,
                  const LearnOptions& options, TableFile& file);

void PrintReport(const LearnReport& report, const reading::ReadingTable& table, std::ostream& out);

} // namespace lumetra::train
