#pragma once

#include "text/utf8transliterator.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumetra {

// The transliteration rule, natively. For each UTF-16 code unit c of a line:
// if c > 200 and c occurs in the dictionary text, the output gets the text
// after c's first occurrence up to (not including) the next comma, or up to
// the end of the text if no comma follows, and then one space; otherwise c
// itself. For every line on which the script template ends, this is what it
// computes; where no comma follows the first occurrence of a unit, the script
// never ends (its loop reads past the text for ever), and this rule copies up
// to the end of the text instead.
//
// With HeadsOnly, only units that head an entry (their first occurrence
// starts the text or follows a comma) are converted; every other unit is
// copied, so tone-marked letters that occur only inside readings pass through
// unchanged.
//
// Construction makes one pass over the dictionary text and builds a table
// over all 65,536 code units, so converting costs one lookup per unit.
class Transliterator {
public:
    enum class Scope { Everything, HeadsOnly };
    explicit Transliterator(QStringView dictionary, Scope scope = Scope::Everything);

    QString Convert(QStringView line) const;

    // Low-level form for bulk conversion: writes the conversion of
    // [in, in + n) to `out` and returns the end of what was written. `out`
    // must have room for n * MaxExpansion() + kSlack units.
    char16_t* Convert(const char16_t* in, std::size_t n, char16_t* out) const;
    // The output for one code unit (for a reading over 32 units, a view that
    // stays valid until the next such call on the same thread).
    std::u16string_view Output(char16_t c) const;
    // The rule as Utf8Transliterator reads it; valid while this object is.
    Utf8Transliterator::Rule Outputs() const
    {
        return [this](char16_t c) { return Output(c); };
    }
    // Most output units one input unit can produce.
    std::size_t MaxExpansion() const { return maxExpansion_; }
    static constexpr std::size_t kSlack = 8;

private:
    template <bool Copy16>
    char16_t* Run(const char16_t* in, const char16_t* end, char16_t* out) const;
    char16_t* AppendLong(char16_t c, char16_t* out) const;

    // Per code unit: offset into packed_ << 8 | length (1..kMaxShort), or 0
    // for a reading too long for packed_, found in longReadings_.
    std::vector<std::uint32_t> table_;
    std::vector<char16_t> packed_;
    std::u16string dictionary_;
    std::unordered_map<char16_t, std::pair<std::uint32_t, std::uint32_t>> longReadings_;
    std::size_t maxExpansion_ = 1;
    bool copy16_ = true;
};

} // namespace lumetra
