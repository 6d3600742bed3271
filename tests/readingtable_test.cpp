#include "reading/readingtable.h"
#include "stream/streamconverter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace lumetra::reading;
using lumetra::stream::DefaultTablePath;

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
