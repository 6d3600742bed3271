/*
 * Checks the direct UTF-8 conversion against a longer route that decodes to UTF-16, applies the
 * rule and encodes again, using random mixtures of good and broken bytes. ByUtf16 and Direct hand
 * back the same things, the converted text and the offset of the first bad byte, so their results
 * can be compared as they stand. The remaining tests pin down where a cut character ends a piece,
 * and compare the tables built into the program with ones derived from the embedded dictionary at
 * run time.
 */
#include "conversion/dictionary.h"
#include "conversion/transliterator.h"
#include "reading/readingtable.h"
#include "stream/defaultrule.h"
#include "stream/streamconverter.h"
#include "text/encoding.h"
#include "text/utf8transliterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace lumetra;

namespace {

// Shared by the reference and, through Outputs(), by the converter under test, so a disagreement
// between them cannot come from different dictionaries.
const Transliterator& Rule()
{
    static const Transliterator rule(EmbeddedDictionaryText());
    return rule;
}

// The reference: decode to UTF-16, apply the rule, encode.
std::string ByUtf16(const std::string& in, bool replace, std::size_t* badOffset)
{
    // The whole input goes in as one final piece (eof is true), so a character cut off at the end
    // counts as invalid instead of being left over.
    std::u16string units;
    const DecodeStatus status = Decode(InputEncoding::Utf8, in.data(), in.size(), true, replace, units);
    if (badOffset)
        *badOffset = status.invalid ? status.badOffset : std::string::npos;
    // Convert writes through a bare pointer, so the buffer is sized beforehand for the largest
    // growth plus the slack; the returned end tells how much of it is text.
    std::u16string converted(units.size() * Rule().MaxExpansion() + Transliterator::kSlack, u'\0');
    const char16_t* end = Rule().Convert(units.data(), units.size(), converted.data());
    std::string out;
    AppendUtf8(out, converted.data(), static_cast<std::size_t>(end - converted.data()));
    return out;
}

std::pair<std::string, std::size_t> Direct(const Utf8Transliterator& utf8, const std::string& in, bool replace)
{
    // The string is made as long as the bound for this input and cut back to what was written.
    std::string out(utf8.OutputBound(in.size()), '\0');
    const auto r = utf8.Convert(in.data(), in.size(), out.data(), replace);
    out.resize(static_cast<std::size_t>(r.out - out.data()));
    // The line feeds it reports are those of the input it consumed.
    const std::string consumed(in.data(), r.stop);
    EXPECT_EQ(r.lineFeeds, static_cast<std::uint64_t>(std::count(consumed.begin(), consumed.end(), '\n')));
    // The reported position is a pointer into the input itself, and null when the consumed part
    // has no line feed.
    const std::size_t last = consumed.rfind('\n');
    EXPECT_EQ(r.lastLineFeed, last == std::string::npos ? nullptr : in.data() + last);
    return {out, r.invalid ? static_cast<std::size_t>(r.stop - in.data()) : std::string::npos};
}

} // namespace

TEST(Utf8Transliterator, AgreesWithTheUtf16RuleOnRandomBytes)
{
    const Utf8Transliterator utf8(Rule().Outputs());
    // Bytes drawn from well-formed characters and from the edges of UTF-8:
    // lone continuation bytes, overlong and surrogate leads, bytes past F4.
    const std::string pieces[] = {"a",
                                  "\n",
                                  "\r",
                                  "abcdefgh",
                                  "ab\ncd\nefgh",
                                  "\n\n\n\n\n\n\n\n",
                                  "中",
                                  "文",
                                  "ā",
                                  "à",
                                  "ǚ",
                                  "ü",
                                  "È",
                                  "É",
                                  "，",
                                  "𠀀",
                                  "兙",
                                  "\x80",
                                  "\xBF",
                                  "\xC0",
                                  "\xC1",
                                  "\xC2",
                                  "\xE0",
                                  "\xE0\x80",
                                  "\xED\xA0",
                                  "\xED\x9F\xBF",
                                  "\xEF\xBF\xBF",
                                  "\xF0\x8F",
                                  "\xF4\x90",
                                  "\xF4\x8F\xBF\xBF",
                                  "\xF5",
                                  "\xFF",
                                  "\xE4\xB8"};
    // A fixed seed gives the same inputs on each run, so a failure can be reproduced.
    std::mt19937 random(1215);
    for (int round = 0; round < 3000; ++round) {
        std::string in;
        // Between 0 and 15 pieces, so the empty input comes up too.
        for (int n = static_cast<int>(random() % 16); n > 0; --n)
            in += pieces[random() % std::size(pieces)];
        for (const bool replace : {true, false}) {
            std::size_t expectedBad = 0;
            std::string expected = ByUtf16(in, replace, &expectedBad);
            const auto [out, bad] = Direct(utf8, in, replace);
            ASSERT_EQ(bad, expectedBad) << "replace=" << replace;
            // Without replacement, output must stop right before the bad byte. That prefix holds
            // complete, valid characters, so passing true for replace changes nothing in it.
            if (!replace && bad != std::string::npos)
                expected = ByUtf16(in.substr(0, bad), true, nullptr); // what precedes the bad byte
            ASSERT_EQ(out, expected) << "replace=" << replace;
        }
    }
}

TEST(Utf8Transliterator, CompletePrefixKeepsACutCharacterForLater)
{
    // E4 opens a three-byte character, so after "a" the bytes E4 B8 wait and the prefix is 1; with
    // AD it is complete and the prefix is 4. Two stray 80 bytes count as complete, because no
    // further byte could make them valid.
    const struct {
        std::string in;
        std::size_t complete;
    } cases[] = {{"ab", 2},           {"a\xE4", 1},    {"a\xE4\xB8", 1}, {"a\xE4\xB8\xAD", 4},
                 {"\xF0\x9F\x98", 0}, {"\x80\x80", 2}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CompleteUtf8Prefix(c.in.data(), c.in.size()), c.complete) << c.in.size();
}

// The tables generated with the program are the ones the embedded
// dictionary gives at run time, in both scopes.
TEST(Utf8Transliterator, GeneratedTablesAreTheDictionarys)
{
    for (const auto scope : {Transliterator::Scope::Everything, Transliterator::Scope::HeadsOnly}) {
        const Transliterator rule(EmbeddedDictionaryText(), scope);
        const Utf8Transliterator built(rule.Outputs());
        const Utf8Tables want = built.Tables();
        const Utf8Tables& got = lumetra::stream::DefaultRuleTables(scope == Transliterator::Scope::HeadsOnly ? lumetra::stream::RuleScope::HeadsOnly : lumetra::stream::RuleScope::Everything);
        ASSERT_NE(want.table, nullptr);
        EXPECT_TRUE(std::equal(want.table, want.table + 65536, got.table));
        // The sizes must agree before memcmp, which reads that many bytes from both tables.
        ASSERT_EQ(want.packedSize, got.packedSize);
        EXPECT_EQ(std::memcmp(want.packed, got.packed, want.packedSize), 0);
        EXPECT_EQ(want.maxPerByte, got.maxPerByte);
    }
}

// The window's one reading per character built with the program is the one
// its rule on the embedded dictionary gives at run time, for every code unit.
TEST(Utf8Transliterator, GeneratedWindowReadingsAreTheDictionarys)
{
    using reading::ReadingTable;
    const Transliterator rule(EmbeddedDictionaryText(), Transliterator::Scope::HeadsOnly);
    const auto built = ReadingTable::FromRule(rule.Outputs());
    const auto generated = stream::WindowReadingTable();
    ASSERT_EQ(generated->SyllableCount(), built->SyllableCount());
    std::size_t read = 0;
    // The counter is wider than 16 bits because it has to reach 0x10000 to end the loop.
    for (char32_t c = 0; c < 0x10000; ++c) {
        const ReadingTable::Character* want = built->Find(c);
        const ReadingTable::Character* got = generated->Find(c);
        // Once both tables agree on whether the character is there, testing one pointer is enough
        // to use both.
        ASSERT_EQ(got != nullptr, want != nullptr) << std::hex << std::uint32_t{c};
        if (want) {
            // Names are compared, not syllable numbers, so the two tables may number their
            // syllables differently.
            EXPECT_EQ(generated->SyllableName(got->syllable), built->SyllableName(want->syllable));
            ++read;
        }
    }
    // Two tables that found nothing would agree everywhere, so the count shows that real readings
    // were compared.
    EXPECT_GT(read, 20000u);
}
