// The window's costs: start-up to a shown window (whole process), and "查询"
// on 1, 100 and 1,000 lines of real text against the serial bare EvalScript
// of the same lines, with the longest stretch without event processing.
//
//   lumetra_window_bench            runs both and prints the figures
//   lumetra_window_bench --child    (internal) one timed start-up
#include "app/project1.h"
#include "app/unit1.h"
#include "conversion/script.h"
#include "platform/textbox.h"
#include "platform/widgets/application.h"
#include "platform/widgets/memo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace lumetra;

namespace {

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One start-up, from the parent's timestamp to the window shown on screen.
int ChildStartup(char** argv)
{
    const long long t0 = qEnvironmentVariableIsSet("LUMETRA_T0") ? qgetenv("LUMETRA_T0").toLongLong() : NowNs();
    Application app(argv[0]);
    TForm1* form = StartProject1(app);
    form->ShowCentred();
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

// `rows` displayed rows of real Chinese text in Memo1, each fitting the box.
void FillInput(int rows)
{
    QFile f(QStringLiteral(LUMETRA_BENCH_DATA "/sample.txt"));
    f.open(QIODevice::ReadOnly);
    const QString sample = QString::fromUtf8(f.readAll()).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QString text;
    do {
        text += sample;
        Form1->Memo1->SetText(text);
    } while (Form1->Memo1->Count() < rows);
    QStringList lines;
    for (int i = 0; i < rows; ++i)
        lines << Form1->Memo1->Line(i);
    Form1->Memo1->SetText(lines.join(QStringLiteral("\r\n")));
}

// The same lines through EvalScript one after another on this thread, each
// in a fresh engine, with the script assembled as the command assembles it.
double SerialBareSeconds()
{
    QElapsedTimer t;
    t.start();
    StringBox js;
    for (int i = 0; i < Form1->Memo1->Count(); ++i) {
        js.Clear();
        js.Add(DictionaryPiece(Form1->Memo_PY->Text()));
        js.Add(LinePiece(Form1->Memo1->Line(i)));
        js.Add(Form1->Memo_JSMB->Text());
        EvalScript(js.Text(), QStringLiteral("trans()"));
    }
    return t.nsecsElapsed() / 1e9;
}

struct QueryFigures {
    double seconds;
    double longestStretch; // longest time without event processing, seconds
};

// "查询" as the user presses it, with a timer that fires whenever events are
// processed: the longest gap between its firings is the longest stretch in
// which the window could not answer.
QueryFigures Query()
{
    QElapsedTimer t;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = t.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    t.start();
    Form1->Button3Click();
    const qint64 end = t.nsecsElapsed();
    longest = std::max(longest, end - last);
    return {end / 1e9, longest / 1e9};
}

template <typename F>
double Median(int runs, F f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(f());
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return ChildStartup(argv);

    Application app(argv[0]);
    const double startup = StartupSeconds(31);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    StartProject1(app)->ShowCentred();
    if (!QTest::qWaitForWindowExposed(Form1))
        return 1;
    std::printf("start-up to shown window (median of 31, %s): %.3f s\n", qPrintable(QGuiApplication::platformName()),
                startup);
    std::printf("\n%6s %12s %14s %7s %16s\n", "lines", "查询 (s)", "serial bare (s)", "ratio", "longest stretch");
    for (const int lines : {1, 100, 1000}) {
        FillInput(lines);
        const int runs = lines == 1 ? 21 : lines == 100 ? 5 : 3;
        Query(); // the workers and their first engines
        double stretch = 0;
        const double query = Median(runs, [&] {
            // As a user presses it: the workers idle, their engines ready.
            QTest::qWait(100);
            const QueryFigures f = Query();
            stretch = std::max(stretch, f.longestStretch);
            return f.seconds;
        });
        const double bare = Median(runs, [] {
            QTest::qWait(100);
            return SerialBareSeconds();
        });
        std::printf("%6d %12.4f %14.4f %7.2f %13.1f ms\n", Form1->Memo1->Count(), query, bare, query / bare,
                    stretch * 1e3);
    }
    std::printf("targets: 1,000 lines <= 0.55 x, one line <= 1.0 x, longest stretch <= 100 ms\n");

    // 按词语读音 on against off, on the same rows.
    std::printf("\n%6s %12s %12s %7s %16s\n", "lines", "off (s)", "in words (s)", "ratio", "longest stretch");
    for (const int lines : {1, 100, 1000}) {
        FillInput(lines);
        const int runs = lines == 1 ? 21 : lines == 100 ? 5 : 3;
        auto timed = [&](bool inWords, double& stretch) {
            Form1->Choices.inWords = inWords;
            Query(); // the table mapped, the workers ready
            return Median(runs, [&] {
                QTest::qWait(100);
                const QueryFigures f = Query();
                stretch = std::max(stretch, f.longestStretch);
                return f.seconds;
            });
        };
        double offStretch = 0, onStretch = 0;
        const double off = timed(false, offStretch);
        const double on = timed(true, onStretch);
        std::printf("%6d %12.4f %12.4f %7.2f %13.1f ms\n", Form1->Memo1->Count(), off, on, on / off, onStretch * 1e3);
    }
    Form1->Choices.inWords = false;
    app.DestroyMainForm();
    return 0;
}
