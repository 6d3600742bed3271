#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumetra::cli {

// The most a list file (--pinyin-for=@FILE) may hold.
inline constexpr std::size_t kMaxListBytes = 1 << 20;

// The Chinese characters of a list option's value (--pinyin-for,
// --blank-for), sorted, each once: of LIST itself, or of the UTF-8 file it
// names after '@' (a lesson's new characters); anything else in it
// (letters, spaces, punctuation) is left out. Throws stream::Failure: a
// file that cannot be read (status 3), one larger than kMaxListBytes, one
// that is not UTF-8 (its line and column, status 1), or a list with no
// Chinese character (status 2).
std::u32string CharacterList(const std::string& value, std::string_view option);

} // namespace lumetra::cli
