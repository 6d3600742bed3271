#pragma once

#include <QString>

namespace lumetra::textlines {

// The CR LF line model, the one implementation every text box uses: lines
// separated by CR LF, adding a line appends it and a CR LF, a last empty line
// is not counted, and line i is the text between the i-th and (i+1)-th breaks.

// Appends `line` + CR LF to `text`, first ending an unterminated last line.
void Append(QString& text, const QString& line);
int Count(const QString& text);
QString At(const QString& text, int index);

} // namespace lumetra::textlines
