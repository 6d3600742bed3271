#include "platform/formdescription.h"

#include "text/textlines.h"

#include "base/exception.h"
#include "platform/resources.h"
#include "platform/textbox.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace lumetra {

FormDescription FormDescription::Load(const QString& className)
{
    return Parse(LoadResource(className, QStringLiteral("RCDATA")));
}

FormDescription FormDescription::Parse(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Exception(QStringLiteral("Invalid window description: %1").arg(error.errorString()));
    FormDescription d;
    d.form_ = doc.object();
    d.controls_ = d.form_.value(QStringLiteral("controls")).toArray();
    return d;
}

QJsonObject FormDescription::Control(const QString& name) const
{
    for (const QJsonValue& c : controls_) {
        const QJsonObject o = c.toObject();
        if (o.value(QStringLiteral("name")).toString() == name)
            return o;
    }
    return QJsonObject();
}

QString FormDescription::InitialText(const QString& memoName) const
{
    return JoinLines(Control(memoName).value(QStringLiteral("lines")).toArray());
}

QString JoinLines(const QJsonArray& lines)
{
    QString text;
    for (const QJsonValue& line : lines)
        textlines::Append(text, line.toString());
    return text;
}

} // namespace lumetra
