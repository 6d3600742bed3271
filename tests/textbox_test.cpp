/*
 * Checks how StringBox divides text into lines at CR LF and how Add and Clear change that text.
 */
#include "platform/textbox.h"
#include "tests/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace lumetra;

TEST(StringBox, KeepsLinesSeparatedByCrLf)
{
    struct Case {
        QString text;
        int count;
        QStringList lines;
    };
    // A break ends a line and does not open another, so "a\r\n" counts 1, while two breaks in a
    // row enclose an empty line. A lone CR stays inside its line.
    const Case cases[] = {
        {QString(), 0, {}},
        {QStringLiteral("a"), 1, {QStringLiteral("a")}},
        {QStringLiteral("a\r\n"), 1, {QStringLiteral("a")}},
        {QStringLiteral("a\r\n\r\nb"), 3, {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\rb\r\n"), 1, {QStringLiteral("a\rb")}},
    };
    for (const Case& c : cases) {
        StringBox box(c.text);
        EXPECT_EQ(box.Count(), c.count) << c.text.toStdString();
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(box.Line(i), c.lines[i]) << c.text.toStdString() << " line " << i;
    }
}

TEST(StringBox, AddAppendsALineAndItsBreak)
{
    StringBox box(QStringLiteral("Memo_JS"));
    // The initial text has no final break, so one is put in before "x"; after Clear, "y" gets none
    // in front.
    box.Add(QStringLiteral("x"));
    box.Add(QString());
    EXPECT_EQ(box.Text(), QStringLiteral("Memo_JS\r\nx\r\n\r\n"));
    EXPECT_EQ(box.Count(), 3);
    box.Clear();
    box.Add(QStringLiteral("y"));
    EXPECT_EQ(box.Text(), QStringLiteral("y\r\n"));
}
