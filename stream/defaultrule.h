#pragma once

#include "reading/tableformat.h"
#include "stream/version.h"
#include "text/lineconverter.h"
#include "text/utf8transliterator.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace lumetra::reading {
class ReadingTable;
}

namespace lumetra::stream {

// What the window's rule converts: every code unit the dictionary lists, or
// only the units that head its entries (--han-only).
enum class RuleScope { Everything, HeadsOnly };

// The window's rule on the embedded dictionary as Utf8Transliterator
// tables, generated at build time (tools/gen_rule_tables.cpp): the default
// mode converts by them without building anything at start.
const Utf8Tables& DefaultRuleTables(RuleScope scope);
// The same rule as a line converter.
std::unique_ptr<LineConverter> DefaultRuleLines(RuleScope scope);

// The window's one reading per character (its rule on the heads of the
// embedded dictionary) as the sections of a reading table of characters
// alone (ReadingTable::FromConstant), generated with the tables above.
struct WindowReadings {
    std::span<const std::uint32_t> syllableOffsets;
    std::string_view syllableText;
    char32_t first;
    std::span<const reading::format::Character> dense;
};
const WindowReadings& DefaultWindowReadings();
// The same as a table, over the constant data: nothing is decoded or
// sorted at start.
std::shared_ptr<const reading::ReadingTable> WindowReadingTable();

} // namespace lumetra::stream
