/*
 * Checks the embedded pinyin dictionary, first as data and then as a file on disk. The data tests
 * share one loaded copy, split it at its commas into head characters and readings, and check
 * format, coverage and order with the help of SplitTone and ReadingFault. The disk tests extract
 * the resource as Pinyin.dat and look at replaced files and links, error messages, a write cut
 * short, loading and removal. They extract to a relative name, so the current directory has to be
 * the fixture's own.
 */
#include "base/exception.h"
#include "conversion/dictionary.h"
#include "platform/resources.h"
#include "platform/textbox.h"
#include "tests/testsupport.h"
#include "files/textfile.h"

#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>
#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace lumetra;
using lumetra::test::ReadFile;
using lumetra::test::ScopedWorkDir;
using lumetra::test::WriteFile;

namespace {

constexpr int kEntries = 20875;

struct Entry {
    QChar head;
    QString reading;
};

// Splits at the commas: "吖ā,阿ā," gives (吖, ā) and (阿, ā). Skipping empty parts drops the one after
// the final comma and also guarantees that at(0) has a character to read.
QList<Entry> Entries(const QString& text)
{
    QList<Entry> out;
    for (const QString& e : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append({e.at(0), e.mid(1)});
    return out;
}

// The position gives vowel and tone: five vowels with four tones each fill 0 to 19, then ü follows
// with three. SplitTone depends on this order and on its plain string matching it index for index.
const QString kMarked = QStringLiteral("āáǎàēéěèīíǐìōóǒòūúǔùǘǚǜ");

// Syllable with ü written as "v", and the tone (0 for none).
std::pair<QString, int> SplitTone(const QString& reading)
{
    static const QString plain = QStringLiteral("aaaaeeeeiiiioooouuuuvvv");
    QString syllable;
    int tone = 0;
    for (const QChar c : reading) {
        const qsizetype m = kMarked.indexOf(c);
        if (m >= 0) {
            syllable += plain[m];
            // ī is at index 8, so "zhuī" gives "zhui" and 8 % 4 + 1 = 1; ǜ is at 22 and gives 22 -
            // 20 + 2 = 4.
            tone = m < 20 ? int(m % 4 + 1) : int(m - 20 + 2); // ǘ ǚ ǜ are tones 2 to 4
        } else if (c == QLatin1Char('1') || c == QLatin1Char('4')) {
            // The digit is taken out of the syllable, so "jun4" becomes "jun" with tone 4.
            tone = c.digitValue();
        } else {
            syllable += c;
        }
    }
    return {syllable, tone};
}

// Why a reading breaks the format, or empty if it is fine.
QString ReadingFault(const QString& r)
{
    if (r.isEmpty() || r.size() > 6)
        return QStringLiteral("length");
    int marks = 0;
    for (const QChar c : r) {
        // A plain v is refused because SplitTone uses that letter for ü, and the two could not be
        // told apart afterwards. Digits pass only in readings that begin with "jun".
        if (kMarked.contains(c))
            ++marks;
        else if (c < QLatin1Char('a') || c > QLatin1Char('z') || c == QLatin1Char('v')) {
            if (!((c == QLatin1Char('1') || c == QLatin1Char('4')) && r.startsWith(QStringLiteral("jun"))))
                return QStringLiteral("character");
        }
    }
    if (marks > 1)
        return QStringLiteral("two marks");
    const auto [syllable, tone] = SplitTone(r);
    // Catches both a bare "jun" and one with a tone mark, since SplitTone reduces either to the
    // syllable "jun".
    if (syllable == QStringLiteral("jun") && r != QStringLiteral("jun1") && r != QStringLiteral("jun4"))
        return QStringLiteral("jun without digit");
    // The v can only come from a marked ü here, as a typed one has already been refused. "lǜ"
    // passes as "lv", while 略 is stored as "luè" and has no ü at all.
    if (syllable.contains(QLatin1Char('v')) && syllable != QStringLiteral("lv") && syllable != QStringLiteral("nv"))
        return QStringLiteral("ü outside lü/nü");
    return QString();
}

} // namespace

// Loads the bytes and the decoded text once for the whole suite. They are static and shared, so a
// test must not change them.
class DictionaryData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bytes_ = LoadResource(kDictionaryResName, kDictionaryResType);
        text_ = EmbeddedDictionaryText();
    }
    static QByteArray bytes_;
    static QString text_;
};
QByteArray DictionaryData::bytes_;
QString DictionaryData::text_;

TEST_F(DictionaryData, ResourceIsFoundWithoutRegardToCase)
{
    for (const auto& [name, type] : {std::pair{"Pinyin", "dat"}, {"PINYIN", "DAT"}, {"pinyin", "Dat"}})
        EXPECT_EQ(FindResource(QString::fromLatin1(name), QString::fromLatin1(type)), bytes_) << name << type;
    // The name alone is not enough: a known name with another type finds nothing.
    EXPECT_FALSE(FindResource(QStringLiteral("Pinyin"), QStringLiteral("txt")));
}

TEST_F(DictionaryData, StoredBytesKeepTheFormat)
{
    ASSERT_FALSE(bytes_.isEmpty());
    EXPECT_FALSE(DetectByteOrderMark(bytes_).bomLength);
    // A comma closes the last entry too, which is why the number of commas can equal the number of
    // entries.
    EXPECT_EQ(bytes_.back(), ',');
    for (const char forbidden : {'\r', '\n', ' ', '\t', '"', '\\'})
        EXPECT_FALSE(text_.contains(QLatin1Char(forbidden))) << int(forbidden);
    EXPECT_FALSE(text_.contains(QChar(0xFFFD))) << "every byte decodes as GBK";
    // Counted in UTF-16 units: 20875 heads and as many commas make 41750, which leaves 64591 for
    // the readings.
    EXPECT_EQ(text_.size(), 106341);
    EXPECT_TRUE(text_.startsWith(QStringLiteral("吖ā,阿ā,啊ā,锕ā,錒ā,嗄á,厑ae,哎āi,")));
    EXPECT_TRUE(text_.endsWith(QStringLiteral("隹zhuī,傱shuǎn,")));
}

TEST_F(DictionaryData, EveryEntryIsWellFormed)
{
    const auto entries = Entries(text_);
    ASSERT_EQ(entries.size(), kEntries);
    // Entries skips empty parts, so a doubled comma would not change the entry count. It does
    // raise this one: "a,,b," has two entries but three commas.
    EXPECT_EQ(text_.count(QLatin1Char(',')), kEntries);
    QSet<QChar> heads;
    for (const Entry& e : entries) {
        // The range holds 20902 code points. With 20875 distinct heads inside it, 27 are left
        // without an entry, three of which are named at the end.
        EXPECT_TRUE(e.head.unicode() >= 0x4E00 && e.head.unicode() <= 0x9FA5) << int(e.head.unicode());
        EXPECT_FALSE(heads.contains(e.head)) << "duplicate head " << int(e.head.unicode());
        heads.insert(e.head);
        const QString fault = ReadingFault(e.reading);
        EXPECT_TRUE(fault.isEmpty()) << QString(e.head).toStdString() << e.reading.toStdString() << ": "
                                     << fault.toStdString();
        // A lost comma would run the next head into this reading.
        for (const QChar c : e.reading)
            EXPECT_FALSE(c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5);
    }
    for (const char* missing : {"兙", "瓩", "糎"})
        EXPECT_FALSE(heads.contains(QString::fromUtf8(missing).at(0))) << missing;
}

TEST_F(DictionaryData, CoversAllOfGb2312)
{
    QSet<QChar> heads;
    for (const Entry& e : Entries(text_))
        heads.insert(e.head);
    // The UTF-16LE form writes no byte order mark, so one character fits the two bytes of out.
    iconv_t cd = iconv_open("UTF-16LE", "GB2312");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int hanzi = 0;
    // These bounds span 72 rows of 94 cells, or 6768 pairs. Five of them have no character
    // assigned, which leaves the 6763 expected below.
    for (int hi = 0xB0; hi <= 0xF7; ++hi) {
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            char in[2] = {char(hi), char(lo)};
            char16_t out = 0;
            char* pin = in;
            char* pout = reinterpret_cast<char*>(&out);
            size_t inLeft = 2, outLeft = 2;
            // Resets the converter, so that a pair that failed cannot affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // An unassigned pair makes iconv fail and is skipped. The count after the loop shows
            // that nothing else was skipped with it.
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1))
                continue;
            ++hanzi;
            EXPECT_TRUE(heads.contains(QChar(out))) << std::hex << int(out);
        }
    }
    iconv_close(cd);
    EXPECT_EQ(hanzi, 6763);
}

TEST_F(DictionaryData, FixedReadings)
{
    // The pieces are joined into one string, so each one but the last ends in a space. Exactly one
    // space may stand between rows, as an empty row would have no character for at(0).
    const QString fixed = QStringLiteral(
        "吖ā 阿ā 啊ā 锕ā 錒ā 嗄á 厑ae 哎āi 的de 了le 吗ma 乲cal 匁mangmi 椧myeong 君jun1 俊jun4 略luè 虐nuè "
        "行háng 长zhǎng 重zhòng 乐lè 着zhe 隹zhuī 傱shuǎn 地dì 似sì 佛fó 钓diào 鱼yú 岛dǎo 是shì 中zhōng "
        "国guó 固gù 有yǒu 领lǐng 土tǔ 又yòu 称chēng 作zuò 山shān 屿yǔ 台tái 或huò 者zhě 你nǐ 好hǎo 世shì "
        "界jiè 拼pīn 音yīn 子zǐ 文wén");
    QHash<QChar, QString> readings;
    for (const Entry& e : Entries(text_))
        readings.insert(e.head, e.reading);
    // A head that is absent yields an empty reading and so fails the comparison.
    for (const QString& row : fixed.split(QLatin1Char(' ')))
        EXPECT_EQ(readings.value(row.at(0)).toStdString(), row.mid(1).toStdString());
}

TEST_F(DictionaryData, OrderedBySyllableThenToneThenCodePoint)
{
    const auto entries = Entries(text_);
    // The first eight and the last two entries are placed by hand.
    for (qsizetype i = 9; i < entries.size() - 2; ++i) {
        const auto [s1, t1] = SplitTone(entries[i - 1].reading);
        const auto [s2, t2] = SplitTone(entries[i].reading);
        // Compared from left to right: syllable, then tone with 0 first, then code point. Since ü
        // is written as v, lü sorts after every syllable that starts with "lu".
        const auto k1 = std::tuple(s1, t1, entries[i - 1].head.unicode());
        const auto k2 = std::tuple(s2, t2, entries[i].head.unicode());
        ASSERT_LT(k1, k2) << "entry " << i << " " << entries[i].reading.toStdString();
    }
}

// ---- Extraction, load and deletion on disk ----

class DictionaryFile : public ::testing::Test {
protected:
    // Runs while the fixture's members still exist, so the work directory is there when the file
    // is removed.
    void TearDown() override { written_.RemoveIfStillMine(); }
    // Each call replaces written_, so a later removal concerns the latest extraction.
    void Extract(const QString& name = QStringLiteral("Pinyin"), const QString& type = QStringLiteral("dat"))
    {
        written_ = ExtractResToFile(name, type, QStringLiteral("Pinyin.dat"));
    }
    ScopedWorkDir dir_;
    WrittenFile written_;
    const QByteArray expected_ = LoadResource(kDictionaryResName, kDictionaryResType);
};

TEST_F(DictionaryFile, ExtractsIntoFreshDirectoryAndOverExistingFile)
{
    Extract();
    EXPECT_EQ(ReadFile(dir_.file(QStringLiteral("Pinyin.dat"))), expected_);

    // Longer than the dictionary, whose 106341 characters take at most 148091 bytes with two for
    // each head and each marked vowel. Overwriting without truncating would leave a tail of x.
    WriteFile(dir_.file(QStringLiteral("Pinyin.dat")), QByteArray(200000, 'x'));
    Extract(QStringLiteral("PINYIN"), QStringLiteral("DAT"));
    EXPECT_EQ(ReadFile(dir_.file(QStringLiteral("Pinyin.dat"))), expected_);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Pinyin.dat")})
        << "no temporary file left behind";
}

TEST_F(DictionaryFile, ReplacesPlantedLinksWithoutWritingThroughThem)
{
    ScopedWorkDir elsewhere; // the victim files live outside the extraction dir
    const QString victim = elsewhere.file(QStringLiteral("victim"));
    WriteFile(victim, "precious");
    // Extract uses a relative name, so the current directory must be dir_ again after the second
    // work directory was made.
    QDir::setCurrent(dir_.path());

    ASSERT_TRUE(QFile::link(victim, dir_.file(QStringLiteral("Pinyin.dat"))));
    Extract();
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(QFileInfo(dir_.file(QStringLiteral("Pinyin.dat"))).isSymLink());
    EXPECT_EQ(ReadFile(dir_.file(QStringLiteral("Pinyin.dat"))), expected_);

    QFile::remove(dir_.file(QStringLiteral("Pinyin.dat")));
    // A hard link shares the victim's data, so writing in place would change the victim too. The
    // name has to be free first, because link() does not replace an existing file.
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), "Pinyin.dat"), 0);
    Extract();
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(ReadFile(dir_.file(QStringLiteral("Pinyin.dat"))), expected_);
}

TEST_F(DictionaryFile, FailuresGiveTheExactMessages)
{
    // Turns the outcome into a string, so that a call that throws nothing fails the comparison
    // with readable text.
    const auto message = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const Exception& e) {
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ(message([this] { Extract(QStringLiteral("Nope")); }), "Resource Nope not found");

    const QString full = dir_.file(QStringLiteral("Pinyin.dat"));
    // Without write permission on the directory no new file can be created in it. The permission
    // is given back before the result is checked, so that cleaning up can work.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const std::string unwritable = lumetra::test::RunInChild([&] { return message([this] { Extract(); }); });
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(unwritable, QStringLiteral("Cannot create file \"%1\". Permission denied").arg(full).toStdString());

    EXPECT_EQ(message([] {
                  StringBox box;
                  box.LoadFromFile(QStringLiteral("absent.dat"));
              }),
              QStringLiteral("Cannot open file \"%1\". No such file or directory")
                  .arg(dir_.file(QStringLiteral("absent.dat")))
                  .toStdString());
}

TEST_F(DictionaryFile, ShortWriteFailsAndLeavesTheOldFileIntact)
{
    WriteFile(dir_.file(QStringLiteral("Pinyin.dat")), "old");
    const std::string result = lumetra::test::RunInChild(
        [this] {
            // Exceeding the size limit raises SIGXFSZ, which ends the process by default. Ignored,
            // it lets the write fail with an error that Extract can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // The dictionary is far larger than 4096 bytes, so the write cannot finish. Setting
            // this in a child keeps the limit away from the other tests.
            rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                Extract();
            } catch (const Exception& e) {
                return std::string(e.what());
            }
            return std::string("no exception");
        },
        false);
    EXPECT_EQ(result, "Stream write error");
    EXPECT_EQ(ReadFile(dir_.file(QStringLiteral("Pinyin.dat"))), "old");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(DictionaryFile, LoadingTheFileGivesTheDictionaryText)
{
    // The box starts with text of its own, so the final comparison also shows that loading
    // replaces what was there.
    StringBox memoPY(QStringLiteral("Memo_PY\r\n"));
    Extract();
    memoPY.LoadFromFile(kDictionaryFileName);
    const QString text = memoPY.Text();
    EXPECT_FALSE(text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')));
    EXPECT_EQ(text.count(QLatin1Char(',')), kEntries);
    EXPECT_TRUE(text.startsWith(QStringLiteral("吖ā,阿ā,")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("傱shuǎn,")));
    EXPECT_EQ(text, EmbeddedDictionaryText());
}

TEST_F(DictionaryFile, RemovalTakesOnlyTheFileThisRunWrote)
{
    const QString path = dir_.file(QStringLiteral("Pinyin.dat"));
    Extract();
    ASSERT_TRUE(QFile::exists(path));
    // TearDown calls this again, so a repeated call has to do no harm.
    written_.RemoveIfStillMine();
    EXPECT_FALSE(QFile::exists(path));

    // Someone else's file has taken the name since the start: it stays.
    Extract();
    QFile::remove(path);
    WriteFile(path, "not ours");
    written_.RemoveIfStillMine();
    EXPECT_EQ(ReadFile(path), "not ours");

    // Nothing written: nothing removed.
    written_.RemoveIfStillMine();
    EXPECT_TRUE(QFile::exists(path));
}
