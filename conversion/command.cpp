#include "conversion/command.h"

#include "conversion/script.h"
#include "conversion/scriptpool.h"
#include "platform/textbox.h"

namespace lumetra {

namespace {

// Memo_JS holding the three pieces, and nothing else.
void AssembleScript(TextBox& Memo_JS, const ScriptLayout& layout, QStringView line)
{
    Memo_JS.SetText(layout.Assemble(line));
}

} // namespace

std::optional<QString> TryConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY,
                                              const TextBox& Memo_JSMB, QString& error)
{
    AssembleScript(Memo_JS, ScriptLayout(Memo_PY.Text(), Memo_JSMB.Text()), line);
    return TryEvalScript(Memo_JS.Text(), QStringLiteral("trans()"), error);
}

QString ConvertLineByScript(const QString& line, TextBox& Memo_JS, const TextBox& Memo_PY, const TextBox& Memo_JSMB)
{
    QString ignored;
    return TryConvertLineByScript(line, Memo_JS, Memo_PY, Memo_JSMB, ignored).value_or(QString());
}

void ConvertMemo(TextBox& Memo1, TextBox& Memo2, TextBox& Memo_JS, const TextBox& Memo_PY, const TextBox& Memo_JSMB,
                 const ConvertProgress& progress)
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
    const ScriptLayout layout(Memo_PY.Text(), Memo_JSMB.Text());
    auto batch = std::make_shared<ScriptBatch>(layout, lines);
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
        AssembleScript(Memo_JS, layout, lines[added - 1]);
}

} // namespace lumetra
