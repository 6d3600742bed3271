#pragma once

#include "conversion/transliterator.h"
#include "conversion/utf8transliterator.h"

namespace lumetra::stream {

// The window's rule on the embedded dictionary as Utf8Transliterator
// tables, generated at build time (tools/gen_rule_tables.cpp): the default
// mode converts by them without building anything at start.
const Utf8Tables& DefaultRuleTables(Transliterator::Scope scope);

} // namespace lumetra::stream
