#include "command.h"

#include "script.h"
#include "textbox.h"

namespace lumetra {

std::optional<QString> TryConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                                              const TextBox& Memo_JSMB, QString& error)
{
    Memo_JS.Clear();
    Memo_JS.Add(DictionaryPiece(Memo_PY.Text()));
    Memo_JS.Add(LinePiece(line));
    Memo_JS.Add(Memo_JSMB.Text());
    return TryEvalScript(Memo_JS.Text(), QStringLiteral("trans()"), error);
}

QString ConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                            const TextBox& Memo_JSMB)
{
    QString ignored;
    return TryConvertLineByScript(line, Memo_JS, Memo_PY, Memo_JSMB, ignored).value_or(QString());
}

void ConvertMemo(TextBox& Memo1, TextBox& Memo2, TextBox& Memo_JS, const TextBox& Memo_PY,
                 const TextBox& Memo_JSMB)
{
    Memo2.Clear();
    const int n = Memo1.Count();
    for (int i = 0; i < n; ++i)
        Memo2.Add(ConvertLineByScript(Memo1.Line(i), Memo_JS, Memo_PY, Memo_JSMB));
}

} // namespace lumetra
