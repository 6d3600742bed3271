#include "app/project1.h"
#include "app/readings.h"
#include "app/unit1.h"
#include "conversion/dictionary.h"
#include "conversion/script.h"
#include "conversion/transliterator.h"
#include "platform/scripthost.h"
#include "platform/widgets/application.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/shell.h"
#include "tests/guisupport.h"
#include "tests/testsupport.h"
#include "text/encoding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using namespace lumetra;
using lumetra::test::ScopedWorkDir;

namespace {

// The text the input box holds when the window opens; several tests press 查询 without typing
// anything and rely on it.
const QString kSample = QStringLiteral("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。");
const QString kSamplePinyin = QStringLiteral(
    "diào yú dǎo shì zhōng guó gù yǒu lǐng tǔ ，yòu chēng zuò diào yú shān 、diào yǔ 、diào tái huò zhě shì diào yú "
    "tái dǎo 。");

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

// The lines added to an output box (its paragraphs; the box itself reports
// wrapped rows).
QStringList Lines(const TextBox& box)
{
    // Text that ends in CR LF splits into one empty string too many, which is dropped below. Only
    // one is dropped, so empty output lines still count: three CR LF split into four strings and
    // give three lines. Empty text splits into one empty string and gives no lines at all.
    QStringList lines = box.Text().split(QStringLiteral("\r\n"));
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Starts the program in a fresh directory and shows its window; message
// boxes are collected instead of shown.
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with no reading choices remembered.
        QFile::remove(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("lumetra/lumetra.conf")));
        Start();
    }
    void Start()
    {
        // Set before the program starts, so that messages shown during the start are collected
        // too.
        Application::SetMessageSink([this](const MessageBoxRequest& r) { messages.append(r); });
        form = StartProject1(*Application::Instance());
        form->ShowCentred();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // keyboard tests need the window active and not just visible.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override
    {
        // The form goes first, while the sink still collects what its destruction may report. The
        // sink captures this fixture, so it must be gone before the fixture is.
        Application::Instance()->DestroyMainForm();
        Application::SetMessageSink({});
    }
    void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Made before SetUp and destroyed after TearDown, so the directory is there for the whole life
    // of the form, which writes Pinyin.dat into it.
    ScopedWorkDir dir;
    QList<MessageBoxRequest> messages;
    // Destroyed through Application::DestroyMainForm, which leaves this pointer as it was. After
    // that call it may be used again only once Start has set it.
    TForm1* form = nullptr;
};

} // namespace

TEST_F(Window, OpensAsDescribed)
{
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumetra1.0.201400805"));
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("Lumetra"));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("关于"));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    EXPECT_EQ(form->Memo1->Text(), kSample + QStringLiteral("\r\n"));
    EXPECT_EQ(form->Memo2->Text(), QString());
    EXPECT_EQ(form->StatusBar1->currentMessage(), QString());
    EXPECT_EQ(form->Button1->text(), QStringLiteral("退出"));
    EXPECT_EQ(form->Button3->text(), QStringLiteral("查询"));
    EXPECT_EQ(form->GroupBox1->title(), QStringLiteral("请输入汉字"));
    EXPECT_FALSE(form->Edit_SoftVer->isVisible());
    EXPECT_EQ(form->Memo_JSMB->Text().size(), 427);
    EXPECT_EQ(form->Memo_JS->Text(), QStringLiteral("Memo_JS\r\n"));
    EXPECT_EQ(form->size(), QSize(511, 377));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed size";
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // TabWalksTheSequenceAndNeverTypesATab starts from this focus.
    EXPECT_EQ(QApplication::focusWidget(), form->Button1);
    EXPECT_EQ(form->Memo_PY->Text().count(QLatin1Char(',')), 20875) << "dictionary loaded at start";
    // The additions: the described rule by default, no settings written.
    EXPECT_FALSE(form->CheckBox_Words->isChecked());
    EXPECT_EQ(form->ComboBox_Tone->currentText(), QStringLiteral("标调"));
    // Looks for the directory, while SetUp removes only the file in it. The check therefore needs
    // a configuration directory in which no earlier test has saved a choice.
    EXPECT_FALSE(QFile::exists(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("lumetra"))));
    // In the button row's free space, moving and covering no described control.
    for (QWidget* added : {static_cast<QWidget*>(form->CheckBox_Words), static_cast<QWidget*>(form->ComboBox_Tone)}) {
        // With the geometry checked below, Button3 ends at x = 91 (17 + 75 - 1) and Button2 starts
        // at 333, so an added control has to lie within 92 to 332. Its top may be at most 2 pixels
        // above the buttons, at 325.
        EXPECT_GT(added->x(), form->Button3->geometry().right());
        EXPECT_LT(added->geometry().right(), form->Button2->x());
        EXPECT_GE(added->y(), form->Button3->y() - 2);
    }
    EXPECT_EQ(form->Button3->geometry(), QRect(17, 327, 75, 25));
    EXPECT_EQ(form->Button2->geometry(), QRect(333, 327, 75, 25));
}

TEST_F(Window, TheAboutTextIsShownWhole)
{
    // Measured with the font it is drawn in: every line fits its width, all
    // lines its height.
    const QFontMetrics metrics(form->Label1->font());
    for (const QString& line : form->Label1->text().split(QLatin1Char('\n')))
        EXPECT_LE(metrics.horizontalAdvance(line), form->Label1->width()) << line.toStdString();
    // Room for three lines of text.
    EXPECT_GE(form->Label1->height(), 3 * metrics.height());
    EXPECT_LE(form->Label1->geometry().bottom(), form->TabSheet2->height());
}

TEST_F(Window, TheBoxesFontDrawsEveryToneMarkedLetter)
{
    // Some Chinese faces have blank glyphs for the letters with a caron.
    const QFontMetrics metrics(lumetra::test::EditOf(form->Memo2)->font());
    for (const QChar c : QStringLiteral("āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜü"))
        EXPECT_GT(metrics.tightBoundingRect(QString(c)).height(), 0) << QString(c).toStdString();
}

TEST_F(Window, AlignedControlsFillTheClientAreaOfTheirParent)
{
    // Top and bottom: the parent's full width at their own height; client:
    // what is left. A group box's client area is inside its frame, below
    // its caption.
    const auto inside = [](QGroupBox* box) { return box->rect().adjusted(2, box->fontMetrics().height() + 2, -2, -2); };
    const QRect page = form->TabSheet1->rect();
    const struct {
        QWidget* control;
        QRect expected;
    } cases[] = {
        {form->PageControl1, QRect(0, 0, 511, 321)},
        // (At least its stored height, as tall as 详情… needs.)
        {form->StatusBar1, QRect(0, 377 - std::max(19, form->StatusBar1->height()), 511,
                                 std::max(19, form->StatusBar1->height()))},
        {form->GroupBox1, QRect(0, 0, page.width(), 137)},
        {form->GroupBox2, QRect(0, 137, page.width(), page.height() - 137)},
        {form->Memo1, inside(form->GroupBox1)},
        {form->Memo2, inside(form->GroupBox2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.control->geometry(), c.expected) << c.control->objectName().toStdString();
    EXPECT_GT(form->Memo1->y(), form->GroupBox1->fontMetrics().height()) << "the caption stays visible";
}

TEST_F(Window, TabWalksTheSequenceAndNeverTypesATab)
{
    using lumetra::test::EditOf;
    // The described sequence; the reading controls after 查询.
    const QList<QWidget*> expected = {form->Button2,       form->PageControl1->tabBar(),
                                      EditOf(form->Memo1), EditOf(form->Memo2),
                                      form->Button5,       EditOf(form->Memo_PY),
                                      form->Button3,       form->CheckBox_Words,
                                      form->ComboBox_Tone, form->Button_Page,
                                      form->Button1};
    for (QWidget* next : expected) {
        // The key goes to the widget that has the focus now, not to the one expected, so the walk
        // continues as a user's would after a wrong step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << next->objectName().toStdString() << " != "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() + " " +
                                                  QApplication::focusWidget()->metaObject()->className()
                                            : "none");
    }
    // The walk went through both boxes, and a plain text edit takes Tab as a character unless told
    // otherwise.
    EXPECT_FALSE(form->Memo1->Text().contains(QLatin1Char('\t')));
    EXPECT_FALSE(form->Memo2->Text().contains(QLatin1Char('\t')));
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->Button_Page) << "Shift+Tab walks back";
}

TEST_F(Window, SpaceOrEnterOnExitCloses)
{
    QTest::keyClick(form->Button1, Qt::Key_Space);
    EXPECT_FALSE(form->isVisible());
    // The first key only closed the window, the form still exists. It is destroyed so that Start
    // can make a new one for the second key.
    Application::Instance()->DestroyMainForm();
    Start();
    QTest::keyClick(form->Button1, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Window, DoubleClickEmptiesTheInputBoxAndCtrlZBringsItBack)
{
    const QString before = form->Memo1->Text();
    // Mouse events of a scrolling edit arrive at its viewport, so the double click is sent there.
    QTest::mouseDClick(lumetra::test::EditOf(form->Memo1)->viewport(), Qt::LeftButton);
    EXPECT_EQ(form->Memo1->Text(), QString());
    // Undo works only if the box was emptied by an edit that enters the undo history; setting new
    // plain text would clear that history. One Ctrl+Z has to bring back everything.
    QTest::keyClick(lumetra::test::EditOf(form->Memo1), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Memo1->Text(), before);
}

TEST_F(Window, SpeaksChinese)
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The expected words come from Qt's own translation file, so without it there is nothing to
    // compare.
    if (!QFile::exists(translations + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's zh_CN translations are not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Undo"), QStringLiteral("撤消(&U)"));
}

TEST_F(Window, CentredWithItsFrameAndEveryIconSize)
{
    // Leaves time for the window frame to be known, since frameGeometry includes it.
    QTest::qWait(50);
    const QRect area = form->screen()->availableGeometry();
    // The distance is the sum of both axes, so 2 allows one pixel of rounding in each.
    EXPECT_LE((form->frameGeometry().center() - area.center()).manhattanLength(), 2);
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (const int size : {16, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

TEST_F(Window, QueryConvertsTheInputBox)
{
    Press(form->Button3);
    EXPECT_EQ(Lines(*form->Memo2), QStringList{kSamplePinyin});
    const QString once = form->Memo2->Text();
    Press(form->Button3);
    // The second run has to replace the first output, not add to it.
    EXPECT_EQ(form->Memo2->Text(), once) << "pressing twice gives the same";

    form->Memo1->SetText(QString());
    Press(form->Button3);
    // An empty input box has no rows, so the output is empty too and not one empty line.
    EXPECT_EQ(form->Memo2->Text(), QString());
    EXPECT_TRUE(messages.isEmpty());
}

// 按词语读音 and 声调: the engine instead of the script, exactly as
// lumetra-pinyin converts each row; off and marks, the described rule.
TEST_F(Window, ReadingsInWordsAndToneStylesOnRequest)
{
    form->Memo1->SetText(QStringLiteral("行走，hǎo\r\n银行\r\n\r\n长大"));
    const struct {
        bool inWords;
        int tone; // index of 标调, 数字, 不标, 注音
        QStringList expected;
    } cases[] = {
        {false, 0, {QStringLiteral("háng zǒu ，hi o"), QStringLiteral("yín háng "), QString(), QStringLiteral("zhǎng dà ")}},
        {true, 0, {QStringLiteral("xíng zǒu ，hǎo"), QStringLiteral("yín háng "), QString(), QStringLiteral("zhǎng dà ")}},
        {false, 1, {QStringLiteral("hang2 zou3 ，hǎo"), QStringLiteral("yin2 hang2 "), QString(), QStringLiteral("zhang3 da4 ")}},
        {true, 1, {QStringLiteral("xing2 zou3 ，hǎo"), QStringLiteral("yin2 hang2 "), QString(), QStringLiteral("zhang3 da4 ")}},
        {true, 2, {QStringLiteral("xing zou ，hǎo"), QStringLiteral("yin hang "), QString(), QStringLiteral("zhang da ")}},
        {true, 3, {QStringLiteral("ㄒㄧㄥˊ ㄗㄡˇ ，hǎo"), QStringLiteral("ㄧㄣˊ ㄏㄤˊ "), QString(), QStringLiteral("ㄓㄤˇ ㄉㄚˋ ")}},
        {false, 3, {QStringLiteral("ㄏㄤˊ ㄗㄡˇ ，hǎo"), QStringLiteral("ㄧㄣˊ ㄏㄤˊ "), QString(), QStringLiteral("ㄓㄤˇ ㄉㄚˋ ")}},
    };
    for (const auto& c : cases) {
        if (form->CheckBox_Words->isChecked() != c.inWords)
            QTest::mouseClick(form->CheckBox_Words, Qt::LeftButton, {}, QPoint(4, form->CheckBox_Words->height() / 2));
        form->ComboBox_Tone->setCurrentIndex(c.tone);
        emit form->ComboBox_Tone->activated(c.tone);
        Press(form->Button3);
        EXPECT_EQ(Lines(*form->Memo2), c.expected) << c.inWords << " " << c.tone;
        EXPECT_EQ(form->StatusBar1->currentMessage(), QString());
    }
    EXPECT_TRUE(messages.isEmpty());
}

// 声调 连写: pinyin by word, which reads in words (按词语读音 is ticked
// with it, and unticking it goes back to tone marks); remembered.
TEST_F(Window, PinyinByWordOnRequest)
{
    form->Memo1->SetText(QStringLiteral("我们明天去北京。\r\n西安的朋友"));
    const int byWord = form->ComboBox_Tone->findText(QStringLiteral("连写"));
    ASSERT_EQ(byWord, 4);
    form->ComboBox_Tone->setCurrentIndex(byWord);
    emit form->ComboBox_Tone->activated(byWord);
    EXPECT_TRUE(form->CheckBox_Words->isChecked());
    Press(form->Button3);
    EXPECT_EQ(Lines(*form->Memo2),
              (QStringList{QStringLiteral("Wǒmen míngtiān qù Běijīng."), QStringLiteral("Xī'ān de péngyou")}));
    Application::Instance()->DestroyMainForm();
    Start();
    EXPECT_EQ(form->ComboBox_Tone->currentText(), QStringLiteral("连写"));
    // The page the window saves: each written word one ruby.
    const QByteArray page = lumetra::RubyPage(QStringLiteral("西安的朋友"), form->Choices);
    EXPECT_NE(page.indexOf(QByteArrayLiteral("<ruby class=\"w\">西安")), -1);
    EXPECT_NE(page.indexOf(QByteArrayLiteral("Xī</span>&#39;<span class=\"t1\">ān")), -1);
    form->CheckBox_Words->click();
    EXPECT_EQ(form->ComboBox_Tone->currentText(), QStringLiteral("标调"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Window, ReadingChoicesAreRememberedAndADamagedFileIsIgnored)
{
    const QString settings =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("lumetra/lumetra.conf"));
    QFile::remove(settings);
    form->CheckBox_Words->click();
    form->ComboBox_Tone->setCurrentIndex(2);
    emit form->ComboBox_Tone->activated(2);
    EXPECT_TRUE(QFile::exists(settings)) << "written when the user changes a choice";
    // The new form can know the choices only from the file.
    Application::Instance()->DestroyMainForm();
    Start();
    EXPECT_TRUE(form->CheckBox_Words->isChecked());
    EXPECT_EQ(form->ComboBox_Tone->currentText(), QStringLiteral("不标"));
    form->Memo1->SetText(QStringLiteral("行走"));
    Press(form->Button3);
    EXPECT_EQ(Lines(*form->Memo2), QStringList{QStringLiteral("xing zou ")});

    // Damaged or strange: the defaults, and no error.
    for (const QByteArray& content : {QByteArray("\xFF\xFE[reading\n=\x01"), QByteArray("[reading]\ninWords=maybe\ntone=loud\n")}) {
        Application::Instance()->DestroyMainForm();
        // Written while no form exists, so that the next Start is what reads it and no open window
        // can overwrite it.
        lumetra::test::WriteFile(settings, content);
        Start();
        EXPECT_FALSE(form->CheckBox_Words->isChecked());
        EXPECT_EQ(form->ComboBox_Tone->currentText(), QStringLiteral("标调"));
        EXPECT_TRUE(messages.isEmpty());
    }
    // Removed before the last start, so the fixture is left with a form that has the defaults.
    QFile::remove(settings);
    Application::Instance()->DestroyMainForm();
    Start();
}

// A reading choice changed after 查询 converts again while the output box
// still holds what 查询 wrote for the text in the input box; choosing the
// style already chosen changes and writes nothing.
TEST_F(Window, AChangedChoiceConvertsAgain)
{
    const QString settings =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("lumetra/lumetra.conf"));
    form->Memo1->SetText(QStringLiteral("行走"));
    Press(form->Button3);
    EXPECT_EQ(Lines(*form->Memo2), QStringList{QStringLiteral("háng zǒu ")});
    form->CheckBox_Words->click();
    EXPECT_EQ(Lines(*form->Memo2), QStringList{QStringLiteral("xíng zǒu ")});
    form->ComboBox_Tone->setCurrentIndex(1);
    emit form->ComboBox_Tone->activated(1);
    EXPECT_EQ(Lines(*form->Memo2), QStringList{QStringLiteral("xing2 zou3 ")});

    QFile::remove(settings);
    emit form->ComboBox_Tone->activated(1);
    EXPECT_FALSE(QFile::exists(settings)) << "the style already chosen is not written again";

    form->Memo2->SetText(QStringLiteral("my own notes"));
    form->ComboBox_Tone->setCurrentIndex(0);
    emit form->ComboBox_Tone->activated(0);
    EXPECT_EQ(form->Memo2->Text(), QStringLiteral("my own notes")) << "an output the user changed stays";
    form->Memo1->SetText(QStringLiteral("银行"));
    Press(form->Button3);
    form->Memo1->SetText(QStringLiteral("行"));
    form->CheckBox_Words->click();
    EXPECT_EQ(Lines(*form->Memo2), QStringList{QStringLiteral("yín háng ")}) << "another input: not converted";
    EXPECT_TRUE(messages.isEmpty());
}

// What the window says it says whole and in Chinese: a words file that is
// wrong names its file, line and cause; the status line's tooltip and the
// 详情… box hold the whole message; the tooltips name the words file read.
TEST_F(Window, MessagesWholeAndInChinese)
{
    const QString dir = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("lumetra"));
    const QString words = QDir(dir).filePath(QStringLiteral("words.txt"));
    QDir().mkpath(dir);
    EXPECT_TRUE(form->CheckBox_Words->toolTip().contains(QDir::toNativeSeparators(words)))
        << form->CheckBox_Words->toolTip().toStdString();
    EXPECT_TRUE(form->ComboBox_Tone->toolTip().contains(QStringLiteral("zhong1")));

    const struct {
        QByteArray file;
        QString cause;
    } cases[] = {
        {"# mine\n银行 yin2\n", QStringLiteral("第 2 行有误：“银行”有 2 个字，却有 1 个音节。")},
        {"银行 yin2 xyz\n", QStringLiteral("第 1 行有误：“xyz”不是音节。")},
        {"银行\n", QStringLiteral("第 1 行有误：“银行”没有读音。")},
    };
    form->Memo1->SetText(QStringLiteral("银行\r\n行走"));
    form->CheckBox_Words->click();
    for (const auto& c : cases) {
        lumetra::test::WriteFile(words, c.file);
        Press(form->Button3);
        const QString message = form->StatusBar1->currentMessage();
        EXPECT_TRUE(message.startsWith(QStringLiteral("2 行未能转换，第一处在第 1 行，原因：用户词表“%1”")
                                           .arg(QDir::toNativeSeparators(words))))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(c.cause)) << message.toStdString();
        EXPECT_EQ(form->StatusBar1->toolTip(), message) << "the whole message, however narrow the window";
        EXPECT_FALSE(form->Button_Details->isHidden());
    }
    QFile::remove(words);
    Press(form->Button3);
    EXPECT_EQ(form->StatusBar1->currentMessage(), QString());
    EXPECT_TRUE(form->Button_Details->isHidden()) << "no failure, no details";
    form->CheckBox_Words->click();
}

// Files dropped on a box, as a file manager drops them.
void DropFiles(QPlainTextEdit* edit, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(edit->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(edit->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(edit->viewport(), &drop);
}

void DropFile(QPlainTextEdit* edit, const QString& path)
{
    DropFiles(edit, {path});
}

// A text file dropped on the input box loads its text in the encoding the
// tool would read it in (GBK where it is not UTF-8); a file too large or a
// folder is refused with a message, the text kept.
TEST_F(Window, ADroppedTextFileLoadsItsText)
{
    lumetra::test::ScopedWorkDir dir;
    const QString text = QStringLiteral("银行行走\r\n第二行");
    lumetra::test::WriteFile(QStringLiteral("utf8.txt"), text.toUtf8());
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : text)
        utf16 += QByteArray(1, static_cast<char>(c.unicode() & 0xFF)) + QByteArray(1, static_cast<char>(c.unicode() >> 8));
    lumetra::test::WriteFile(QStringLiteral("utf16.txt"), utf16);
    // 银行行走 CR LF 第二行 in GBK.
    lumetra::test::WriteFile(QStringLiteral("gbk.txt"), QByteArray("\xD2\xF8\xD0\xD0\xD0\xD0\xD7\xDF\r\n\xB5\xDA\xB6\xFE\xD0\xD0"));
    QPlainTextEdit* edit = lumetra::test::EditOf(form->Memo1);
    for (const char* name : {"utf8.txt", "utf16.txt", "gbk.txt"}) {
        form->Memo1->SetText(QStringLiteral("x"));
        DropFile(edit, dir.file(QString::fromLatin1(name)));
        EXPECT_EQ(form->Memo1->Text(), text) << name;
    }
    QFile big(dir.file(QStringLiteral("big.txt")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(Memo::kDroppedFileLimit + 1));
    big.close();
    for (const QString& refused : {dir.file(QStringLiteral("big.txt")), dir.path()}) {
        form->Memo1->SetText(QStringLiteral("kept"));
        DropFile(edit, refused);
        EXPECT_EQ(form->Memo1->Text(), QStringLiteral("kept"));
        EXPECT_TRUE(form->StatusBar1->currentMessage().contains(QDir::toNativeSeparators(refused)))
            << form->StatusBar1->currentMessage().toStdString();
    }
}

// Only text loads: bytes that are text in no encoding the box reads are
// refused by name, and so are several files at once; the text stays. The
// output box takes no files. A drop that loads clears an earlier error.
TEST_F(Window, DropsThatAreNoTextAreRefused)
{
    lumetra::test::ScopedWorkDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"picture.png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10", 24)},
        {"bad.txt", QByteArray("abc\x80\xFF\xFE\x80")}, // neither UTF-8 nor GBK
        {"utf16-unmarked.txt", QByteArray("a\0b\0", 4)},
        {"controls.txt", QByteArray("abc\x01\x02" "def")},
    };
    QPlainTextEdit* edit = lumetra::test::EditOf(form->Memo1);
    for (const auto& r : refused) {
        lumetra::test::WriteFile(QString::fromLatin1(r.name), r.bytes);
        form->Memo1->SetText(QStringLiteral("kept"));
        DropFile(edit, dir.file(QString::fromLatin1(r.name)));
        EXPECT_EQ(form->Memo1->Text(), QStringLiteral("kept")) << r.name;
        const QString message = form->StatusBar1->currentMessage();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(dir.file(QString::fromLatin1(r.name)))) &&
                    message.contains(QStringLiteral("不是文本文件")))
            << message.toStdString();
        EXPECT_FALSE(form->Button_Details->isHidden());
    }

    lumetra::test::WriteFile(QStringLiteral("a.txt"), QByteArray("\xE4\xB8\xAD"));
    lumetra::test::WriteFile(QStringLiteral("b.txt"), QByteArray("\xE6\x96\x87"));
    form->Memo1->SetText(QStringLiteral("kept"));
    DropFiles(edit, {dir.file(QStringLiteral("a.txt")), dir.file(QStringLiteral("b.txt"))});
    EXPECT_EQ(form->Memo1->Text(), QStringLiteral("kept"));
    EXPECT_TRUE(form->StatusBar1->currentMessage().contains(QStringLiteral("一次只能载入一个文件")));

    // The output box: neither the file nor its address goes in.
    form->Memo2->SetText(QStringLiteral("out"));
    DropFile(lumetra::test::EditOf(form->Memo2), dir.file(QStringLiteral("a.txt")));
    EXPECT_EQ(form->Memo2->Text(), QStringLiteral("out"));

    DropFile(edit, dir.file(QStringLiteral("a.txt")));
    EXPECT_EQ(form->Memo1->Text(), QStringLiteral("中"));
    EXPECT_EQ(form->StatusBar1->currentMessage(), QString());
    EXPECT_TRUE(form->Button_Details->isHidden()) << "the earlier error cleared";
}

// 详情… shows whole in the status line, at the scale the tests run at (a
// second run at scale 2 on a 1024x768 screen: tests/CMakeLists.txt).
TEST_F(Window, TheStatusLineHoldsTheDetailsButton)
{
    form->Memo1->SetText(QString());
    lumetra::test::WriteFile(QStringLiteral("x.png"), QByteArray("\x89PNG\0", 5));
    DropFile(lumetra::test::EditOf(form->Memo1), dir.file(QStringLiteral("x.png")));
    ASSERT_FALSE(form->Button_Details->isHidden());
    QCoreApplication::processEvents();
    const QRect button(form->Button_Details->mapTo(form->StatusBar1, QPoint()), form->Button_Details->size());
    EXPECT_TRUE(form->StatusBar1->rect().contains(button)) << "cut by the status line";
    EXPECT_GE(button.height(), form->Button_Details->sizeHint().height()) << "squeezed";
    EXPECT_GE(form->StatusBar1->y(), form->Button3->geometry().bottom()) << "over the buttons";
}

TEST_F(Window, CtrlEnterQueriesFromAnywhere)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Emptied first, so that the output of the previous key cannot pass for that of this one.
        form->Memo2->Clear();
        QWidget* edit = lumetra::test::EditOf(form->Memo1);
        edit->setFocus();
        QTest::keyClick(edit, key, Qt::ControlModifier);
        EXPECT_EQ(Lines(*form->Memo2), QStringList{kSamplePinyin}) << key;
        EXPECT_EQ(form->Memo1->Text(), kSample + QStringLiteral("\r\n")) << "no line break typed";
    }
}

TEST_F(Window, TheInputIsSavedAsAnAnnotatedPage)
{
    form->Memo1->SetText(QStringLiteral("行走\r\n<银行>"));
    form->ComboBox_Tone->setCurrentIndex(1);
    emit form->ComboBox_Tone->activated(1);
    QString proposed;
    TForm1::AskSaveFileName = [&](QWidget*, const QString& p) {
        proposed = p;
        return QString();
    };
    Press(form->Button_Page);
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".html")));
    EXPECT_FALSE(QFile::exists(proposed)) << "nothing written without a file chosen";
    const QString page = dir.file(QStringLiteral("page.html"));
    TForm1::AskSaveFileName = [&](QWidget*, const QString&) { return page; };
    Press(form->Button_Page);
    const QString html = QString::fromUtf8(lumetra::test::ReadFile(page));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-Hans\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>行走</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">行<rp>(<rt lang=\"zh-Latn-pinyin\">xing2<rp>"))) << "in context";
    EXPECT_TRUE(html.contains(QStringLiteral("</div>\n<div>&lt;<ruby")));
    EXPECT_TRUE(messages.isEmpty());
    // A file that cannot be written: said so in Chinese.
    TForm1::AskSaveFileName = [&](QWidget*, const QString&) { return QStringLiteral("/nonexistent/page.html"); };
    Press(form->Button_Page);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("无法保存注音网页“/nonexistent/page.html”："))) << messages[0].text.toStdString();
    form->ComboBox_Tone->setCurrentIndex(0);
    emit form->ComboBox_Tone->activated(0);
    QFile::remove(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("lumetra/lumetra.conf")));
}

// A page saved under a name typed without an extension is an .html page;
// the dialog proposes the folder saved in last, remembered only once a page
// is saved.
TEST_F(Window, ThePageDialogAddsHtmlAndRemembersItsFolder)
{
    const QString conf = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("lumetra/lumetra.conf"));
    QStringList proposed;
    QString answer;
    TForm1::AskSaveFileName = [&](QWidget*, const QString& p) {
        proposed.append(p);
        return answer;
    };
    form->Memo1->SetText(QStringLiteral("行走"));
    Press(form->Button_Page); // cancelled
    EXPECT_EQ(proposed.back(), QDir::home().filePath(QStringLiteral("拼音.html")));
    EXPECT_FALSE(QFile::exists(conf)) << "nothing remembered before a page is saved";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pages")));
    const QString folder = dir.file(QStringLiteral("pages"));
    const struct {
        QString typed, saved;
    } cases[] = {
        {folder + QStringLiteral("/讲义"), folder + QStringLiteral("/讲义.html")},
        {folder + QStringLiteral("/讲义2."), folder + QStringLiteral("/讲义2.html")},
        {folder + QStringLiteral("/notes.htm"), folder + QStringLiteral("/notes.htm")},
    };
    for (const auto& c : cases) {
        answer = c.typed;
        Press(form->Button_Page);
        EXPECT_TRUE(QFile::exists(c.saved)) << c.saved.toStdString();
        EXPECT_EQ(proposed.back(), proposed.size() == 2 ? QDir::home().filePath(QStringLiteral("拼音.html"))
                                                        : folder + QStringLiteral("/拼音.html"));
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/讲义"))) << "no page without its extension";
    answer.clear();
    Press(form->Button_Page);
    EXPECT_EQ(proposed.back(), folder + QStringLiteral("/拼音.html")) << "remembered";
    QFile::remove(conf);
}

// On a screen shorter than the window (tests/CMakeLists.txt runs these at
// scale 2 on a 1024x720 screen: 512x360): the window gives up height in
// its page control, the button row stays above the status line, and the
// page dialog fits the screen too.
class SmallScreen : public Window {
protected:
    void SetUp() override
    {
        if (QGuiApplication::primaryScreen()->availableGeometry().height() >= 400)
            GTEST_SKIP() << "run on a small screen only";
        Window::SetUp();
    }
};

TEST_F(SmallScreen, TheWindowFitsTheScreen)
{
    QTest::qWait(50);
    const QRect area = form->screen()->availableGeometry();
    // (The frame's height; across, the window's 511 pixels fill the 512.)
    const QRect frame = form->frameGeometry();
    EXPECT_TRUE(frame.top() >= area.top() && frame.bottom() <= area.bottom()) << frame.height() << " > " << area.height();
    EXPECT_TRUE(area.contains(form->geometry()));
    for (QWidget* button : {static_cast<QWidget*>(form->Button3), static_cast<QWidget*>(form->Button1),
                            static_cast<QWidget*>(form->CheckBox_Words)})
        EXPECT_LE(button->geometry().bottom(), form->StatusBar1->y()) << button->objectName().toStdString();
    EXPECT_GE(form->PageControl1->geometry().bottom(), form->Button3->y() - 12);
    EXPECT_GT(form->Memo2->height(), 60);
    form->Memo1->SetText(kSample);
    Press(form->Button3);
    EXPECT_EQ(Lines(*form->Memo2), QStringList{kSamplePinyin});
}

TEST_F(SmallScreen, ThePageDialogFitsTheScreen)
{
    QRect shown;
    QTimer::singleShot(100, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->frameGeometry();
            dialog->reject();
        }
    });
    EXPECT_EQ(TForm1::AskSaveFileName(form, dir.file(QStringLiteral("拼音.html"))), QString());
    ASSERT_FALSE(shown.isNull()) << "no dialog";
    EXPECT_TRUE(form->screen()->availableGeometry().contains(shown)) << shown.width() << "x" << shown.height();
}

TEST_F(Window, WrappedParagraphGivesOneOutputLinePerDisplayedRow)
{
    // At the box's width in the window's 13-pixel font, 38 characters make a
    // row: the row breaks below are those of WenQuanYi Micro Hei.
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        << "this test needs fonts-wqy-microhei (scripts/common.sh installs it)";
    EXPECT_EQ(QFontInfo(lumetra::test::EditOf(form->Memo1)->font()).pixelSize(), 13) << "the window's font";
    QString paragraph;
    // Four copies of the 31-character sample make 124 characters, which the rows below divide into
    // 37 + 37 + 37 + 13.
    for (int i = 0; i < 4; ++i)
        paragraph += kSample;
    form->Memo1->SetText(paragraph + QStringLiteral("\r\n中"));
    const QStringList rows{
        QStringLiteral("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。钓鱼岛是中国"),
        QStringLiteral("固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。钓鱼岛是中国固有领土，又"),
        QStringLiteral("称作钓鱼山、钓屿、钓台或者是钓鱼台岛。钓鱼岛是中国固有领土，又称作钓鱼山、"),
        QStringLiteral("钓屿、钓台或者是钓鱼台岛。"),
        QStringLiteral("中"),
    };
    // Count() counts displayed rows: the text has two paragraphs but five rows. If the font breaks
    // the lines elsewhere, the test ends here and not with a confusing difference in the output.
    ASSERT_EQ(form->Memo1->Count(), rows.size());
    Press(form->Button3);
    // The expected lines come from the native rule, fed with the dictionary box's own text.
    const Transliterator rule(form->Memo_PY->Text());
    QStringList expected;
    for (const QString& row : rows)
        expected << rule.Convert(row);
    EXPECT_EQ(Lines(*form->Memo2), expected);
}

// Read in words, a paragraph is read whole and each displayed row gets
// the readings of its own characters: a word the box wraps keeps its
// reading, whatever the font and width.
TEST_F(Window, AWordTheInputBoxWrapsKeepsItsReading)
{
    // Where the box breaks a paragraph of one character repeated: the same
    // width for 银 行 工 作, all of them full-width.
    form->Memo1->SetText(QString(200, QChar(u'中')));
    const int perRow = form->Memo1->LineSpan(0).length;
    ASSERT_GT(perRow, 2);
    form->Memo1->SetText(QString(perRow - 1, QChar(u'中')) + QStringLiteral("银行工作\r\n行"));
    ASSERT_EQ(form->Memo1->Count(), 3);
    ASSERT_TRUE(form->Memo1->Line(0).endsWith(QStringLiteral("银"))) << "the row breaks inside 银行";
    ASSERT_EQ(form->Memo1->Line(1), QStringLiteral("行工作"));
    form->CheckBox_Words->click();
    Press(form->Button3);
    const QStringList out = Lines(*form->Memo2);
    ASSERT_EQ(out.size(), 3);
    EXPECT_TRUE(out[0].endsWith(QStringLiteral("zhōng yín "))) << out[0].toStdString();
    EXPECT_EQ(out[1], QStringLiteral("háng gōng zuò "));
    EXPECT_EQ(out[2], QStringLiteral("xíng "));
    EXPECT_EQ(form->StatusBar1->currentMessage(), QString());
}

TEST_F(Window, TypingIntoTheDictionaryBoxChangesLaterConversions)
{
    form->Memo_PY->setFocus();
    // The first entry found wins, so the new one has to be typed in front of the built-in 中. Typed
    // at the end, it would never be reached.
    QTest::keyClick(lumetra::test::EditOf(form->Memo_PY), Qt::Key_Home, Qt::ControlModifier);
    lumetra::test::TypeText(lumetra::test::EditOf(form->Memo_PY), QStringLiteral("中X,"));
    form->Memo1->SetText(QStringLiteral("中"));
    Press(form->Button3);
    EXPECT_EQ(Lines(*form->Memo2), QStringList{QStringLiteral("X ")});
}

TEST_F(Window, DictionaryFileLivesAsLongAsTheWindow)
{
    const QString file = dir.file(QStringLiteral("Pinyin.dat"));
    EXPECT_TRUE(QFile::exists(file));
    // Closes the window but does not destroy the form; the file is looked for only after both.
    Press(form->Button1);
    Application::Instance()->DestroyMainForm();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Window, WebButtonsOpenTheirAddresses)
{
    // An opener that writes down the address it was given.
    const QString log = dir.file(QStringLiteral("opened.txt"));
    const QString opener = dir.file(QStringLiteral("opener"));
    lumetra::test::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetOpenerProgram(opener);
    Press(form->Button2);
    // The off-screen button: Tab to it, then Space.
    for (int i = 0; i < 10 && QApplication::focusWidget() != form->Button5; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(form->Button5, Qt::Key_Space);
    // The openers are separate processes that finish some time after the clicks, so the test waits
    // until both lines are in the log.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lumetra::test::ReadFile(log).count('\n') == 2; }, 5000));
    QList<QByteArray> opened = lumetra::test::ReadFile(log).split('\n'); // the two openers run side by side
    std::sort(opened.begin(), opened.end());
    // The log ends in a newline, so the split gives an empty last piece, which sorts to the front.
    EXPECT_EQ(opened, (QList<QByteArray>{"", "http://www.korvasto.example/?qq=Korvasto1.0.201400805",
                                         "http://www.korvasto.example/data/xingmingwuxing/?qq=Korvasto1.0.201400805"}));
    EXPECT_TRUE(messages.isEmpty());

    // No browser: the opener fails, or cannot be started at all.
    for (const char* program : {"/bin/false", "/nonexistent/xdg-open"}) {
        // The first program starts and exits with an error, the second does not exist. Both have
        // to lead to the same message.
        SetOpenerProgram(QString::fromLatin1(program));
        messages.clear();
        Press(form->Button2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 5000)) << program;
        EXPECT_EQ(messages[0].text, QStringLiteral("无法启动网页浏览器打开这个网址：\n"
                                                   "http://www.korvasto.example/?qq=Korvasto1.0.201400805"));
    }
    // The opener is shared by the whole test program, so later tests need it set back.
    SetOpenerProgram(QStringLiteral("xdg-open"));
}

namespace {

// Input lines that each take the whole (shortened) time limit: the script
// is made to end in a loop that never ends, which the command cannot know.
struct SlowRun {
    explicit SlowRun(TForm1* form, int lines)
    {
        ScriptControl::SetTimeLimit(std::chrono::milliseconds(200));
        // The loop follows the complete template, so each line ends only when its time is up. The
        // text is built from ScriptTemplate() and not from the box, so a second SlowRun on the
        // same form does not add a second loop.
        form->Memo_JSMB->SetText(ScriptTemplate() + QStringLiteral("for (;;) {}\r\n"));
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("a%1中").arg(i);
        form->Memo1->SetText(text.join(QStringLiteral("\r\n")));
    }
    ~SlowRun() { ScriptControl::SetTimeLimit(saved); }
    // Initialised before the constructor's body shortens the limit, so it holds the old value for
    // the destructor to restore.
    std::chrono::milliseconds saved = ScriptControl::TimeLimit();
};

} // namespace

TEST_F(Window, LongRunShowsProgressAndCancelKeepsThePrefix)
{
    // 取消 and the dialog's own close button stop the run alike.
    for (const bool byCloseButton : {false, true}) {
        SlowRun slow(form, 40); // about 4 s on two workers
        bool sawDialog = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QProgressDialog* d : form->findChildren<QProgressDialog*>()) {
                if (!d->isVisible() || d->value() < 4 || sawDialog)
                    continue;
                sawDialog = true;
                EXPECT_EQ(d->labelText(), QStringLiteral("正在转换……"));
                EXPECT_EQ(d->windowTitle(), form->windowTitle());
                EXPECT_EQ(d->minimumSize(), d->maximumSize()) << "fixed size";
                EXPECT_FALSE(d->windowFlags() & Qt::WindowMaximizeButtonHint);
                EXPECT_GE(d->width(), d->fontMetrics().horizontalAdvance(d->windowTitle())) << "the title fits";
                // A modal dialog would keep the window manager's close
                // request from reaching the window.
                EXPECT_EQ(d->windowModality(), Qt::NonModal);
                if (byCloseButton)
                    d->close();
                else
                    d->cancel();
            }
        });
        poll.start(20);
        Press(form->Button3);
        poll.stop();
        EXPECT_TRUE(sawDialog) << byCloseButton;
        const QStringList kept = Lines(*form->Memo2);
        EXPECT_GE(kept.size(), 4);
        EXPECT_LT(kept.size(), 40) << "cancelled before the end";
        EXPECT_EQ(kept, QStringList(kept.size(), QString())) << "lines that time out are empty";
        EXPECT_EQ(
            form->StatusBar1->currentMessage(),
            QStringLiteral("%1 行未能转换，第一处在第 1 行，原因：脚本错误：Script interrupted: time limit exceeded。")
                .arg(kept.size()))
            << "the window says so";
    }
}

TEST_F(Window, InputDuringARunIsDiscardedNotQueued)
{
    SlowRun slow(form, 6);
    form->Memo1->setFocus();
    // The run takes about 0.6 s (6 lines of 200 ms on two workers), so at 100 ms the typing and
    // the click fall in the middle of it.
    QTimer::singleShot(100, [&] {
        QTest::keyClicks(form->Memo1, QStringLiteral("xyz"));
        Press(form->Button1); // "退出"
    });
    const QString before = form->Memo1->Text();
    Press(form->Button3);
    // Gives input that was queued instead of discarded the chance to arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), before);
    EXPECT_TRUE(form->isVisible()) << "the click on 退出 was not kept for later";
    // The discarded input did not cut the run short either.
    EXPECT_EQ(Lines(*form->Memo2).size(), 6);
}

TEST(WindowRun, ClosingTheWindowDuringARunEndsTheProgramNormally)
{
    ScopedWorkDir dir;
    TForm1* form = StartProject1(*Application::Instance());
    SlowRun slow(form, 40);
    // Takes effect only once Run() has its event loop going, since a timer needs one.
    QTimer::singleShot(0, form->Button3, &QPushButton::click);
    // Closed as the window manager closes it, once the progress dialog is up.
    // The window manager's request is dropped for a window that a modal
    // window blocks: nothing may be modal during a run.
    bool modal = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QProgressDialog* d : form->findChildren<QProgressDialog*>())
            if (d->isVisible()) {
                // Read while the dialog is visible, the only time it could block the window.
                modal = QGuiApplication::modalWindow() != nullptr;
                // Stopped before the close, so that no later tick closes the window again.
                poll.stop();
                form->close();
            }
    });
    poll.start(20);
    // Stays -1 if aboutToQuit never comes, which the check for at least 0 then reports.
    int converted = -1;
    QObject scope; // the connection ends with the test
    // The output is counted here because the form is gone once Run() returns.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &scope, [&] { converted = form->Memo2->Count(); });
    QApplication::setQuitOnLastWindowClosed(true); // as in the program
    Application::Instance()->Run();                // FormDestroy runs when the loop ends
    // Set back, or closing a window in a later test could end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    EXPECT_FALSE(modal);
    EXPECT_GE(converted, 0);
    EXPECT_LT(converted, 40) << "the run was cancelled";
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Pinyin.dat"))));
}

TEST(WindowProcess, SignalsCloseTheWindowTheNormalWayThenEndItByTheSameSignal)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ScopedWorkDir dir;
        // The program reads no command line, Qt's own options included: read,
        // "-platform nosuch" would end it at once and "-style nosuch" would
        // be warned about.
        test::ChildProcess child =
            test::Spawn({LUMETRA_WINDOW, "-platform", "nosuch", "-reverse", "-qwindowtitle", "x", "-style", "nosuch"},
                        {"QT_QPA_PLATFORM=offscreen"});
        const QString file = dir.file(QStringLiteral("Pinyin.dat"));
        // The dictionary file is the sign that the start has got that far; the wait lasts up to 10
        // s (1000 times 10 ms).
        for (int i = 0; i < 1000 && !QFile::exists(file); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(QFile::exists(file)) << sig;
        QTest::qWait(100); // the event loop is running
        ::kill(child.pid, sig);
        const QByteArray errors = test::ReadFor(child.err, 1 << 20, 5000); // until it exits
        const int status = child.Wait();
        // A process that does not handle the signal dies with the same status but leaves
        // Pinyin.dat behind. Only together with the check that the file is gone does this show
        // that the window was closed first and the signal raised again afterwards.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " status " << status;
        EXPECT_FALSE(errors.contains("nosuch")) << errors.toStdString();
        EXPECT_FALSE(QFile::exists(file)) << sig;
    }
}

TEST(WindowProcess, ASignalItsLauncherIgnoredStaysIgnored)
{
    ScopedWorkDir dir;
    test::ChildProcess child = test::Spawn({LUMETRA_WINDOW}, {"QT_QPA_PLATFORM=offscreen"}, {SIGHUP}); // as nohup
    const QString file = dir.file(QStringLiteral("Pinyin.dat"));
    for (int i = 0; i < 1000 && !QFile::exists(file); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(QFile::exists(file));
    QTest::qWait(100); // the event loop is running
    ::kill(child.pid, SIGHUP);
    // Time for a wrongly handled SIGHUP to end the process before it is looked at.
    QTest::qWait(300);
    // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended.
    EXPECT_EQ(::waitpid(child.pid, nullptr, WNOHANG), 0) << "still running after SIGHUP";
    ::kill(child.pid, SIGTERM);
    // SIGTERM was not ignored at the launch, so it must still close the window and remove the
    // file.
    const int status = child.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(QFile::exists(file));
}

TEST(WindowStart, WithoutAGbkConverterTheErrorSaysSo)
{
    ScopedWorkDir dir;
    QList<MessageBoxRequest> messages;
    Application::SetMessageSink([&](const MessageBoxRequest& r) { messages.append(r); });
    // The converter is looked up by this name during the start. The name is shared by the whole
    // test program, so it is set back right after the start, before a failing ASSERT can leave the
    // test.
    SetGbkConverterName("NO-SUCH-CONVERTER");
    TForm1* form = StartProject1(*Application::Instance());
    SetGbkConverterName("CP936");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Cannot decode the text: this system has no converter for GBK (code page 936)"));
    // Empty, because the failed decoding left no dictionary text to show.
    EXPECT_EQ(form->Memo_PY->Text(), QString());
    Application::Instance()->DestroyMainForm();
    // The sink refers to the local list, so it is removed before the list goes.
    Application::SetMessageSink({});
}

TEST(WindowStart, UnwritableDirectoryIsReportedInChineseAndConversionsGiveEmptyLines)
{
    ScopedWorkDir dir;
    QList<MessageBoxRequest> messages;
    Application::SetMessageSink([&](const MessageBoxRequest& r) { messages.append(r); });
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    TForm1* form = nullptr;
    {
        lumetra::test::ScopedUnprivilegedFiles unprivileged;
        form = StartProject1(*Application::Instance());
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    form->ShowCentred();
    // The folder, the reason, what it means, in one sentence with one mark.
    const QString why =
        QStringLiteral("无法在文件夹“%1”中写入词典文件 Pinyin.dat（没有写入权限），“查询”不能工作；"
                       "请从一个可以写入的文件夹启动本程序。")
            .arg(dir.path());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Lumetra"));
    EXPECT_EQ(messages[0].text, why);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumetra1.0.201400805")) << "captions set before the failure";
    EXPECT_EQ(form->StatusBar1->currentMessage(), why);
    EXPECT_EQ(form->Memo_PY->Text(), QStringLiteral("Memo_PY\r\n"));

    // 查询 gives empty lines, and the status line goes on saying why rather
    // than what the conversion made of the missing dictionary.
    form->Memo1->SetText(QStringLiteral("中\r\n文"));
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    EXPECT_EQ(Lines(*form->Memo2), (QStringList{QString(), QString()}));
    EXPECT_EQ(form->StatusBar1->currentMessage(), why);
    EXPECT_TRUE(form->findChild<QPushButton*>(QStringLiteral("Button_Details"))->isVisibleTo(form));
    Application::Instance()->DestroyMainForm();
    Application::SetMessageSink({});
}

#include "unit1_test.moc"
