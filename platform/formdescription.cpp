/*
 * Reads a window description from JSON and answers queries about its controls. Load takes the JSON
 * from a resource and passes it to Parse, which runs Check over the whole object before it hands
 * out a FormDescription, so the lookups afterwards make no checks of their own. Check works from
 * tables of Field rows: CheckFields refuses unknown names, wrong types and unlisted values,
 * Require refuses missing fields. The first fault Check finds is raised as an Exception through
 * Fault.
 */
#include "platform/formdescription.h"

#include "files/textlines.h"

#include "base/exception.h"
#include "platform/resources.h"
#include "platform/textbox.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <vector>

namespace lumetra {

namespace {

[[noreturn]] void Fault(const QString& where, const QString& what)
{
    throw Exception(QStringLiteral("Invalid window description: %1: %2").arg(where, what).toStdString());
}

enum class Type { String, Integer, Boolean, Strings, Font, Controls };

struct Field {
    const char* name;
    Type type;
    QStringList values = {}; // the values a string (or each of strings) may take; empty: any
};

QString TypeName(Type t)
{
    switch (t) {
    case Type::String: return QStringLiteral("text");
    case Type::Integer: return QStringLiteral("a whole number");
    case Type::Boolean: return QStringLiteral("true or false");
    case Type::Strings: return QStringLiteral("a list of texts");
    case Type::Font: return QStringLiteral("a font");
    case Type::Controls: return QStringLiteral("a list of controls");
    }
    return QString();
}

bool HasType(const QJsonValue& v, Type t)
{
    switch (t) {
    case Type::String: return v.isString();
    // toInt gives 0 for a number that is not whole or does not fit an int, so 2.5 is compared with
    // 0 and fails, while 0 itself passes.
    case Type::Integer: return v.isDouble() && v.toDouble() == static_cast<double>(v.toInt());
    case Type::Boolean: return v.isBool();
    case Type::Strings:
        return v.isArray() &&
               std::all_of(v.toArray().begin(), v.toArray().end(), [](const QJsonValue& e) { return e.isString(); });
    case Type::Font: return v.isObject();
    case Type::Controls: return v.isArray();
    }
    return false;
}

// Goes by the fields present, so an absent one passes; Require covers the mandatory ones.
void CheckFields(const QJsonObject& o, const QString& where, const std::vector<Field>& fields)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        const auto f = std::find_if(fields.begin(), fields.end(),
                                    [&](const Field& x) { return it.key() == QLatin1String(x.name); });
        const QString field = QStringLiteral("field \"%1\"").arg(it.key());
        if (f == fields.end())
            Fault(where, field + QStringLiteral(" is not known"));
        if (!HasType(it.value(), f->type))
            Fault(where, QStringLiteral("%1 must be %2").arg(field, TypeName(f->type)));
        if (f->values.isEmpty())
            continue;
        // A single text is wrapped in a list so that one loop checks both kinds. The type was
        // checked above, so the conversion loses nothing.
        const QStringList given =
            f->type == Type::Strings ? it.value().toVariant().toStringList() : QStringList{it.value().toString()};
        for (const QString& v : given)
            if (!f->values.contains(v))
                Fault(where, QStringLiteral("%1 has the unknown value \"%2\"").arg(field, v));
    }
}

// Tests presence only; types are left to CheckFields.
void Require(const QJsonObject& o, const QString& where, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!o.contains(QLatin1String(name)))
            Fault(where, QStringLiteral("field \"%1\" is missing").arg(QLatin1String(name)));
}

void Check(const QJsonObject& form)
{
    const QString window = QStringLiteral("the window");
    CheckFields(form, window,
                {{"comment", Type::String},
                 {"name", Type::String},
                 {"class", Type::String},
                 {"clientWidth", Type::Integer},
                 {"clientHeight", Type::Integer},
                 {"left", Type::Integer},
                 {"top", Type::Integer},
                 {"position", Type::String, {"designed", "desktopCenter", "screenCenter"}},
                 {"borderStyle", Type::String, {"single", "sizeable"}},
                 {"borderIcons", Type::Strings, {"systemMenu", "minimize", "maximize"}},
                 {"color", Type::String, {"btnFace", "window"}},
                 {"font", Type::Font},
                 {"onCreate", Type::String},
                 {"onDestroy", Type::String},
                 {"controls", Type::Controls}});
    Require(form, window, {"name", "class", "clientWidth", "clientHeight", "controls"});
    // The type check only makes sure that the font is an object, so its fields are checked here. A
    // font may be left out, but one that is given needs both fields.
    if (form.contains(QLatin1String("font"))) {
        const QJsonObject font = form.value(QLatin1String("font")).toObject();
        CheckFields(font, QStringLiteral("the window's font"), {{"name", Type::String}, {"height", Type::Integer}});
        Require(font, QStringLiteral("the window's font"), {"name", "height"});
    }

    // The window's name comes first, so a control may name the window as its parent but not take
    // its name. It also makes declared.size() the number of the control at hand, counted from 1:
    // with two controls accepted, it is 3.
    QStringList declared{form.value(QLatin1String("name")).toString()};
    QHash<QString, QString> kinds, parents; // by name
    for (const QJsonValue& v : form.value(QLatin1String("controls")).toArray()) {
        if (!v.isObject())
            Fault(QStringLiteral("control %1").arg(declared.size()), QStringLiteral("not an object"));
        const QJsonObject c = v.toObject();
        // A missing name or one that is not a text reads as empty here, so both are reported as
        // missing, by the control's number.
        const QString name = c.value(QLatin1String("name")).toString();
        const QString where = QStringLiteral("control \"%1\"").arg(name);
        if (name.isEmpty())
            Fault(QStringLiteral("control %1").arg(declared.size()), QStringLiteral("field \"name\" is missing"));
        if (declared.contains(name))
            Fault(where, QStringLiteral("the name is used twice"));
        CheckFields(c, where,
                    {{"name", Type::String},
                     {"kind",
                      Type::String,
                      {"button", "edit", "memo", "label", "groupBox", "pageControl", "tabSheet", "statusBar"}},
                     {"parent", Type::String},
                     {"left", Type::Integer},
                     {"top", Type::Integer},
                     {"width", Type::Integer},
                     {"height", Type::Integer},
                     {"caption", Type::String},
                     {"text", Type::String},
                     {"lines", Type::Strings},
                     {"visible", Type::Boolean},
                     {"wordWrap", Type::Boolean},
                     {"scrollBars", Type::String, {"none", "vertical", "horizontal", "both"}},
                     {"align", Type::String, {"none", "top", "bottom", "client"}},
                     {"style", Type::String, {"tabs", "buttons"}},
                     {"tabOrder", Type::Integer},
                     {"activePage", Type::String},
                     {"onClick", Type::String},
                     {"onDblClick", Type::String}});
        Require(c, where, {"kind", "parent"});
        const QString parent = c.value(QLatin1String("parent")).toString();
        // `name` is added to `declared` only after this, so a control cannot be its own parent and
        // parents form no cycle; a parent always stands earlier in the list.
        if (!declared.contains(parent))
            Fault(where, QStringLiteral("field \"parent\" names \"%1\", which is not declared before it").arg(parent));
        const QString kind = c.value(QLatin1String("kind")).toString();
        // The window has no entry in `kinds`, so a tab sheet directly on it reads an empty kind
        // and is refused.
        if (kind == QLatin1String("tabSheet") && kinds.value(parent) != QLatin1String("pageControl"))
            Fault(where, QStringLiteral("field \"parent\": a tab sheet belongs to a page control"));
        // A tab sheet may leave its position out, but with "left" it must give all four numbers.
        if (c.contains(QLatin1String("left")) || kind != QLatin1String("tabSheet"))
            Require(c, where, {"left", "top", "width", "height"});
        declared << name;
        kinds.insert(name, kind);
        parents.insert(name, parent);
    }
    // A page control's active page is one of its pages.
    for (const QJsonValue& v : form.value(QLatin1String("controls")).toArray()) {
        // Needs a second pass, since pages come after their page control in the list. An unknown
        // page has an empty parent, which never equals a control's name.
        const QJsonObject c = v.toObject();
        const QString name = c.value(QLatin1String("name")).toString();
        const QString page = c.value(QLatin1String("activePage")).toString();
        if (c.contains(QLatin1String("activePage")) && parents.value(page) != name)
            Fault(QStringLiteral("control \"%1\"").arg(name),
                  QStringLiteral("field \"activePage\" names \"%1\", which is not one of its pages").arg(page));
    }
}

} // namespace

// className serves both as the resource's name and as the class the description must state, so a
// description stored under another class's name is refused.
FormDescription FormDescription::Load(const QString& className)
{
    FormDescription d = Parse(LoadResource(className, QStringLiteral("RCDATA")));
    if (const QString c = d.form_.value(QLatin1String("class")).toString(); c != className)
        Fault(QStringLiteral("the window"), QStringLiteral("field \"class\" is \"%1\", not \"%2\"").arg(c, className));
    return d;
}

FormDescription FormDescription::Parse(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Exception(QStringLiteral("Invalid window description: %1").arg(error.errorString()).toStdString());
    FormDescription d;
    d.form_ = doc.object();
    // Has to precede the next line: only then is "controls" known to be an array of objects with
    // unique names.
    Check(d.form_);
    d.controls_ = d.form_.value(QStringLiteral("controls")).toArray();
    return d;
}

// Finds a control by linear search; the window itself is not among them. An unknown name gives an
// empty object, whose fields read as their defaults.
QJsonObject FormDescription::Control(const QString& name) const
{
    for (const QJsonValue& c : controls_) {
        const QJsonObject o = c.toObject();
        if (o.value(QStringLiteral("name")).toString() == name)
            return o;
    }
    return QJsonObject();
}

// An unknown control, or one without "lines", gives an empty text, as the missing value reads as
// an empty array.
QString FormDescription::InitialText(const QString& memoName) const
{
    return JoinLines(Control(memoName).value(QStringLiteral("lines")).toArray());
}

// ["a", "b"] gives "a\r\nb\r\n": the last line ends with a break too, and an empty list gives an
// empty text.
QString JoinLines(const QJsonArray& lines)
{
    QString text;
    for (const QJsonValue& line : lines)
        textlines::Append(text, line.toString());
    return text;
}

} // namespace lumetra
