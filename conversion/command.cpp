#include "conversion/command.h"

#include "base/exception.h"
#include "conversion/script.h"
#include "conversion/scriptpool.h"
#include "platform/textbox.h"

#include <QScopeGuard>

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

namespace {
thread_local bool tConverting = false;
}

bool ConvertMemoRunning()
{
    return tConverting;
}

ConvertReport ConvertMemo(TextBox& Memo1, TextBox& Memo2, TextBox& Memo_JS, const TextBox& Memo_PY,
                          const TextBox& Memo_JSMB, const ConvertProgress& progress)
{
    using namespace std::chrono_literals;
    if (tConverting)
        throw Exception("A conversion is already running");
    tConverting = true;
    const auto running = qScopeGuard([] { tConverting = false; });

    Memo2.Clear();
    const int n = Memo1.Count();
    ConvertReport report;
    report.total = n;
    if (n == 0)
        return report;
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines << Memo1.Line(i);
    const QString dictionary = Memo_PY.Text();
    const QString scriptTemplate = Memo_JSMB.Text();
    const ScriptLayout layout(dictionary, scriptTemplate);
    auto batch = std::make_shared<ScriptBatch>(layout, lines);
    if (scriptTemplate == ScriptTemplate()) {
        const EndlessUnits endless(dictionary);
        for (int i = 0; i < n; ++i)
            if (const char16_t c = endless.FirstIn(lines[i]))
                batch->Skip(i, QStringLiteral("词典中“%1”之后没有逗号，脚本不会结束").arg(QChar(c)));
    }
    // No line is started once this run is left, however it is left.
    const auto cancelOnExit = qScopeGuard([&batch] { batch->Cancel(); });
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
    batch->Cancel();
    Memo2.AddLines(batch->Results(0, added));
    if (added > 0)
        AssembleScript(Memo_JS, layout, lines[added - 1]);
    const ScriptBatch::Failures failures = batch->FailuresIn(0, added);
    report.added = added;
    report.failed = failures.count;
    report.firstFailed = failures.first;
    report.firstError = failures.firstError;
    return report;
}

} // namespace lumetra
