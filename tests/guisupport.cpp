/*
 * Helpers for the window tests: one types text into a widget as key events, the other finds the
 * editor inside a memo.
 */
#include "tests/guisupport.h"

#include "platform/widgets/memo.h"

#include <QPlainTextEdit>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace lumetra::test {

void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code stays unknown; the character travels in the event's text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

QPlainTextEdit* EditOf(const Memo* memo)
{
    return memo->findChild<QPlainTextEdit*>();
}

} // namespace lumetra::test
