#include "command.h"

#include "script.h"
#include "textbox.h"

namespace lumetra {

QString ConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                            const TextBox& Memo_JSMB)
{
    Memo_JS.Clear();
    Memo_JS.Add(DictionaryPiece(Memo_PY.Text()));
    Memo_JS.Add(LinePiece(line));
    Memo_JS.Add(Memo_JSMB.Text());
    return EvalScript(Memo_JS.Text(), QStringLiteral("trans()"));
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
