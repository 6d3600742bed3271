/*
 * Tests that the window follows its stored description and that faulty descriptions are refused.
 * Most cases take the real description from the resources, change a few JSON fields through
 * ChangedDescription and parse the result, so they depend on the control names stored there. A
 * Form is then built from it and examined, or the message of the exception is compared. Handlers
 * are bound by name before a click or DoCreate can reach them.
 */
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
    // This is a copy, so the changed array has to be put back into the form below, or changes to
    // controls would be lost.
    QJsonArray controls = form.value(QStringLiteral("controls")).toArray();
    change(form, controls);
    form.insert(QStringLiteral("controls"), controls);
    // Parse throws on a faulty description, so the exception comes out of this helper before any
    // Form exists.
    return FormDescription::Parse(QJsonDocument(form).toJson());
}

// Sets the field on each control with this name and adds it if it is not there. An unknown name
// changes nothing and reports nothing, so a misspelt one leaves the description as stored.
void SetControlField(QJsonArray& controls, const QString& name, const QString& key, const QJsonValue& value)
{
    for (QJsonValueRef ref : controls) {
        QJsonObject c = ref.toObject();
        if (c.value(QStringLiteral("name")).toString() == name) {
            c.insert(key, value);
            // The object is a copy; assigning it through the reference writes it into the array.
            ref = c;
        }
    }
}

} // namespace

TEST(Form, FollowsItsDescription)
{
    // Each row changes the description and then tests the Form built from it. The first row
    // changes nothing and fixes the starting point that the others depart from.
    const struct {
        const char* what;
        std::function<void(QJsonObject&, QJsonArray&)> change;
        std::function<bool(Form&)> holds;
    } cases[] = {
        {"as stored", [](QJsonObject&, QJsonArray&) {},
         [](Form& f) {
             // Equal minimum and maximum sizes mean that the window cannot be resized.
             return !(f.windowFlags() & Qt::WindowMaximizeButtonHint) &&
                    (f.windowFlags() & Qt::WindowMinimizeButtonHint) && f.minimumSize() == f.maximumSize() &&
                    f.backgroundRole() == QPalette::Button &&
                    f.Control<QTabWidget>(QStringLiteral("PageControl1"))->currentWidget() ==
                        f.Control(QStringLiteral("TabSheet1"));
         }},
        {"border icons",
         [](QJsonObject& form, QJsonArray&) {
             // Replaces the whole list, so minimize is gone because it is not named again.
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
             // Despite its name, this has to respect the "designed" position and use left and top.
             // The short wait lets pending window events run before the position is read.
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
    // Button1 now asks for "Other" instead of its usual handler, which shows that binding goes by
    // the description and not by the control's name.
    Form form(ChangedDescription([](QJsonObject&, QJsonArray& controls) {
        SetControlField(controls, QStringLiteral("Button1"), QStringLiteral("onClick"), QStringLiteral("Other"));
    }));
    QStringList called;
    Form::Handlers handlers;
    // Each handler records its own name, so the list shows which ones ran and in what order.
    for (const char* name : {"FormCreate", "FormDestroy", "Button1Click", "Button2Click", "Button3Click",
                             "Button5Click", "Memo1DblClick", "Other"})
        handlers.insert(QString::fromLatin1(name), [&called, name] { called << QString::fromLatin1(name); });
    form.BindHandlers(handlers);
    // The click comes before DoCreate, hence "Other" stands first in the list.
    form.Control<QPushButton>(QStringLiteral("Button1"))->click();
    form.DoCreate();
    EXPECT_EQ(called, (QStringList{QStringLiteral("Other"), QStringLiteral("FormCreate")}));

    // The description still names "Other", but no such handler is offered any more, so binding
    // must throw.
    handlers.remove(QStringLiteral("Other"));
    Form missing(ChangedDescription([](QJsonObject&, QJsonArray& controls) {
        SetControlField(controls, QStringLiteral("Button1"), QStringLiteral("onClick"), QStringLiteral("Other"));
    }));
    try {
        missing.BindHandlers(handlers);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromStdString(e.Message()), QStringLiteral("Handler 'Other' not found"));
    }
}

TEST(Form, AlignedControlsFollowTheirParent)
{
    // The stored window has a fixed size, and the resize below would have no effect on it.
    Form form(ChangedDescription([](QJsonObject& form, QJsonArray&) {
        form.insert(QStringLiteral("borderStyle"), QStringLiteral("sizeable"));
    }));
    form.ShowCentred();
    // The geometry is read only once the window is shown, so that the layout has settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* status = form.Control<QStatusBar>(QStringLiteral("StatusBar1"));
    auto* pages = form.Control(QStringLiteral("PageControl1"));
    const QRect statusBefore = status->geometry(), pagesBefore = pages->geometry();
    form.resize(form.width() + 100, form.height() + 60);
    QTest::qWait(20);
    // The four numbers move left, top, right and bottom. Here the bar goes down by 60 and grows
    // 100 wider at the same height.
    EXPECT_EQ(status->geometry(), statusBefore.adjusted(0, 60, 100, 60)) << "bottom: stays at the bottom, full width";
    // Only the right edge moves, so the pages grow wider but keep their height.
    EXPECT_EQ(pages->geometry(), pagesBefore.adjusted(0, 0, 100, 0)) << "top: stays at the top, full width";
}

TEST(FormDescription, AFaultyDescriptionIsRefusedNamingTheField)
{
    using Change = std::function<void(QJsonObject&, QJsonArray&)>;
    // Builds a change that sets one field of one control. It captures by copy because the change
    // runs later, after these arguments are gone.
    const auto control = [](const char* name, const char* key, QJsonValue value) -> Change {
        return [=](QJsonObject&, QJsonArray& controls) {
            SetControlField(controls, QString::fromLatin1(name), QString::fromLatin1(key), value);
        };
    };
    // The messages leave out the common prefix, which is added where they are compared.
    const struct {
        Change change;
        const char* message;
    } cases[] = {
        {control("Memo1", "kind", QStringLiteral("textArea")),
         R"(control "Memo1": field "kind" has the unknown value "textArea")"},
        {control("Memo1", "parent", QStringLiteral("GroupBox9")),
         R"(control "Memo1": field "parent" names "GroupBox9", which is not declared before it)"},
        {control("Memo1", "align", QStringLiteral("middle")),
         R"(control "Memo1": field "align" has the unknown value "middle")"},
        {control("Memo1", "wordWrap", QStringLiteral("yes")),
         R"(control "Memo1": field "wordWrap" must be true or false)"},
        {control("Button3", "width", QStringLiteral("75")),
         R"(control "Button3": field "width" must be a whole number)"},
        {control("Button3", "captoin", QStringLiteral("x")), R"(control "Button3": field "captoin" is not known)"},
        {control("PageControl1", "activePage", QStringLiteral("Memo1")),
         R"(control "PageControl1": field "activePage" names "Memo1", which is not one of its pages)"},
        {control("Button3", "name", QStringLiteral("Button1")), R"(control "Button1": the name is used twice)"},
        {[](QJsonObject& form, QJsonArray&) { form.insert(QStringLiteral("position"), QStringLiteral("middle")); },
         R"(the window: field "position" has the unknown value "middle")"},
        {[](QJsonObject& form, QJsonArray&) {
             form.insert(QStringLiteral("borderIcons"), QJsonArray{QStringLiteral("help")});
         },
         R"(the window: field "borderIcons" has the unknown value "help")"},
        {[](QJsonObject& form, QJsonArray&) { form.remove(QStringLiteral("clientWidth")); },
         R"(the window: field "clientWidth" is missing)"},
    };
    for (const auto& c : cases) {
        try {
            // The result is not needed: parsing alone must throw, and reaching the next line is
            // the failure.
            ChangedDescription(c.change);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(QString::fromStdString(e.Message()), QStringLiteral("Invalid window description: ") + QString::fromUtf8(c.message));
        }
    }
}

TEST(Form, AControlTheProgramNeedsMustBeThereAndOfItsKind)
{
    // Button3 remains in the description but becomes a label, so it is found with the wrong kind.
    Form form(ChangedDescription([](QJsonObject&, QJsonArray& controls) {
        SetControlField(controls, QStringLiteral("Button3"), QStringLiteral("kind"), QStringLiteral("label"));
    }));
    EXPECT_NE(form.Require<QPushButton>(QStringLiteral("Button1"), "button"), nullptr);
    // Button3 has the wrong kind and Button9 does not exist; both must give the same message.
    for (const char* name : {"Button3", "Button9"}) {
        try {
            form.Require<QPushButton>(QString::fromLatin1(name), "button");
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_EQ(QString::fromStdString(e.Message()),
                      QStringLiteral("Invalid window description: control \"%1\" is missing or is not a button")
                          .arg(QString::fromLatin1(name)));
        }
    }
}
