/*
 * Treats one QString as a list of lines broken by CR LF pairs; a lone CR or LF counts as part of a
 * line.
 */
#include "files/textlines.h"

namespace lumetra::textlines {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

void Append(QString& text, const QString& line)
{
    if (!text.isEmpty() && !text.endsWith(kCrLf))
        text += kCrLf;
    text += line;
    text += kCrLf;
}

int Count(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const int breaks = static_cast<int>(text.count(kCrLf));
    // "a\r\nb" has one break and two lines, "a\r\nb\r\n" two breaks and two lines.
    return text.endsWith(kCrLf) ? breaks : breaks + 1;
}

QString At(const QString& text, int index)
{
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype br = text.indexOf(kCrLf, start);
        if (br < 0)
            return QString();
        start = br + 2;
    }
    const qsizetype end = text.indexOf(kCrLf, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

} // namespace lumetra::textlines
