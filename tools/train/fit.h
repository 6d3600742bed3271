#pragma once

#include "reading/readingtable.h"
#include "tools/train/annotated.h"
#include "tools/train/tablefile.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace lumetra::train {

// What the fit changed.
struct FitReport {
    std::size_t sentences = 0;   // read
    std::size_t defaults = 0;    // characters standing alone given another default
    std::size_t syllables = 0;   // syllables of words given another reading
    std::size_t rules = 0;       // context rules added
    std::size_t traditional = 0; // characters of traditional text that took their simplified form's reading
};

// Fits the table's defaults, word readings and context rules on annotated
// sentences (README "How it reads": only with enough evidence), as the
// engine reads them with `table`, then lets each character written only in
// traditional text that the sentences do not name read as its simplified
// form; writes the result into `file` (taken from `table`): characters,
// their readings in order, words' syllables, the rules and their filter.
// The words' readings are fitted on `words` too (a set whose characters
// standing alone are not as running text has them may still read its
// words as running text does).
FitReport Fit(const std::shared_ptr<const reading::ReadingTable>& table, const std::vector<Annotated>& sentences,
              const std::vector<Annotated>& words, TableFile& file);

} // namespace lumetra::train
