/*
 * Turns a file's bytes into text with CR LF line breaks. LoadTextFile reads the file and passes
 * the bytes to DecodeTextFile, which picks a decoder by the byte-order mark, cuts the mark off and
 * normalises the breaks of the result.
 */
#include "textfile.h"

#include "exception.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace lumetra {

DetectedEncoding DetectByteOrderMark(QByteArrayView b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return {TextEncoding::Utf8, 3};
    if (b.startsWith("\xFF\xFE"))
        return {TextEncoding::Utf16LE, 2};
    if (b.startsWith("\xFE\xFF"))
        return {TextEncoding::Utf16BE, 2};
    return {TextEncoding::Cp936, 0};
}

QString DecodeCp936(QByteArrayView bytes)
{
    // Sets aside one UTF-16 unit per input byte and cuts off the unused part at the end. For the
    // bytes C4 E3 41, three units are set aside and two written (U+4F60 and "A"), and the 2 bytes
    // left over shorten the string by one unit.
    QString out(bytes.size(), Qt::Uninitialized);
    // Naming the byte order keeps iconv from writing a mark of its own at the front.
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Exception(QStringLiteral("Code page 936 is not available: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(char16_t);
    while (inLeft > 0) {
        // On failure iconv leaves `in` at the start of the bad sequence, with everything before it
        // converted, so the next round goes on from there.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: one byte never yields more than one unit
        // EILSEQ or EINVAL: one replacement character, then resync.
        const char16_t replacement = 0xFFFD;
        std::memcpy(dst, &replacement, sizeof replacement);
        dst += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.truncate(out.size() - static_cast<qsizetype>(outLeft / sizeof(char16_t)));
    return out;
}

namespace {

// An odd last byte is dropped: 5 bytes give 2 units.
QString DecodeUtf16(QByteArrayView b, bool bigEndian)
{
    const qsizetype n = b.size() / 2;
    QString out(n, Qt::Uninitialized);
    auto* p = reinterpret_cast<const unsigned char*>(b.data());
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i, p += 2)
        d[i] = bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
    return out;
}

QString NormaliseLineBreaks(const QString& s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString out;
    out.reserve(s.size() + s.size() / 16);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A CR takes a directly following LF with it, so CR CR LF gives two breaks, not three.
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
    const QByteArrayView body = bytes.sliced(d.bomLength);
    QString text;
    switch (d.encoding) {
    case TextEncoding::Utf8: text = QString::fromUtf8(body); break;
    case TextEncoding::Utf16LE: text = DecodeUtf16(body, false); break;
    case TextEncoding::Utf16BE: text = DecodeUtf16(body, true); break;
    case TextEncoding::Cp936: text = DecodeCp936(body); break;
    }
    return NormaliseLineBreaks(text);
}

QString LoadTextFile(const QString& fileName)
{
    // QFile reports the system's own error text (strerror).
    QFile file(fileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // One test covers both steps, as error() reports a failure of open as well as one of readAll.
    if (file.error() != QFile::NoError)
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()));
    return DecodeTextFile(bytes);
}

} // namespace lumetra
