#include "conversion/command.h"

#include "conversion/script.h"
#include "conversion/scriptpool.h"
#include "platform/textbox.h"

namespace lumetra {

namespace {

// Memo_JS emptied, then given the three pieces.
void AssembleScript(TextBox& Memo_JS, const QString& dictionaryPiece, QStringView line, const QString& scriptTemplate)
{
    Memo_JS.Clear();
    Memo_JS.Add(dictionaryPiece);
    Memo_JS.Add(LinePiece(line));
    Memo_JS.Add(scriptTemplate);
}

} // namespace

std::optional<QString> TryConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                                              const TextBox& Memo_JSMB, QString& error)
{
    AssembleScript(Memo_JS, DictionaryPiece(Memo_PY.Text()), line, Memo_JSMB.Text());
    return TryEvalScript(Memo_JS.Text(), QStringLiteral("trans()"), error);
}

QString ConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                            const TextBox& Memo_JSMB)
{
    QString ignored;
    return TryConvertLineByScript(line, Memo_JS, Memo_PY, Memo_JSMB, ignored).value_or(QString());
}

void ConvertMemo(TextBox& Memo1, TextBox& Memo2, TextBox& Memo_JS, const TextBox& Memo_PY,
                 const TextBox& Memo_JSMB, const ConvertProgress& progress)
{
    using namespace std::chrono_literals;
    Memo2.Clear();
    const int n = Memo1.Count();
    if (n == 0)
        return;
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines << Memo1.Line(i);
    const QString crLf = QStringLiteral("\r\n");
    const QString dictionaryPiece = DictionaryPiece(Memo_PY.Text());
    const QString scriptTemplate = Memo_JSMB.Text();
    auto batch = std::make_shared<ScriptBatch>(dictionaryPiece + crLf, lines, crLf + scriptTemplate + crLf);
    ScriptPool::Instance().Start(batch);

    // The results go to Memo2 in one step: a text box lays out what it is
    // given, and doing that line by line would cost more than the lines.
    int finished = 0;
    while (finished < n) {
        // A line or two (the usual case) is waited for awake.
        finished = batch->WaitForProgress(finished, progress ? 50ms : 1000ms, n <= 2);
        if (finished < n && progress && !progress(finished, n))
            break;
    }
    const int added = finished;
    Memo2.AddLines(batch->Results(0, added));
    batch->Cancel();
    if (added > 0)
        AssembleScript(Memo_JS, dictionaryPiece, lines[added - 1], scriptTemplate);
}

} // namespace lumetra
