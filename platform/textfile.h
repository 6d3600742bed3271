#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace lumetra {

enum class TextEncoding { Cp936, Utf8, Utf16LE, Utf16BE };

// Encoding selected by a leading byte-order mark (EF BB BF, FF FE, FE FF), and
// the mark's length; without a mark, code page 936 and 0.
struct DetectedEncoding {
    TextEncoding encoding;
    int bomLength;
};
DetectedEncoding DetectByteOrderMark(QByteArrayView bytes);

// Decodes code page 936 (GBK) with iconv. An invalid or truncated sequence
// becomes U+FFFD and decoding resumes at the next byte.
QString DecodeCp936(QByteArrayView bytes);

// Decodes a whole file's bytes as a text box's load-from-file does: the mark
// selects the encoding and is skipped; no mark means code page 936. Every line
// break (CR LF, lone CR, lone LF) comes out as CR LF.
QString DecodeTextFile(QByteArrayView bytes);

// Reads and decodes a file. Failure to open or read raises
// Exception("Cannot open file \"<full path>\". <system error text>").
QString LoadTextFile(const QString& fileName);

} // namespace lumetra
