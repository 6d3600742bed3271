#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace lumetra {

// A window description stored among the resources (type "RCDATA", named
// after the window class): the window's settings and its controls in
// declaration order, each with kind, parent, geometry, captions and texts.
//
// A description is checked in full when it is read, so that a window is
// never built from one it would misread: every field must be one this
// program knows, of its type, with one of its values; every control needs a
// unique name, a known kind and a parent declared before it (or the
// window). A fault raises Exception("Invalid window description: <where>:
// <what>"), naming the control and the field.
class FormDescription {
public:
    // Loads the description of `className` (e.g. "TForm1"); its "class"
    // field must name it. A missing or faulty description raises Exception.
    static FormDescription Load(const QString& className);
    static FormDescription Parse(const QByteArray& json);

    const QJsonObject& Form() const { return form_; }
    const QJsonArray& Controls() const { return controls_; }
    // The control of that name; an empty object if there is none.
    QJsonObject Control(const QString& name) const;

    // A memo's initial text: each of its lines followed by CR LF.
    QString InitialText(const QString& memoName) const;

private:
    QJsonObject form_;
    QJsonArray controls_;
};

// Lines joined as a multi-line box holds them: each followed by CR LF.
QString JoinLines(const QJsonArray& lines);

} // namespace lumetra
