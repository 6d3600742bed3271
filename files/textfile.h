#pragma once

#include "text/encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace lumetra {

// Encoding selected by a leading byte-order mark (EF BB BF UTF-8, FF FE
// UTF-16 LE, FE FF UTF-16 BE) and the mark's length; `fallback` and 0
// without a mark.
struct DetectedEncoding {
    InputEncoding encoding;
    int bomLength;
};
DetectedEncoding DetectByteOrderMark(QByteArrayView bytes, InputEncoding fallback = InputEncoding::Gbk);

// Decodes a whole file's bytes as a text box's load-from-file does: the mark
// selects the encoding and is skipped; no mark means code page 936 (GBK).
// Invalid sequences become U+FFFD. Every line break (CR LF, lone CR, lone
// LF) comes out as CR LF. Raises Exception("Cannot decode the text: this
// system has no converter for GBK (code page 936)") when the C library has
// no GBK converter.
QString DecodeTextFile(QByteArrayView bytes);

// Decodes a text file as lumetra-pinyin detects its encoding, with GBK
// for text that is not UTF-8: a byte-order mark selects UTF-8 or UTF-16;
// without one, valid UTF-8 is UTF-8 and anything else GBK. Line breaks and
// errors as DecodeTextFile.
QString DecodeAnyTextFile(QByteArrayView bytes);

// As DecodeAnyTextFile, but only bytes that are text: with a mark, valid in
// its encoding; without one, valid UTF-8 or else valid GBK; and in either
// case no control character other than tab, line and page breaks, escape
// (terminal colours) and Ctrl+Z (an old end of file). Anything else (an
// image, an archive, UTF-16 without a mark) is no text: nullopt.
std::optional<QString> DecodeTextOnly(QByteArrayView bytes);

// Reads and decodes a file. Failure to open or read raises
// Exception("Cannot open file \"<full path>\". <system error text>").
QString LoadTextFile(const QString& fileName);

} // namespace lumetra
