/*
 * Searches the VCLSTYLE resources for the style sheet whose embedded name matches the requested
 * one, ignoring case, and applies it to the whole application, or shows an error box and returns
 * false.
 */
#include "platform/widgets/style.h"

#include "platform/resources.h"
#include "platform/widgets/application.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStyleFactory>

namespace lumetra {

QString StoredStyleName(const QByteArray& style)
{
    // The lazy capture drops trailing blanks: a line ending in "@style-name: Dark Blue  " gives
    // "Dark Blue".
    static const QRegularExpression re(QStringLiteral("@style-name:\\s*([^*\\r\\n]+?)\\s*(\\*/|$)"),
                                       QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromUtf8(style));
    return m.hasMatch() ? m.captured(1) : QString();
}

bool ApplyStyle(const QString& name)
{
    const QString type = QStringLiteral("VCLSTYLE");
    for (const QString& resource : ResourceNames(type)) {
        const QByteArray style = FindResource(resource, type).value_or(QByteArray());
        if (StoredStyleName(style).compare(name, Qt::CaseInsensitive) == 0) {
            // Fusion draws whatever the sheet leaves unstyled; if it cannot be created, the
            // current style stays as the base.
            if (QStyle* base = QStyleFactory::create(QStringLiteral("Fusion")))
                QApplication::setStyle(base);
            qApp->setStyleSheet(QString::fromUtf8(style));
            return true;
        }
    }
    const Application* app = Application::Instance();
    Application::ShowMessage({app ? app->Title() : QString(), QStringLiteral("Style '%1' not found").arg(name),
                              QMessageBox::Critical, QMessageBox::Close});
    return false;
}

} // namespace lumetra
