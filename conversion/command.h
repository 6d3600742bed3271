#pragma once

#include <QString>

#include <optional>

namespace lumetra {

class TextBox;

// One line through the script host as the "查询" command does it: empty
// Memo_JS; add the dictionary piece (reading Memo_PY anew), the line piece
// and the template (reading Memo_JSMB anew); evaluate "trans()" on the whole
// text of Memo_JS. Returns the converted line, or empty text on any failure.
QString ConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                            const TextBox& Memo_JSMB);
// The same, telling a failure (nullopt, `error` set) from an empty result.
std::optional<QString> TryConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                                              const TextBox& Memo_JSMB, QString& error);

// The "查询" command: empties Memo2, then converts each of Memo1's lines (as
// Memo1 counts them) through ConvertLineByScript and adds the result to
// Memo2. Afterwards Memo2 holds exactly one line per line of Memo1 and
// Memo_JS the script of the last line.
void ConvertMemo(TextBox& Memo1, TextBox& Memo2, TextBox& Memo_JS, const TextBox& Memo_PY,
                 const TextBox& Memo_JSMB);

} // namespace lumetra
