#pragma once

#include "reading/context.h"
#include "reading/readingtable.h"

#include <cstdint>

namespace lumetra::reading {

// The reading a character's learned model gives it where it stands alone
// (README "How it reads"), given what the rules or its default read it as:
// the class of the highest score (the first on a tie).
std::uint16_t ModelReading(const ReadingTable& table, const format::ModelHead& model, const Around& around,
                           std::uint16_t rules, bool fitted);

// The scores of each of the model's classes, in units of 1 / kWeightScale.
void ModelScores(const ReadingTable& table, const format::ModelHead& model, const Around& around, std::uint16_t rules,
                 bool fitted, std::int32_t (&scores)[format::kModelClasses]);

} // namespace lumetra::reading
