#include "app/unit1.h"

#include "conversion/command.h"
#include "conversion/dictionary.h"
#include "platform/widgets/application.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/shell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace lumetra {

QString SoftCode;
QString SoftTitle;
TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent)
    : Form(FormDescription::Load(QStringLiteral("TForm1")), parent),
      StatusBar1(Require<QStatusBar>(QStringLiteral("StatusBar1"), "status bar")),
      Button1(Require<QPushButton>(QStringLiteral("Button1"), "button")),
      Edit_SoftVer(Require<QLineEdit>(QStringLiteral("Edit_SoftVer"), "edit")),
      Button2(Require<QPushButton>(QStringLiteral("Button2"), "button")),
      PageControl1(Require<QTabWidget>(QStringLiteral("PageControl1"), "page control")),
      TabSheet1(Require(QStringLiteral("TabSheet1"), "tab sheet")),
      TabSheet2(Require(QStringLiteral("TabSheet2"), "tab sheet")),
      Label1(Require<QLabel>(QStringLiteral("Label1"), "label")),
      Memo_JSMB(Require<Memo>(QStringLiteral("Memo_JSMB"), "memo")),
      Memo_JS(Require<Memo>(QStringLiteral("Memo_JS"), "memo")),
      GroupBox1(Require<QGroupBox>(QStringLiteral("GroupBox1"), "group box")),
      GroupBox2(Require<QGroupBox>(QStringLiteral("GroupBox2"), "group box")),
      Memo2(Require<Memo>(QStringLiteral("Memo2"), "memo")),
      Button5(Require<QPushButton>(QStringLiteral("Button5"), "button")),
      Memo_PY(Require<Memo>(QStringLiteral("Memo_PY"), "memo")),
      Memo1(Require<Memo>(QStringLiteral("Memo1"), "memo")),
      Button3(Require<QPushButton>(QStringLiteral("Button3"), "button"))
{
    // The description names the handlers of the window and its controls.
    const std::pair<const char*, void (TForm1::*)()> handlers[] = {
        {"FormCreate", &TForm1::FormCreate},     {"Button1Click", &TForm1::Button1Click},
        {"Button2Click", &TForm1::Button2Click}, {"Button3Click", &TForm1::Button3Click},
        {"Button5Click", &TForm1::Button5Click}, {"Memo1DblClick", &TForm1::Memo1DblClick},
        {"FormDestroy", &TForm1::FormDestroy}};
    Handlers bound;
    for (const auto& [name, method] : handlers)
        bound.insert(QString::fromLatin1(name), [this, method] { (this->*method)(); });
    BindHandlers(bound);
    Button1->setFocus();
}

void TForm1::FormCreate()
{
    SoftCode = QStringLiteral("Korvasto");
    SoftTitle = QStringLiteral("Lumetra");
    setWindowTitle(SoftTitle + Edit_SoftVer->text());
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), SoftTitle);
    DictionaryFile = ExtractResToFile(kDictionaryResName, kDictionaryResType, kDictionaryFileName);
    Memo_PY->LoadFromFile(kDictionaryFileName);
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Button2Click()
{
    OpenAddress(kUpdatePageBase + SoftCode + Edit_SoftVer->text());
}

void TForm1::Button3Click()
{
    // A click that reaches the button while a run is under way (the run
    // lets events through) is not a second run.
    if (ConvertMemoRunning())
        return;

    // The window keeps answering (repaints, the desktop's checks) but takes
    // no input, so nothing the command reads changes under it. A run that
    // lasts gets a progress dialog after half a second; cancelling it,
    // closing it, or closing the window keeps the lines finished so far.
    StatusBar1->clearMessage();
    BusyWindow busy(this);
    std::unique_ptr<QProgressDialog> dialog;
    QElapsedTimer clock;
    clock.start();
    const ConvertReport report =
        ConvertMemo(*Memo1, *Memo2, *Memo_JS, *Memo_PY, *Memo_JSMB, [&](int finished, int total) {
            if (!dialog && clock.elapsed() >= 500)
                dialog = MakeProgressDialog(total);
            if (dialog)
                dialog->setValue(finished);
            QCoreApplication::processEvents();
            return !(dialog && dialog->wasCanceled()) && !busy.CloseRequested();
        });
    StatusBar1->showMessage(ReportText(report));
}

std::unique_ptr<QProgressDialog> TForm1::MakeProgressDialog(int total)
{
    auto dialog =
        std::make_unique<QProgressDialog>(QStringLiteral("正在转换……"), QStringLiteral("取消"), 0, total, this);
    // Not modal: the busy window takes no input anyway, and a modal dialog
    // would keep the window manager's close request from reaching the
    // window.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(windowTitle());
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // A fixed size that shows the whole title (the desktop's title font is
    // not known here: the window's font with room to spare for the buttons
    // of the title bar).
    const QFontMetrics metrics(dialog->font());
    const QSize hint = dialog->sizeHint();
    dialog->setFixedSize(qMax(hint.width(), metrics.horizontalAdvance(windowTitle()) * 5 / 4 + 96), hint.height());
    return dialog;
}

QString ReportText(const ConvertReport& report)
{
    if (report.failed > 0)
        return QStringLiteral("%1 行未能转换，第一处在第 %2 行：%3")
            .arg(report.failed)
            .arg(report.firstFailed + 1)
            .arg(report.firstError);
    if (report.added < report.total)
        return QStringLiteral("已取消：转换了 %1 行，共 %2 行").arg(report.added).arg(report.total);
    return QString();
}

void TForm1::Button5Click()
{
    OpenAddress(kNameLookupPageBase + SoftCode + Edit_SoftVer->text());
}

void TForm1::Memo1DblClick()
{
    Memo1->Clear();
}

void TForm1::FormDestroy()
{
    DictionaryFile.RemoveIfStillMine();
}

void FinalizeUnit1()
{
    SoftCode.clear();
    SoftTitle.clear();
}

} // namespace lumetra
