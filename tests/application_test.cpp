#include "base/exception.h"
#include "platform/widgets/application.h"
#include "platform/widgets/form.h"
#include "platform/widgets/style.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace lumetra;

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
    EXPECT_FALSE(Application::Instance()->Guard([] { throw Exception(QStringLiteral("Resource Pinyin not found")); }));
    EXPECT_TRUE(Application::Instance()->Guard([] {}));
    // Not only the program's own errors: anything thrown, and a window that
    // cannot be built from its description.
    EXPECT_FALSE(Application::Instance()->Guard([] { throw 42; }));
    EXPECT_FALSE(Application::Instance()->Guard([] { Form form(FormDescription::Parse("{ broken")); }));
    Application::SetMessageSink({});
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].text, QStringLiteral("Unknown error."));
    EXPECT_TRUE(shown[2].text.startsWith(QStringLiteral("Invalid window description: ")))
        << shown[2].text.toStdString();
    EXPECT_EQ(shown[0].caption, QStringLiteral("Lumetra"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Resource Pinyin not found."));
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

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
    EXPECT_EQ(StoredStyleName("/* @style-name: Silver */\nQWidget{}"), QStringLiteral("Silver"));
    EXPECT_EQ(StoredStyleName("QWidget{}"), QString());
}
