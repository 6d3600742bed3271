/*
 * Checks the Memo box's text, row counts, font handling and deferred mode on a real window. A box
 * is shown and exposed before a test uses it, since rows depend on a laid-out width. Text goes in
 * through SetText, Add or typed keys and is read back through Text, Line and Count.
 */
#include "platform/widgets/memo.h"
#include "tests/guisupport.h"
#include "tests/testsupport.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct ShownMemo {
    ShownMemo(bool wrap, int width = 200)
    {
        memo.SetWordWrap(wrap);
        memo.resize(width, 100);
        memo.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&memo));
    }
    Memo memo;
};

} // namespace

TEST(Memo, TextIsParagraphsJoinedByCrLf)
{
    ShownMemo box(false);
    const struct {
        QString text;
        int count;
    } cases[] = {
        {QString(), 0}, {QStringLiteral("a"), 1}, {QStringLiteral("a\r\n"), 1}, {QStringLiteral("a\r\n\r\nb"), 3}};
    // A trailing CR LF ends a row and does not open another, so "a\r\n" counts 1, while the empty
    // paragraph inside "a\r\n\r\nb" counts, giving 3.
    for (const auto& c : cases) {
        box.memo.SetText(c.text);
        EXPECT_EQ(box.memo.Text(), c.text);
        EXPECT_EQ(box.memo.Count(), c.count) << c.text.toStdString();
    }
    box.memo.SetText(QStringLiteral("Memo_JS"));
    // Add first ends an open last line, then appends its text and a CR LF: "Memo_JS" becomes
    // "Memo_JS\r\nx\r\n", and adding an empty string appends one more "\r\n".
    box.memo.Add(QStringLiteral("x"));
    box.memo.Add(QString());
    EXPECT_EQ(box.memo.Text(), QStringLiteral("Memo_JS\r\nx\r\n\r\n"));
    EXPECT_EQ(box.memo.Line(1), QStringLiteral("x"));
    EXPECT_EQ(box.memo.Count(), 3);
}

TEST(Memo, WrappedBoxCountsDisplayedRows)
{
    ShownMemo box(true, 120);
    const QString paragraph = QString(60, QChar(0x4E2D)); // 中 x 60: several rows at this width
    box.memo.SetText(paragraph + QStringLiteral("\r\nend\r\n"));
    const int rows = box.memo.Count();
    ASSERT_GT(rows, 2);
    QString joined;
    // The last row is "end", so the paragraph's rows are 0 to rows - 2.
    for (int i = 0; i < rows - 1; ++i)
        joined += box.memo.Line(i);
    EXPECT_EQ(joined, paragraph) << "the rows of the paragraph, in order, make it up";
    EXPECT_EQ(box.memo.Line(rows - 1), QStringLiteral("end"));
    box.memo.resize(600, 100);
    EXPECT_LT(box.memo.Count(), rows) << "rows follow the box's width";
}

TEST(Memo, DeferredTextMovesIntoTheDocumentWhenFocused)
{
    ShownMemo box(false);
    box.memo.SetDeferred(true);
    box.memo.SetText(QStringLiteral("中zhong,"));
    EXPECT_TRUE(box.memo.IsDeferred());
    EXPECT_TRUE(lumetra::test::EditOf(&box.memo)->document()->isEmpty()) << "nothing laid out while deferred";
    EXPECT_EQ(box.memo.Text(), QStringLiteral("中zhong,"));

    box.memo.activateWindow();
    box.memo.setFocus();
    // Focus arrives through the event loop, so events must run before the mode is checked.
    QTest::qWait(20);
    EXPECT_FALSE(box.memo.IsDeferred());
    lumetra::test::EditOf(&box.memo)->moveCursor(QTextCursor::End);
    lumetra::test::TypeText(lumetra::test::EditOf(&box.memo), QStringLiteral("文wen,"));
    EXPECT_EQ(box.memo.Text(), QStringLiteral("中zhong,文wen,")) << "what the user typed counts";
}

TEST(Memo, RowsFollowTheFont)
{
    ShownMemo box(true, 300);
    QFont font = box.memo.font();
    font.setPixelSize(13);
    box.memo.setFont(font);
    box.memo.SetText(QString(40, QChar(0x4E2D)));
    const int small = box.memo.Count();
    QString joined;
    font.setPixelSize(26);
    box.memo.setFont(font);
    const int large = box.memo.Count();
    EXPECT_GT(large, small) << "larger characters need more rows";
    for (int i = 0; i < large; ++i)
        joined += box.memo.Line(i);
    EXPECT_EQ(joined, QString(40, QChar(0x4E2D))) << "no row lost";
    // Row numbers start at 0, so Line(large) is one past the end and yields an empty string.
    EXPECT_TRUE(box.memo.Line(large).isEmpty());
}
