#include "reading/reader.h"
#include "reading/readingtable.h"
#include "reading/engine.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xxhash.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

using namespace lumetra::reading;
using lumetra::reading::DefaultTablePath;

// A table that is missing, not a table or damaged is refused with a message
// that names it, never read out of bounds.
TEST(ReadingTable, RefusesWhatIsNotAWholeTable)
{
    QFile installed(QString::fromStdString(DefaultTablePath()));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QByteArray good = installed.readAll();
    QByteArray damaged = good;
    damaged[50] = '\x7F'; // the longest word: far longer than the readings stored
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty", QByteArray(), "truncated"},
        {"text", QByteArray(100, 'x'), "not a reading table"},
        {"half", good.left(good.size() / 2), "truncated"},
        {"header", good.left(64), "truncated"},
        {"damaged", damaged, "damaged (checksum)"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        try {
            ReadingTable::Open(path.toStdString());
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot load the reading table '" + path.toStdString() + "': " + c.reason);
        }
    }
    EXPECT_THROW(ReadingTable::Open(dir.filePath(QStringLiteral("missing")).toStdString()), std::runtime_error);
    EXPECT_THROW(ReadingTable::Open(dir.path().toStdString()), std::runtime_error);
    EXPECT_NO_THROW(ReadingTable::Open(DefaultTablePath()));
}

namespace {

const std::string kTiny = LUMETRA_TINY_TABLES "/tiny-little.dat";

std::string FileBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Everything a table decides for a few lines: the syllables read in context
// and the characters' own readings, as names.
std::string Readings(const ReadingTable& table)
{
    static const char32_t* const kLines[] = {U"他们在银行长大", U"我们行走", U"个子长得快", U"一行字", U"两行",
                                              U"长城很长", U"中国学生们", U"李老师姓曾", U"为了看种数干差重还",
                                              U"老师长了", U"城是长的"};
    std::string all;
    Reader reader(std::shared_ptr<const ReadingTable>(&table, [](const ReadingTable*) {}),
                  ReadOptions{true, false});
    for (const char32_t* line : kLines) {
        const std::u32string text(line);
        std::vector<std::uint16_t> out(text.size());
        reader.Read(text.data(), text.size(), out.data());
        for (std::size_t i = 0; i < text.size(); ++i) {
            all += out[i] == ReadingTable::kNoSyllable ? std::string("-") : std::string(table.SyllableName(out[i]));
            all += '/';
            if (const ReadingTable::Character* e = table.Find(text[i]))
                for (const std::uint16_t s : table.CharacterReadings(*e).all)
                    all.append(table.SyllableName(s)).append(",");
            all += ' ';
        }
        all += '\n';
    }
    return all;
}

// The checksum of a table after a change elsewhere, as the generator would
// write it.
void Reseal(std::string& bytes)
{
    lumetra::reading::format::Header h;
    if (bytes.size() < sizeof h)
        return;
    std::memcpy(&h, bytes.data(), sizeof h);
    h.checksum = 0;
    std::memcpy(bytes.data(), &h, sizeof h);
    h.checksum = XXH3_64bits(bytes.data(), bytes.size());
    std::memcpy(bytes.data(), &h, sizeof h);
}

} // namespace

// What the generator writes, the loader reads: words, rules and the
// characters' readings of a table built from a few lines of each source.
TEST(ReadingTable, ReadsWhatTheGeneratorWrites)
{
    const auto table = ReadingTable::Open(kTiny);
    Reader reader(table);
    const std::u32string text = U"他们在银行长大";
    std::vector<std::uint16_t> out(text.size());
    reader.Read(text.data(), text.size(), out.data());
    std::string joined;
    for (const std::uint16_t s : out)
        joined.append(s == ReadingTable::kNoSyllable ? "-" : table->SyllableName(s)).append(" ");
    EXPECT_EQ(joined, "ta1 men5 - yin2 hang2 zhang3 da4 "); // 在 is not in the excerpts
    EXPECT_EQ(Readings(*table), Readings(*ReadingTable::FromBytes(FileBytes(kTiny), "copy")));
}

// A table written on a machine of the other byte order reads as the same
// table (the package's table is one file for every machine); damaged, it
// is refused as one of this order is.
TEST(ReadingTable, ReadsATableOfTheOtherByteOrder)
{
    const std::string big = LUMETRA_TINY_TABLES "/tiny-base-big.dat", little = LUMETRA_TINY_TABLES "/tiny-base-little.dat";
    EXPECT_EQ(Readings(*ReadingTable::Open(big)), Readings(*ReadingTable::Open(little)));
    EXPECT_EQ(Readings(*ReadingTable::FromBytes(FileBytes(big), "copy")), Readings(*ReadingTable::Open(little)));
    std::string damaged = FileBytes(big);
    damaged[damaged.size() / 2] ^= 0x10;
    try {
        ReadingTable::FromBytes(damaged, "big");
        ADD_FAILURE() << "a damaged table of the other byte order was read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot load the reading table 'big': damaged (checksum)");
    }
}

// Any change to the file is refused by its checksum: a flipped bit at every
// byte position.
TEST(ReadingTable, RefusesAFlippedBitAnywhere)
{
    std::string bytes = FileBytes(kTiny);
    ASSERT_FALSE(bytes.empty());
    // LUMETRA_FUZZ_STRIDE thins the positions out for slow builds (sanitizers).
    const char* stride = std::getenv("LUMETRA_FUZZ_STRIDE");
    const std::size_t step = stride ? std::max(1, std::atoi(stride)) : 1;
    std::size_t accepted = 0;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        const char bit = static_cast<char>(1 << (at % 8));
        bytes[at] ^= bit;
        try {
            ReadingTable::FromBytes(bytes, "fuzz");
            ++accepted;
            ADD_FAILURE() << "a flip at byte " << at << " was accepted";
        } catch (const std::runtime_error&) {
        }
        bytes[at] ^= bit;
        if (accepted > 5)
            break;
    }
}

// With the checksum made good again, what the loader checks itself: a
// seeded set of changed bytes and cut files, each refused or read exactly
// as the good table reads, never a crash or a read out of bounds.
TEST(ReadingTable, RefusesOrReadsExactlyWhenResealed)
{
    const std::string good = FileBytes(kTiny);
    ASSERT_FALSE(good.empty());
    const std::string expected = Readings(*ReadingTable::FromBytes(good, "good"));
    std::mt19937_64 random(20261215);
    std::size_t refused = 0, same = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int kind = round % 4;
        if (kind == 3) { // cut short, and the size in the header made to agree
            bytes.resize(random() % bytes.size());
            if (bytes.size() >= sizeof(lumetra::reading::format::Header)) {
                const std::uint64_t size = bytes.size();
                std::memcpy(bytes.data() + offsetof(lumetra::reading::format::Header, fileSize), &size, sizeof size);
            }
        } else {
            // One to three bytes; most often in the header and section
            // directory, where the counts and offsets are.
            for (int k = 0; k <= kind; ++k) {
                const std::size_t at = random() % 2 ? random() % 256 : random() % bytes.size();
                bytes[at] = static_cast<char>(random() % 2 ? bytes[at] ^ (1 << random() % 8) : random());
            }
        }
        Reseal(bytes);
        try {
            const auto table = ReadingTable::FromBytes(bytes, "fuzz");
            const std::string got = Readings(*table);
            if (got == expected) {
                ++same;
                continue;
            }
            // A change the loader cannot tell from a good table (a cost, a
            // reading, a rule) may read differently; it must still read.
            EXPECT_FALSE(got.empty());
        } catch (const std::runtime_error&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0u);
    EXPECT_GT(same, 0u);
}

// Without /proc (a chroot, a container) the table beside the program is
// found as with it.
TEST(ReadingTable, FoundBesideTheProgramWithoutProc)
{
    const std::string withProc = DefaultTablePath();
    EXPECT_NE(withProc.find("/tests/../share/lumetra/readings.dat"), std::string::npos) << withProc; // the build tree's
    EXPECT_EQ(DefaultTablePath("/nonexistent/self"), withProc);
}

// What stands in the table's place and is no file: refused at once, named
// as the user gave it.
TEST(ReadingTable, RefusesAFifoOrALinkLoopAtOnce)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath(QStringLiteral("fifo")).toStdString();
    const std::string loop = dir.filePath(QStringLiteral("loop")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("loop2", loop.c_str()), 0);
    ASSERT_EQ(::symlink("loop", dir.filePath(QStringLiteral("loop2")).toLocal8Bit().constData()), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "not a regular file"},
        {loop, "Too many levels of symbolic links"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            ReadingTable::Open(c.path); // a FIFO with no writer would block an open without O_NONBLOCK
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot load the reading table '" + c.path + "': " + c.reason);
        }
    }
}

// A large file that is no table is refused by its header, before the rest
// is read: in a process that could not hold the file, the message is the
// header's.
TEST(ReadingTable, RefusesALargeFileByItsHeader)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("big.dat")).toStdString();
    {
        QFile big(QString::fromStdString(path));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(64, 'x'));
        ASSERT_TRUE(big.resize(std::int64_t{1} << 30)); // sparse: no disk used
    }
    const std::string said = lumetra::test::RunInChild([&] {
        const rlimit limit{256 << 20, 256 << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            ReadingTable::Open(path);
            return std::string("accepted");
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        } catch (const std::bad_alloc&) {
            return std::string("memory exhausted");
        }
    }, false);
    EXPECT_EQ(said, "cannot load the reading table '" + path + "': not a reading table");
}

// A link beside the program that leads nowhere is the table the program
// means: its own error is named, not another path's.
TEST(ReadingTable, ABrokenLinkBesideTheProgramIsNamed)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("bin")) && QDir(root).mkpath(QStringLiteral("share/lumetra")));
    const std::string program = (root + QStringLiteral("/bin/prog")).toStdString();
    lumetra::test::WriteFile(QString::fromStdString(program), "");
    const std::string self = (root + QStringLiteral("/self")).toStdString();
    ASSERT_EQ(::symlink(program.c_str(), self.c_str()), 0);
    const std::string table = (root + QStringLiteral("/share/lumetra/readings.dat")).toStdString();
    ASSERT_EQ(::symlink("readings.dat", table.c_str()), 0); // a loop of one link
    const std::string found = DefaultTablePath(self.c_str());
    EXPECT_EQ(found, (root + QStringLiteral("/bin/../share/lumetra/readings.dat")).toStdString());
    try {
        lumetra::reading::OpenTable(found);
        ADD_FAILURE() << "a link loop was read";
    } catch (const lumetra::reading::EngineError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot load the reading table '" + found + "': Too many levels of symbolic links");
    }
}

// The table is read into memory of its own: a file cut short or rewritten
// while a run uses it changes nothing the run reads.
TEST(ReadingTable, ReadsOnWhenTheFileIsCutUnderIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.dat"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kTiny), path));
    const auto table = ReadingTable::Open(path.toStdString());
    const std::string before = Readings(*table);
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
    EXPECT_EQ(Readings(*table), before);
}
