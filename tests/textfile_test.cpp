/*
 * Checks how file bytes become text. DecodeTextFile picks the encoding by byte order mark, falls
 * back to GBK, and puts U+FFFD where bytes do not decode; LoadTextFile is tested on a real file
 * and on a missing one. DecodeTextOnly is stricter, giving no value for bytes that are not text,
 * yet it also accepts UTF-8 without a mark. The tests share one sample string and a helper that
 * encodes it as UTF-16.
 */
#include "base/exception.h"
#include "tests/testsupport.h"
#include "files/textfile.h"

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct DecodeCase {
    // Also becomes the last part of the test's name, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    QByteArray bytes;
    QString expected;
};

// GoogleTest finds this through the argument's namespace; without it, a parameter would be printed
// as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes no byte order mark, so callers add one or leave it out on purpose. 中, U+4E2D, becomes 2D
// 4E in little-endian order and 4E 2D in big-endian order.
QByteArray Utf16(const QString& s, bool bigEndian)
{
    QByteArray out;
    for (const QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        // The explicit length of 1 matters: hi is a zero byte for the comma and line break, and
        // neither char is a terminated string.
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

const QString kSample = QStringLiteral("中ā,文\r\n吖");

} // namespace

class DecodeTextFileTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextFileTest, DecodesAsTheBoxLoads)
{
    EXPECT_EQ(DecodeTextFile(GetParam().bytes).toStdU16String(), GetParam().expected.toStdU16String());
}

// In utf8_without_mark_is_gbk, E4 B8 pairs up as 涓 and the leftover AD becomes U+FFFD. A lone LF
// or CR turns into CR LF, while an existing CR LF is not doubled. The literal in invalid_gbk_byte
// is split because b is a hex digit and would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMarks, DecodeTextFileTest,
    ::testing::Values(DecodeCase{"gbk_without_mark", QByteArray("\xD6\xD0\xA8\xA1,\xCE\xC4\r\n\xDF\xB9"), kSample},
                      DecodeCase{"utf8_mark", QByteArray("\xEF\xBB\xBF") + kSample.toUtf8(), kSample},
                      DecodeCase{"utf16le_mark", QByteArray("\xFF\xFE") + Utf16(kSample, false), kSample},
                      DecodeCase{"utf16be_mark", QByteArray("\xFE\xFF") + Utf16(kSample, true), kSample},
                      DecodeCase{"utf8_without_mark_is_gbk", QByteArray("\xE4\xB8\xAD"), QStringLiteral("涓\uFFFD")},
                      DecodeCase{"invalid_gbk_byte",
                                 QByteArray("a\xFF"
                                            "b"),
                                 QStringLiteral("a\uFFFDb")},
                      DecodeCase{"truncated_gbk", QByteArray("a\xD6"), QStringLiteral("a\uFFFD")},
                      DecodeCase{"lone_lf_and_cr", QByteArray("a\nb\rc\r\n"), QStringLiteral("a\r\nb\r\nc\r\n")},
                      DecodeCase{"mark_only", QByteArray("\xEF\xBB\xBF"), QString()},
                      DecodeCase{"empty", QByteArray(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadTextFile, ReadsAFileAndReportsAMissingOne)
{
    lumetra::test::ScopedWorkDir dir;
    lumetra::test::WriteFile(dir.file(QStringLiteral("a.txt")), QByteArray("\xEF\xBB\xBF") + kSample.toUtf8());
    // The relative name resolves because ScopedWorkDir made its directory the current one.
    EXPECT_EQ(LoadTextFile(QStringLiteral("a.txt")), kSample);
    try {
        LoadTextFile(QStringLiteral("missing.txt"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message names the full path although the call passed a relative one.
        EXPECT_EQ(QString::fromStdString(e.Message()), QStringLiteral("Cannot open file \"%1\". No such file or directory")
                                   .arg(dir.file(QStringLiteral("missing.txt"))));
    }
}

// Text loads in the encoding the tool reads it in; bytes that are text in
// none of them are no text.
TEST(DecodeTextOnly, TextInSomeEncodingOrNothing)
{
    const struct {
        const char* name;
        QByteArray bytes;
        // An empty optional means refused, which differs from the empty text that an empty file
        // gives.
        std::optional<QString> text;
    } cases[] = {
        {"utf8", kSample.toUtf8(), kSample},
        {"gbk", QByteArray("\xD6\xD0\xA8\xA1,\xCE\xC4\r\n\xDF\xB9"), kSample},
        {"utf16le_mark", QByteArray("\xFF\xFE") + Utf16(kSample, false), kSample},
        {"terminal_colours", QByteArray("\x1B[33m\xE4\xB8\xAD\x1B[m\t\f"), QStringLiteral("\x1B[33m中\x1B[m\t\f")},
        {"empty", QByteArray(), QString()},
        {"nul", QByteArray("a\0b", 3), std::nullopt},
        {"utf16_without_mark", Utf16(kSample, false), std::nullopt},
        {"invalid_in_both", QByteArray("a\xFF" "b"), std::nullopt},
        {"truncated_gbk", QByteArray("a\xD6"), std::nullopt},
        {"control_character", QByteArray("a\x07" "b"), std::nullopt},
        {"unpaired_surrogate_utf16", QByteArray("\xFF\xFE\x00\xD8", 4), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeTextOnly(c.bytes), c.text) << c.name;
}
