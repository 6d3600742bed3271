// Throughput of the native rule and cost of one line through the script host.
#include "conversion/command.h"
#include "conversion/dictionary.h"
#include "conversion/script.h"
#include "conversion/transliterator.h"
#include "text/utf8transliterator.h"
#include "platform/textbox.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace lumetra;

namespace {

// About 1 M code units of mixed text: Chinese, punctuation, digits, Latin.
QString MixedText()
{
    QFile f(QStringLiteral(LUMETRA_BENCH_DATA "/sample.txt"));
    f.open(QIODevice::ReadOnly);
    const QString sample = QString::fromUtf8(f.readAll());
    QString text;
    // Appends whole copies, so the text ends at or somewhat above 1,048,576 units. The sample must
    // not be empty, since only its length brings the loop to an end.
    while (text.size() < (1 << 20))
        text += sample;
    return text;
}

const QString& Dictionary()
{
    // Made on the first call and kept, so that BuildTables does not fetch the text again on each
    // pass.
    static const QString d = EmbeddedDictionaryText();
    return d;
}

void NativeRule(benchmark::State& state)
{
    const Transliterator rule(Dictionary());
    const QString text = MixedText();
    // Convert is given no output size, so the buffer must hold the worst case: every unit growing
    // by MaxExpansion, plus the slack.
    std::vector<char16_t> out(static_cast<std::size_t>(text.size()) * rule.MaxExpansion() + Transliterator::kSlack);
    for (auto _ : state) {
        char16_t* end = rule.Convert(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), out.data());
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations() * text.size());
    // An invariant rate multiplies the figure by the iterations and divides by the time, so the
    // size of one pass is enough here.
    state.counters["code_units_per_s"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(NativeRule)->Unit(benchmark::kMillisecond);

void NativeRuleUtf8(benchmark::State& state)
{
    const Transliterator rule(Dictionary());
    // Built from the outputs of the UTF-16 rule, which therefore has to come first.
    const Utf8Transliterator utf8(rule.Outputs());
    const QString text = MixedText();
    const QByteArray bytes = text.toUtf8();
    std::vector<char> out(utf8.OutputBound(bytes.size()));
    for (auto _ : state) {
        auto r = utf8.Convert(bytes.data(), bytes.size(), out.data(), false);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    // Counts the UTF-16 units of the same text, not its bytes, so that this figure compares
    // directly with the one of NativeRule.
    state.counters["code_units_per_s"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(NativeRuleUtf8)->Unit(benchmark::kMillisecond);

void BuildTables(benchmark::State& state)
{
    for (auto _ : state) {
        const Transliterator rule(Dictionary());
        const Utf8Transliterator utf8(rule.Outputs());
        // Nothing else uses the tables; taking their address keeps the construction from being
        // optimised away.
        benchmark::DoNotOptimize(&utf8);
    }
}
BENCHMARK(BuildTables)->Unit(benchmark::kMillisecond);

const QString kSampleLine = QStringLiteral("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。");

// The whole per-line path of "查询": assembly in a box, engine creation,
// parse, trans().
void EvalScriptSampleLine(benchmark::State& state)
{
    // The dictionary and the template are loaded before the loop, so only the work done for each
    // line is timed.
    StringBox memoJS, memoPY(Dictionary()), memoJSMB(ScriptTemplate());
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertLineByScript(kSampleLine, memoJS, memoPY, memoJSMB));
}
BENCHMARK(EvalScriptSampleLine)->Unit(benchmark::kMillisecond);

// The "查询" command without a window: N lines of the sample through the
// worker threads, against the same lines one after another on this thread.
void QueryCommand(benchmark::State& state, bool parallel)
{
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines << kSampleLine;
    StringBox memo1(lines.join(QStringLiteral("\r\n"))), memo2, memoJS, memoPY(Dictionary()),
        memoJSMB(ScriptTemplate());
    if (parallel)
        ConvertMemo(memo1, memo2, memoJS, memoPY, memoJSMB); // workers started, engines ready
    for (auto _ : state) {
        if (parallel) {
            ConvertMemo(memo1, memo2, memoJS, memoPY, memoJSMB);
        } else {
            // Without this the box would grow from pass to pass and later passes would cost more.
            memo2.Clear();
            for (int i = 0; i < memo1.Count(); ++i)
                memo2.Add(ConvertLineByScript(memo1.Line(i), memoJS, memoPY, memoJSMB));
        }
    }
    // An item is a line here, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(QueryCommand, parallel, true)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QueryCommand, serial, false)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Declared first so that the Qt application object exists while the benchmarks run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
