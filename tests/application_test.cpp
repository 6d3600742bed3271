/*
 * Checks how error messages are worded and reported, and how a style sheet is found by name and
 * shows disabled widgets. Message boxes are caught by a sink that appends each request to a list
 * local to the test. The sink holds that list by reference, so it has to be replaced by an empty
 * one before the test ends. Styles are applied to the whole application, and the drawing test
 * applies its own instead of relying on an earlier test.
 */
#include "base/exception.h"
#include "platform/widgets/application.h"
#include "platform/widgets/form.h"
#include "platform/widgets/style.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace lumetra;

// The stop is added according to the last character: one that sorts below '.', such as a space,
// '!' or '-', is left alone, and one above it gets a stop, as "1" becomes "1.". The question mark
// and the Chinese closing marks sort above '.' but are left alone too.
TEST(Application, FullStopRule)
{
    const struct {
        QString message, shown;
    } cases[] = {
        {QStringLiteral("Stream write error"), QStringLiteral("Stream write error.")},
        {QStringLiteral("Done."), QStringLiteral("Done.")},
        {QStringLiteral("Wait "), QStringLiteral("Wait ")},
        {QStringLiteral("Stop!"), QStringLiteral("Stop!")},
        {QStringLiteral("Said \""), QStringLiteral("Said \"")},
        {QStringLiteral("a-"), QStringLiteral("a-")},  // '-' is below '.'
        {QStringLiteral("a/"), QStringLiteral("a/.")}, // '/' is above '.'
        {QStringLiteral("失败"), QStringLiteral("失败.")},
        // A sentence's own mark is the one mark at the end.
        {QStringLiteral("无法保存。"), QStringLiteral("无法保存。")},
        {QStringLiteral("要保存吗？"), QStringLiteral("要保存吗？")},
        {QStringLiteral("停！"), QStringLiteral("停！")},
        {QStringLiteral("Why?"), QStringLiteral("Why?")},
        {QStringLiteral("然后……"), QStringLiteral("然后……")},
        {QStringLiteral("1"), QStringLiteral("1.")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExceptionDisplayText(c.message), c.shown) << c.message.toStdString();
}

TEST(Application, GuardShowsEscapedExceptionsAndGoesOn)
{
    QList<MessageBoxRequest> shown;
    Application::SetMessageSink([&](const MessageBoxRequest& r) { shown.append(r); });
    Application::Instance()->SetTitle(QStringLiteral("Lumetra"));
    // Guard returns false when something was thrown and true when the call ran through.
    EXPECT_FALSE(Application::Instance()->Guard([] { throw Exception("Resource Pinyin not found"); }));
    EXPECT_TRUE(Application::Instance()->Guard([] {}));
    // Not only the program's own errors: anything thrown, and a window that
    // cannot be built from its description.
    EXPECT_FALSE(Application::Instance()->Guard([] { throw 42; }));
    EXPECT_FALSE(Application::Instance()->Guard([] { Form form(FormDescription::Parse("{ broken")); }));
    Application::SetMessageSink({});
    // Three of the four calls threw, and each gave one request; the successful one gave none. The
    // assertion protects the indexing below.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].text, QStringLiteral("Unknown error."));
    EXPECT_TRUE(shown[2].text.startsWith(QStringLiteral("Invalid window description: ")))
        << shown[2].text.toStdString();
    EXPECT_EQ(shown[0].caption, QStringLiteral("Lumetra"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Resource Pinyin not found."));
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Names match without regard to case. An unknown name returns false and reports one message, which
// has a Close button and gets no added full stop.
TEST(Style, FoundByStoredNameOrReported)
{
    QList<MessageBoxRequest> shown;
    Application::SetMessageSink([&](const MessageBoxRequest& r) { shown.append(r); });
    EXPECT_TRUE(ApplyStyle(QStringLiteral("Silver")));
    EXPECT_TRUE(ApplyStyle(QStringLiteral("SILVER")));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(ApplyStyle(QStringLiteral("Gold")));
    Application::SetMessageSink({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Style 'Gold' not found"));
    EXPECT_EQ(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Close));
    // The name is taken from the comment at the head of the sheet; a sheet without one gives an
    // empty string.
    EXPECT_EQ(StoredStyleName("/* @style-name: Silver */\nQWidget{}"), QStringLiteral("Silver"));
    EXPECT_EQ(StoredStyleName("QWidget{}"), QString());
}

namespace {

// The darkest ink in a rectangle of an image, as grey (0 black .. 255 white).
int DarkestInk(const QImage& image, const QRect& rect)
{
    // Starts at white, so an empty rectangle counts as having no ink.
    int darkest = 255;
    // The bottom and right of a QRect lie inside it, hence <= in both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

} // namespace

TEST(Style, DisabledThingsAreDrawnGreyed)
{
    ASSERT_TRUE(ApplyStyle(QStringLiteral("Silver")));
    // A menu as the edit boxes' own: entries that cannot be used now are
    // disabled and must look it.
    QMenu menu;
    QAction* enabled = menu.addAction(QStringLiteral("全选"));
    QAction* disabled = menu.addAction(QStringLiteral("粘贴"));
    disabled->setEnabled(false);
    menu.popup(QPoint(0, 0));
    // The menu has to be on screen before it is grabbed and the places of its entries are asked
    // for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QImage image = menu.grab().toImage();
    const int enabledInk = DarkestInk(image, menu.actionGeometry(enabled));
    const int disabledInk = DarkestInk(image, menu.actionGeometry(disabled));
    // A higher grey is lighter, so the disabled entry must be more than 60 levels paler, not
    // merely different.
    EXPECT_GT(disabledInk - enabledInk, 60) << enabledInk << " " << disabledInk;
    menu.close();

    QPushButton on(QStringLiteral("查询")), off(QStringLiteral("查询"));
    off.setEnabled(false);
    for (QPushButton* b : {&on, &off})
        b->resize(80, 25);
    // Taking 4 pixels off each side leaves 72 by 17 of the 80 by 25 button, so that a dark border
    // is not measured in place of the text.
    const int onInk = DarkestInk(on.grab().toImage(), on.rect().adjusted(4, 4, -4, -4));
    const int offInk = DarkestInk(off.grab().toImage(), off.rect().adjusted(4, 4, -4, -4));
    EXPECT_GT(offInk - onInk, 60) << onInk << " " << offInk;
}
