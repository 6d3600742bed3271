#pragma once

#include <QString>

class QWidget;

namespace lumetra::test {

// Types text into a widget as key presses (any characters, not only ASCII).
void TypeText(QWidget* widget, const QString& text);

} // namespace lumetra::test
