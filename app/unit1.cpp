#include "app/unit1.h"

#include "conversion/command.h"
#include "conversion/dictionary.h"
#include "platform/widgets/application.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/shell.h"

#include <QApplication>
#include <QElapsedTimer>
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
      StatusBar1(Control<QStatusBar>(QStringLiteral("StatusBar1"))),
      Button1(Control<QPushButton>(QStringLiteral("Button1"))),
      Edit_SoftVer(Control<QLineEdit>(QStringLiteral("Edit_SoftVer"))),
      Button2(Control<QPushButton>(QStringLiteral("Button2"))),
      PageControl1(Control<QTabWidget>(QStringLiteral("PageControl1"))),
      TabSheet1(Control(QStringLiteral("TabSheet1"))),
      TabSheet2(Control(QStringLiteral("TabSheet2"))),
      Label1(Control<QLabel>(QStringLiteral("Label1"))),
      Memo_JSMB(Control<Memo>(QStringLiteral("Memo_JSMB"))),
      Memo_JS(Control<Memo>(QStringLiteral("Memo_JS"))),
      GroupBox1(Control<QGroupBox>(QStringLiteral("GroupBox1"))),
      GroupBox2(Control<QGroupBox>(QStringLiteral("GroupBox2"))),
      Memo2(Control<Memo>(QStringLiteral("Memo2"))),
      Button5(Control<QPushButton>(QStringLiteral("Button5"))),
      Memo_PY(Control<Memo>(QStringLiteral("Memo_PY"))),
      Memo1(Control<Memo>(QStringLiteral("Memo1"))),
      Button3(Control<QPushButton>(QStringLiteral("Button3")))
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
    // The window keeps answering (repaints, the desktop's checks) but takes
    // no input, so nothing the command reads changes under it. A run that
    // lasts gets a progress dialog after half a second; cancelling it, or
    // closing the window, keeps the lines finished so far.
    BusyWindow busy(this);
    std::unique_ptr<QProgressDialog> dialog;
    QElapsedTimer clock;
    clock.start();
    ConvertMemo(*Memo1, *Memo2, *Memo_JS, *Memo_PY, *Memo_JSMB, [&](int finished, int total) {
        if (!dialog && clock.elapsed() >= 500) {
            dialog =
                std::make_unique<QProgressDialog>(QStringLiteral("正在转换……"), QStringLiteral("取消"), 0, total, this);
            dialog->setWindowTitle(windowTitle());
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
        }
        if (dialog)
            dialog->setValue(finished);
        QCoreApplication::processEvents();
        return !(dialog && dialog->wasCanceled()) && !busy.CloseRequested();
    });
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
