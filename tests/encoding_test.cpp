/*
 * Tests the GBK decoder and the detection of byte order marks with tables of short inputs. Each
 * GBK row is decoded twice, once replacing invalid sequences and once stopping at them, so one row
 * fixes both the output and the reported error. The mark table varies the bytes, the end of input
 * and the chosen encoding.
 */
#include "text/encoding.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace lumetra;

TEST(Encoding, GbkAsCodePage936WithWhatwgResynchronisation)
{
    // Literals are split after a hex escape where the next character is itself a hex digit and
    // would be read as part of it. The user-defined areas run on without gaps: six rows of 94 give
    // 564 characters, U+E000 to U+E233, and the next area starts at U+E234.
    const struct {
        QByteArray in;
        std::u16string replaced; // with invalid sequences replaced
        // Where the first invalid sequence starts and how many bytes it covers. A length of 0
        // marks a valid row.
        std::size_t badOffset, badLength;
        bool truncated;
    } cases[] = {
        {"a\xA2\xE3"
         "b",
         u"a\uFFFDb", 1, 2, false}, // invalid pair: one error, both bytes
        {"a\x81"
         "1",
         u"a\uFFFD1", 1, 1, true}, // ASCII second byte stands on its own
        {"\xD6\xD0\x81\x20\xD6\xD0", u"中\uFFFD 中", 2, 1, true},
        {"\xFF"
         "a",
         u"\uFFFDa", 0, 1, false},                          // no lead byte
        {"a\xD6", u"a\uFFFD", 1, 1, true},                  // cut short by the end
        {"\xAA\xA1\xAF\xFE", u"\uE000\uE233", 0, 0, false}, // user-defined areas
        {"\xF8\xA1\xFE\xFE", u"\uE234\uE4C5", 0, 0, false},
        {"\xA1\x40\xA1\x7E\xA1\x80\xA7\xA0", u"\uE4C6\uE504\uE505\uE765", 0, 0, false},
        {"\x80\xA1\xAA", u"\u20AC\u2014", 0, 0, false},
    };
    for (const auto& c : cases) {
        std::u16string out;
        const DecodeStatus replaced = Decode(InputEncoding::Gbk, c.in.data(), c.in.size(), true, true, out);
        EXPECT_FALSE(replaced.invalid);
        EXPECT_EQ(out, c.replaced) << c.in.toHex().toStdString();
        out.clear();
        const DecodeStatus strict = Decode(InputEncoding::Gbk, c.in.data(), c.in.size(), true, false, out);
        EXPECT_EQ(strict.invalid, c.badLength > 0) << c.in.toHex().toStdString();
        // Position and length are compared only for rows that fail; valid rows merely hold zeros
        // there.
        if (strict.invalid) {
            EXPECT_EQ(strict.badOffset, c.badOffset) << c.in.toHex().toStdString();
            EXPECT_EQ(strict.badLength, c.badLength) << c.in.toHex().toStdString();
            EXPECT_EQ(strict.truncated, c.truncated) << c.in.toHex().toStdString();
        }
    }
}

TEST(Encoding, ByteOrderMarks)
{
    using K = ByteOrderMark;
    const struct {
        QByteArray in;
        // Whether the input ends here. FF FE alone stays undecided while more may follow, but is
        // UTF-16LE at the end.
        bool eof;
        // A chosen encoding narrows the search: FF FE 00 00 is a four-byte mark under Auto, but a
        // two-byte one when UTF-16LE is chosen.
        InputEncoding chosen;
        K::Kind kind;
        std::size_t length;
        bool undecided;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a",
         false, InputEncoding::Auto, K::Utf8, 3, false},
        {"\xFF\xFE"
         "a",
         false, InputEncoding::Auto, K::Utf16LE, 2, false},
        {"\xFF\xFE", false, InputEncoding::Auto, K::None, 0, true}, // UTF-16 or UTF-32?
        {"\xFF\xFE", true, InputEncoding::Auto, K::Utf16LE, 2, false},
        {QByteArray("\xFF\xFE\0\0", 4), false, InputEncoding::Auto, K::Utf32LE, 4, false},
        {QByteArray("\0\0\xFE\xFF", 4), false, InputEncoding::Auto, K::Utf32BE, 4, false},
        {"\xFE\xFF", false, InputEncoding::Auto, K::Utf16BE, 2, false},
        {"a\n", false, InputEncoding::Auto, K::None, 0, false}, // cannot begin a mark: at once
        {"\n", false, InputEncoding::Auto, K::None, 0, false},
        {"\xEF\xBB", false, InputEncoding::Auto, K::None, 0, true},
        {"\xEF\xBB", false, InputEncoding::Gbk, K::None, 0, false}, // GBK has no mark
        {QByteArray("\xFF\xFE\0\0", 4), false, InputEncoding::Utf16LE, K::Utf16LE, 2, false},
        {"\xFE\xFF"
         "a",
         false, InputEncoding::Utf16, K::Utf16BE, 2, false},
        {"\xFE\xFF"
         "a",
         false, InputEncoding::Utf8, K::None, 0, false},
    };
    // Inputs with zero bytes are built with an explicit length, since a plain literal would end at
    // the first zero.
    for (const auto& c : cases) {
        const ByteOrderMark m = ScanByteOrderMark(c.in.data(), c.in.size(), c.eof, c.chosen);
        EXPECT_EQ(m.kind, c.kind) << c.in.toHex().toStdString();
        EXPECT_EQ(m.length, c.length) << c.in.toHex().toStdString();
        EXPECT_EQ(m.undecided, c.undecided) << c.in.toHex().toStdString();
    }
}
