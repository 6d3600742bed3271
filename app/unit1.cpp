#include "app/unit1.h"

#include "conversion/command.h"
#include "reading/engine.h"
#include "base/exception.h"
#include "conversion/dictionary.h"
#include "platform/widgets/application.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSaveFile>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>

namespace lumetra {

QString SoftCode;
QString SoftTitle;
// Assigned only when the constructor has returned, so code that runs during construction still
// finds null here.
TForm1* Form1 = nullptr;

std::function<QString(QWidget*, const QString&)> TForm1::AskSaveFileName = [](QWidget* parent,
                                                                            const QString& proposed) {
    QFileDialog dialog(parent, QStringLiteral("保存注音网页"), proposed, QStringLiteral("网页 (*.html *.htm)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("html"));
    // Qt's own dialog (where the desktop offers none) sizes itself for a
    // large screen: no larger than the screen's area, less a frame.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() - QSize(16, 40);
        dialog.resize(dialog.sizeHint().boundedTo(room));
    }
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                    : QString();
};

// The base class loads the description first; each Require then looks up a control by name and
// type, so the strings here must match the names in the description.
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
    // The pointers to methods are copied into the closures, as the local array is gone by the time
    // a handler runs.
    Handlers bound;
    for (const auto& [name, method] : handlers)
        bound.insert(QString::fromLatin1(name), [this, method] { (this->*method)(); });
    BindHandlers(bound);
    // Needs the described buttons and PageControl1, because the new controls are placed by their
    // geometry.
    AddReadingControls();
    Button1->setFocus();
}

void TForm1::AddReadingControls()
{
    auto guarded = [this](void (TForm1::*method)()) {
        return [this, method] { Application::Instance()->Guard([this, method] { (this->*method)(); }); };
    };
    for (Memo* box : {Memo1, Memo2})
        connect(box, &Memo::textChanged, this, [this] { outputCurrent_ = false; });
    // A text file dropped on the input box loads its text.
    Memo1->SetLoadsDroppedFiles(true);
    connect(Memo1, &Memo::dropRefused, this, [this](const QString& message) { ShowStatus(message, true); });
    connect(Memo1, &Memo::dropLoaded, this, [this] { ShowStatus(startupProblem_, !startupProblem_.isEmpty()); });
    Choices = ReadingChoices::Load();
    CheckBox_Words = new QCheckBox(QStringLiteral("按词语读音(&C)"), this);
    CheckBox_Words->setObjectName(QStringLiteral("CheckBox_Words"));
    const QString wordsFile = QFile::decodeName(QByteArray::fromStdString(reading::UserWordsPath()));
    CheckBox_Words->setToolTip(QStringLiteral("按每个字所在的词语选读音：\n银行 yín háng，行走 xíng zǒu。\n"
                                              "用户词表优先（若有）：\n%1")
                                   .arg(QDir::toNativeSeparators(wordsFile)));
    CheckBox_Words->setChecked(Choices.inWords);
    Label_Tone = new QLabel(QStringLiteral("声调(&T)"), this);
    Label_Tone->setObjectName(QStringLiteral("Label_Tone"));
    ComboBox_Tone = new QComboBox(this);
    ComboBox_Tone->setObjectName(QStringLiteral("ComboBox_Tone"));
    ComboBox_Tone->addItem(QStringLiteral("标调"), static_cast<int>(reading::ToneStyle::Marks));
    ComboBox_Tone->addItem(QStringLiteral("数字"), static_cast<int>(reading::ToneStyle::Numbers));
    ComboBox_Tone->addItem(QStringLiteral("不标"), static_cast<int>(reading::ToneStyle::None));
    ComboBox_Tone->addItem(QStringLiteral("注音"), kZhuyinItem);
    ComboBox_Tone->addItem(QStringLiteral("连写"), kByWordItem);
    ComboBox_Tone->setCurrentIndex(ComboBox_Tone->findData(Choices.byWord   ? kByWordItem
                                                           : Choices.zhuyin ? kZhuyinItem
                                                                            : static_cast<int>(Choices.tone)));
    Label_Tone->setBuddy(ComboBox_Tone);
    const QString tones = QStringLiteral("标调 zhōng\n数字 zhong1\n不标 zhong\n注音 ㄓㄨㄥ（注音符号）\n"
                                         "连写 Wǒmen míngtiān qù Běijīng.（按词连写，按词语读音）");
    ComboBox_Tone->setToolTip(tones);
    Label_Tone->setToolTip(tones);
    Button_Page = new QPushButton(QStringLiteral("注音网页(&H)…"), this);
    Button_Page->setObjectName(QStringLiteral("Button_Page"));
    Button_Page->setAutoDefault(true);
    Button_Page->setToolTip(QStringLiteral("把输入框的文字存为注音网页（按词语读音）"));
    Button_Details = new QPushButton(QStringLiteral("详情…"), this);
    Button_Details->setObjectName(QStringLiteral("Button_Details"));
    Button_Details->setFlat(true);
    Button_Details->setToolTip(QStringLiteral("看完整的说明"));
    Button_Details->hide();
    StatusBar1->addPermanentWidget(Button_Details);
    for (QWidget* w : {static_cast<QWidget*>(CheckBox_Words), static_cast<QWidget*>(Label_Tone),
                       static_cast<QWidget*>(ComboBox_Tone), static_cast<QWidget*>(Button_Page),
                       static_cast<QWidget*>(Button_Details)})
        w->setFont(font());
    // The status line as tall as the button needs (this desktop's font), at
    // least its stored height; it grows up into the margin below the buttons.
    const int statusHeight = std::max(StatusBar1->height(), StatusBar1->sizeHint().height());
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);

    // The button row's free space: from after 查询 to before 软件更新, at the
    // buttons' height.
    const int row = Button3->y(), height = Button3->height();
    int x = Button3->geometry().right() + 9;
    const int end = Button2->x() - 6;
    const QSize box = CheckBox_Words->sizeHint();
    CheckBox_Words->setGeometry(x, row + (height - box.height()) / 2, box.width(), box.height());
    x += box.width() + 8;
    const QSize label = Label_Tone->sizeHint(), combo = ComboBox_Tone->sizeHint();
    auto* corner = new QWidget(PageControl1);
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(4);
    if (x + label.width() + 4 + combo.width() <= end) {
        Label_Tone->setGeometry(x, row + (height - label.height()) / 2, label.width(), label.height());
        ComboBox_Tone->setGeometry(x + label.width() + 4, row + (height - combo.height()) / 2, combo.width(),
                                   combo.height());
    } else {
        layout->addWidget(Label_Tone);
        layout->addWidget(ComboBox_Tone);
        layout->addSpacing(8);
    }
    layout->addWidget(Button_Page);
    PageControl1->setCornerWidget(corner, Qt::TopRightCorner);
    InsertInTabSequence({CheckBox_Words, ComboBox_Tone, Button_Page}, Button3);

    connect(CheckBox_Words, &QCheckBox::clicked, this, guarded(&TForm1::CheckBox_WordsClick));
    connect(ComboBox_Tone, &QComboBox::activated, this, guarded(&TForm1::ComboBox_ToneChange));
    connect(Button_Page, &QPushButton::clicked, this, guarded(&TForm1::Button_PageClick));
    connect(Button_Details, &QPushButton::clicked, this, [this] {
        QMessageBox box(QMessageBox::Warning, windowTitle(), StatusBar1->toolTip(), QMessageBox::Ok, this);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    });
    // Ctrl+Enter runs 查询 from anywhere in the window (Enter on the keypad
    // too).
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, guarded(&TForm1::Button3Click));
    }
}

void TForm1::CheckBox_WordsClick()
{
    Choices.inWords = CheckBox_Words->isChecked();
    if (!Choices.inWords && Choices.byWord) {
        // Writing by word reads in words: without them, tone marks.
        Choices.byWord = false;
        ComboBox_Tone->setCurrentIndex(ComboBox_Tone->findData(static_cast<int>(reading::ToneStyle::Marks)));
    }
    Choices.Save();
    ConvertAgainIfCurrent();
}

void TForm1::ComboBox_ToneChange()
{
    const int item = ComboBox_Tone->currentData().toInt();
    const bool byWord = item == kByWordItem, zhuyin = item == kZhuyinItem;
    const auto tone = byWord || zhuyin ? reading::ToneStyle::Marks : static_cast<reading::ToneStyle>(item);
    if (tone == Choices.tone && byWord == Choices.byWord && zhuyin == Choices.zhuyin)
        return; // the style already chosen: nothing changes, nothing is written
    Choices.tone = tone;
    Choices.byWord = byWord;
    Choices.zhuyin = zhuyin;
    if (byWord && !Choices.inWords) {
        // By word needs the words.
        Choices.inWords = true;
        CheckBox_Words->setChecked(true);
    }
    Choices.Save();
    ConvertAgainIfCurrent();
}

void TForm1::ShowStatus(const QString& message, bool failure)
{
    StatusBar1->showMessage(message);
    StatusBar1->setToolTip(message);
    Button_Details->setVisible(failure && !message.isEmpty());
}

void TForm1::ConvertAgainIfCurrent()
{
    if (outputCurrent_)
        Button3Click();
}

void TForm1::Button_PageClick()
{
    const QString folder = PageFolder();
    QString path = AskSaveFileName(
        this, QDir(folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder)
                  .filePath(QStringLiteral("拼音.html")));
    if (path.isEmpty())
        return; // nothing written unless the user chose a file
    // A name typed without an extension is a page all the same.
    if (QFileInfo(path).suffix().isEmpty())
        path += path.endsWith(QLatin1Char('.')) ? QStringLiteral("html") : QStringLiteral(".html");
    const QByteArray page = RubyPage(Memo1->Text(), Choices);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit())
        throw Exception(QStringLiteral("无法保存注音网页“%1”：%2。").arg(QDir::toNativeSeparators(path), file.errorString()).toStdString());
    ShowStatus(QStringLiteral("已保存注音网页：%1。").arg(QDir::toNativeSeparators(path)));
    RememberPageFolder(QFileInfo(path).absolutePath());
}

bool TForm1::FitHeight(int excess)
{
    // The page control keeps room for the input and output boxes.
    const int page = PageControl1->height();
    if (excess > page / 2)
        return false;
    const int bottom = PageControl1->geometry().bottom();
    PageControl1->resize(PageControl1->width(), page - excess);
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != StatusBar1 && w->y() > bottom && w->y() < height())
            w->move(w->x(), w->y() - excess);
    setFixedSize(width(), height() - excess);
    return true;
}

void TForm1::FormCreate()
{
    SoftCode = QStringLiteral("Korvasto");
    SoftTitle = QStringLiteral("Lumetra");
    setWindowTitle(SoftTitle + Edit_SoftVer->text());
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), SoftTitle);
    try {
        DictionaryFile = ExtractResToFile(kDictionaryResName, kDictionaryResType, kDictionaryFileName);
    } catch (const Exception& e) {
        // Said in Chinese, in the box and in the status line, where it stays:
        // 查询 depends on the file.
        startupProblem_ = QStringLiteral("无法在文件夹“%1”中写入词典文件 %2（%3），“查询”不能工作；"
                                         "请从一个可以写入的文件夹启动本程序。")
                              .arg(QDir::toNativeSeparators(QFileInfo(kDictionaryFileName).absolutePath()),
                                   kDictionaryFileName,
                                   e.SystemErrorNumber() ? SystemErrorText(e.SystemErrorNumber(), true)
                                                         : QString::fromStdString(e.Message()));
        ShowStatus(startupProblem_, true);
        throw Exception(startupProblem_.toStdString());
    }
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
    ShowStatus(QString());
    BusyWindow busy(this);
    std::unique_ptr<QProgressDialog> dialog;
    QElapsedTimer clock;
    clock.start();
    const auto progress = [&](int finished, int total) {
        if (!dialog && clock.elapsed() >= 500)
            dialog = MakeProgressDialog(total);
        if (dialog)
            dialog->setValue(finished);
        QCoreApplication::processEvents();
        return !(dialog && dialog->wasCanceled()) && !busy.CloseRequested();
    };
    // The described rule, unless a reading choice says otherwise.
    const ConvertReport report = Choices.Described()
                                     ? ConvertMemo(*Memo1, *Memo2, *Memo_JS, *Memo_PY, *Memo_JSMB, progress)
                                     : ConvertMemoByEngine(*Memo1, *Memo2, *Memo_PY, Choices, progress);
    outputCurrent_ = true;
    if (!startupProblem_.isEmpty())
        ShowStatus(startupProblem_, true); // the lines fail for that reason
    else
        ShowStatus(ReportText(report), report.failed > 0);
}

std::unique_ptr<QProgressDialog> TForm1::MakeProgressDialog(int total)
{
    auto dialog =
        std::make_unique<QProgressDialog>(QStringLiteral("正在转换……"), QStringLiteral("取消"), 0, total, this);
    // Not modal: the busy window takes no input anyway, and a modal dialog
    // would keep the window manager's close request from reaching the
    // window.
    dialog->setWindowModality(Qt::NonModal);
    // CustomizeWindowHint drops the default title bar hints, leaving just the title and the close
    // button named here.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(windowTitle());
    // The caller has already waited half a second, so the dialog adds no delay of its own.
    dialog->setMinimumDuration(0);
    // Without these two the dialog would reset and hide itself on reaching the maximum; its life
    // is left to the caller's pointer.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // A fixed size that shows the whole title (the desktop's title font is
    // not known here: the window's font with room to spare for the buttons
    // of the title bar).
    const QFontMetrics metrics(dialog->font());
    const QSize hint = dialog->sizeHint();
    // A title 200 pixels wide asks for 200 * 5 / 4 + 96 = 346 pixels; the dialog's own hint wins
    // if it is wider.
    dialog->setFixedSize(qMax(hint.width(), metrics.horizontalAdvance(windowTitle()) * 5 / 4 + 96), hint.height());
    return dialog;
}

QString ReportText(const ConvertReport& report)
{
    if (report.failed > 0)
        return QStringLiteral("%1 行未能转换，第一处在第 %2 行，原因：%3%4")
            .arg(report.failed)
            .arg(report.firstFailed + 1)
            .arg(report.firstError, report.firstError.endsWith(QChar(u'。')) ? QString() : QStringLiteral("。"));
    if (report.added < report.total)
        return QStringLiteral("已取消：转换了 %1 行，共 %2 行。").arg(report.added).arg(report.total);
    return QString();
}

void TForm1::Button5Click()
{
    OpenAddress(kNameLookupPageBase + SoftCode + Edit_SoftVer->text());
}

void TForm1::Memo1DblClick()
{
    // Empties the input without asking.
    Memo1->Clear();
}

void TForm1::FormDestroy()
{
    DictionaryFile.RemoveIfStillMine();
}

// Called after the application object is gone, so no button handler can still need the product
// code for an address.
void FinalizeUnit1()
{
    SoftCode.clear();
    SoftTitle.clear();
}

} // namespace lumetra
