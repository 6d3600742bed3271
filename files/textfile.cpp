#include "files/textfile.h"

#include "base/exception.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace lumetra {

DetectedEncoding DetectByteOrderMark(QByteArrayView b, InputEncoding fallback)
{
    // A box knows the UTF-8 and UTF-16 marks only: FF FE 00 00 is UTF-16 LE
    // to it, 00 00 FE FF no mark at all.
    switch (ScanByteOrderMark(b.data(), static_cast<std::size_t>(b.size()), true, InputEncoding::Auto).kind) {
    case ByteOrderMark::Utf8: return {InputEncoding::Utf8, 3};
    case ByteOrderMark::Utf16LE:
    case ByteOrderMark::Utf32LE: return {InputEncoding::Utf16LE, 2};
    case ByteOrderMark::Utf16BE: return {InputEncoding::Utf16BE, 2};
    case ByteOrderMark::Utf32BE:
    case ByteOrderMark::None: break;
    }
    return {fallback, 0};
}

namespace {

// The text of `bytes` in `encoding`; with `replace`, each invalid sequence
// as U+FFFD, otherwise nullopt at the first.
std::optional<QString> DecodeWhole(InputEncoding encoding, QByteArrayView bytes, bool replace = true)
{
    std::u16string units;
    units.reserve(static_cast<std::size_t>(bytes.size()));
    const DecodeStatus status =
        Decode(encoding, bytes.data(), static_cast<std::size_t>(bytes.size()), true, replace, units);
    if (status.unsupported)
        throw Exception("Cannot decode the text: this system has no converter for GBK (code page 936)");
    if (status.invalid)
        return std::nullopt;
    // Not QString::fromUtf16, which would take a leading U+FEFF or U+FFFE
    // of the text for a byte-order mark.
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

// The encoding lumetra-pinyin reads a file in: its mark's, else UTF-8
// where it is valid, else GBK.
DetectedEncoding DetectAnyText(QByteArrayView bytes)
{
    DetectedEncoding d = DetectByteOrderMark(bytes, InputEncoding::Utf8);
    if (d.bomLength == 0 && !QUtf8StringView(bytes).isValidUtf8())
        d.encoding = InputEncoding::Gbk;
    return d;
}

QString NormaliseLineBreaks(const QString& s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString out;
    out.reserve(s.size() + s.size() / 16);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString DecodeTextFile(QByteArrayView bytes)
{
    const DetectedEncoding d = DetectByteOrderMark(bytes);
    return NormaliseLineBreaks(*DecodeWhole(d.encoding, bytes.sliced(d.bomLength)));
}

QString DecodeAnyTextFile(QByteArrayView bytes)
{
    const DetectedEncoding d = DetectAnyText(bytes);
    return NormaliseLineBreaks(*DecodeWhole(d.encoding, bytes.sliced(d.bomLength)));
}

std::optional<QString> DecodeTextOnly(QByteArrayView bytes)
{
    const DetectedEncoding d = DetectAnyText(bytes);
    const std::optional<QString> text = DecodeWhole(d.encoding, bytes.sliced(d.bomLength), false);
    if (!text)
        return std::nullopt;
    for (const QChar c : *text)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\v' && c != u'\f' && c != u'\r' &&
            c.unicode() != 0x1B && c.unicode() != 0x1A)
            return std::nullopt;
    return NormaliseLineBreaks(*text);
}

QString LoadTextFile(const QString& fileName)
{
    // QFile reports the system's own error text (strerror).
    QFile file(fileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()).toStdString());
    return DecodeTextFile(bytes);
}

} // namespace lumetra
