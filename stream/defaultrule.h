#pragma once

#include "text/utf8transliterator.h"

namespace lumetra::stream {

// What the window's rule converts: every code unit the dictionary lists, or
// only the units that head its entries (--han-only).
enum class RuleScope { Everything, HeadsOnly };

// The window's rule on the embedded dictionary as Utf8Transliterator
// tables, generated at build time (tools/gen_rule_tables.cpp): the default
// mode converts by them without building anything at start.
const Utf8Tables& DefaultRuleTables(RuleScope scope);

// The program's version as the window's description gives it (the text of
// Edit_SoftVer), taken at build time with the tables.
const char* ProgramVersion();

} // namespace lumetra::stream
