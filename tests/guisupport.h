#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

namespace lumetra {
class Memo;
}

namespace lumetra::test {

// Types text into a widget as key presses (any characters, not only ASCII).
void TypeText(QWidget* widget, const QString& text);

// The edit control inside a box: where keys and clicks go.
QPlainTextEdit* EditOf(const Memo* memo);

} // namespace lumetra::test
