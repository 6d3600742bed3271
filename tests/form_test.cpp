#include "base/exception.h"
#include "platform/formdescription.h"
#include "platform/resources.h"
#include "platform/widgets/application.h"
#include "platform/widgets/form.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace lumetra;

namespace {

// The window's own description with some fields changed.
FormDescription ChangedDescription(const std::function<void(QJsonObject& form, QJsonArray& controls)>& change)
{
    QJsonObject form =
        QJsonDocument::fromJson(LoadResource(QStringLiteral("TForm1"), QStringLiteral("RCDATA"))).object();
    QJsonArray controls = form.value(QStringLiteral("controls")).toArray();
    change(form, controls);
    form.insert(QStringLiteral("controls"), controls);
    return FormDescription::Parse(QJsonDocument(form).toJson());
}

void SetControlField(QJsonArray& controls, const QString& name, const QString& key, const QJsonValue& value)
{
    for (QJsonValueRef ref : controls) {
        QJsonObject c = ref.toObject();
        if (c.value(QStringLiteral("name")).toString() == name) {
            c.insert(key, value);
            ref = c;
        }
    }
}

} // namespace

TEST(Form, FollowsItsDescription)
{
    const struct {
        const char* what;
        std::function<void(QJsonObject&, QJsonArray&)> change;
        std::function<bool(Form&)> holds;
    } cases[] = {
        {"as stored", [](QJsonObject&, QJsonArray&) {},
         [](Form& f) {
             return !(f.windowFlags() & Qt::WindowMaximizeButtonHint) &&
                    (f.windowFlags() & Qt::WindowMinimizeButtonHint) && f.minimumSize() == f.maximumSize() &&
                    f.backgroundRole() == QPalette::Button &&
                    f.Control<QTabWidget>(QStringLiteral("PageControl1"))->currentWidget() ==
                        f.Control(QStringLiteral("TabSheet1"));
         }},
        {"border icons",
         [](QJsonObject& form, QJsonArray&) {
             form.insert(QStringLiteral("borderIcons"),
                         QJsonArray{QStringLiteral("systemMenu"), QStringLiteral("maximize")});
         },
         [](Form& f) {
             return (f.windowFlags() & Qt::WindowMaximizeButtonHint) &&
                    !(f.windowFlags() & Qt::WindowMinimizeButtonHint);
         }},
        {"border style",
         [](QJsonObject& form, QJsonArray&) { form.insert(QStringLiteral("borderStyle"), QStringLiteral("sizeable")); },
         [](Form& f) { return f.minimumSize() != f.maximumSize(); }},
        {"colour",
         [](QJsonObject& form, QJsonArray&) { form.insert(QStringLiteral("color"), QStringLiteral("window")); },
         [](Form& f) { return f.backgroundRole() == QPalette::Base; }},
        {"active page",
         [](QJsonObject&, QJsonArray& controls) {
             SetControlField(controls, QStringLiteral("PageControl1"), QStringLiteral("activePage"),
                             QStringLiteral("TabSheet2"));
         },
         [](Form& f) {
             return f.Control<QTabWidget>(QStringLiteral("PageControl1"))->currentWidget() ==
                    f.Control(QStringLiteral("TabSheet2"));
         }},
        {"position",
         [](QJsonObject& form, QJsonArray&) {
             form.insert(QStringLiteral("position"), QStringLiteral("designed"));
             form.insert(QStringLiteral("left"), 17);
             form.insert(QStringLiteral("top"), 23);
         },
         [](Form& f) {
             f.ShowCentred();
             QTest::qWait(20);
             return f.pos() == QPoint(17, 23);
         }},
    };
    for (const auto& c : cases) {
        Form form(ChangedDescription(c.change));
        EXPECT_TRUE(c.holds(form)) << c.what;
    }
}

TEST(Form, HandlersAreBoundByTheNamesTheDescriptionGives)
{
    Form form(ChangedDescription([](QJsonObject&, QJsonArray& controls) {
        SetControlField(controls, QStringLiteral("Button1"), QStringLiteral("onClick"), QStringLiteral("Other"));
    }));
    QStringList called;
    Form::Handlers handlers;
    for (const char* name : {"FormCreate", "FormDestroy", "Button1Click", "Button2Click", "Button3Click",
                             "Button5Click", "Memo1DblClick", "Other"})
        handlers.insert(QString::fromLatin1(name), [&called, name] { called << QString::fromLatin1(name); });
    form.BindHandlers(handlers);
    form.Control<QPushButton>(QStringLiteral("Button1"))->click();
    form.DoCreate();
    EXPECT_EQ(called, (QStringList{QStringLiteral("Other"), QStringLiteral("FormCreate")}));

    handlers.remove(QStringLiteral("Other"));
    Form missing(ChangedDescription([](QJsonObject&, QJsonArray& controls) {
        SetControlField(controls, QStringLiteral("Button1"), QStringLiteral("onClick"), QStringLiteral("Other"));
    }));
    try {
        missing.BindHandlers(handlers);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Handler 'Other' not found"));
    }
}

TEST(Form, AlignedControlsFollowTheirParent)
{
    Form form(ChangedDescription([](QJsonObject& form, QJsonArray&) {
        form.insert(QStringLiteral("borderStyle"), QStringLiteral("sizeable"));
    }));
    form.ShowCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* status = form.Control<QStatusBar>(QStringLiteral("StatusBar1"));
    auto* pages = form.Control(QStringLiteral("PageControl1"));
    const QRect statusBefore = status->geometry(), pagesBefore = pages->geometry();
    form.resize(form.width() + 100, form.height() + 60);
    QTest::qWait(20);
    EXPECT_EQ(status->geometry(), statusBefore.adjusted(0, 60, 100, 60)) << "bottom: stays at the bottom, full width";
    EXPECT_EQ(pages->geometry(), pagesBefore.adjusted(0, 0, 100, 0)) << "top: stays at the top, full width";
}
