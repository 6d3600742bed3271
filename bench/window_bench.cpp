// The window's costs: start-up to a shown window (whole process), and one
// "查询" line against a bare EvalScript of the same script.
//
//   lumetra_window_bench            runs both and prints the figures
//   lumetra_window_bench --child    (internal) one timed start-up
#include "application.h"
#include "memo.h"
#include "project1.h"
#include "script.h"
#include "unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace lumetra;

namespace {

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One start-up, from the parent's timestamp to the window shown on screen.
int ChildStartup(int argc, char** argv)
{
    const long long t0 = qEnvironmentVariableIsSet("LUMETRA_T0") ? qgetenv("LUMETRA_T0").toLongLong() : NowNs();
    Application app(argc, argv);
    TForm1* form = StartProject1(app);
    form->Show();
    if (!QTest::qWaitForWindowExposed(form))
        return 1;
    const long long t1 = NowNs();
    std::printf("%lld\n", t1 - t0);
    app.DestroyMainForm();
    return 0;
}

double StartupSeconds(int runs)
{
    std::vector<double> seconds;
    QTemporaryDir dir;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMETRA_T0"), QString::number(NowNs()));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        p.waitForFinished(30000);
        const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
        seconds.push_back(lines.back().toLongLong() / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

const QString kSampleLine = QStringLiteral("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。");
constexpr int kLines = 20;

void QueryPerLine(benchmark::State& state)
{
    QString input;
    for (int i = 0; i < kLines; ++i)
        input += kSampleLine + QStringLiteral("\r\n");
    Form1->Memo1->SetText(input);
    for (auto _ : state)
        Form1->Button3Click();
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BareEvalScript(benchmark::State& state)
{
    Form1->Memo1->SetText(kSampleLine);
    Form1->Button3Click();
    const QString script = Form1->Memo_JS->Text();
    for (auto _ : state)
        benchmark::DoNotOptimize(EvalScript(script, QStringLiteral("trans()")));
    state.SetItemsProcessed(state.iterations());
}

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            perLine[r.benchmark_name()] = r.GetAdjustedRealTime() / (r.benchmark_name() == "QueryPerLine" ? kLines : 1);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perLine; // in the run's time unit
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return ChildStartup(argc, argv);

    Application app(argc, argv);
    const double startup = StartupSeconds(9);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    StartProject1(app)->Show();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("QueryPerLine", QueryPerLine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BareEvalScript", BareEvalScript)->Unit(benchmark::kMillisecond);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    app.DestroyMainForm();

    std::printf("\nstart-up to shown window (median of 9, %s): %.3f s (target <= 0.5 s)\n",
                qPrintable(QGuiApplication::platformName()), startup);
    const double query = reporter.perLine["QueryPerLine"], bare = reporter.perLine["BareEvalScript"];
    std::printf("查询 per line %.3f ms, bare EvalScript %.3f ms: ratio %.3f (target <= 1.2)\n", query, bare,
                query / bare);
    return 0;
}
