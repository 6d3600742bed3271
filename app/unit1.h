#pragma once

#include "app/readings.h"
#include "conversion/command.h"
#include "files/filesystem.h"
#include "platform/widgets/form.h"

#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace lumetra {

class Memo;

// Product code and title; empty until FormCreate, emptied by FinalizeUnit1.
extern QString SoftCode;
extern QString SoftTitle;

// Web pages of the maker's site (address = base + SoftCode + version text).
inline const QString kSiteHost = QStringLiteral("www.korvasto.example");
inline const QString kUpdatePageBase = QStringLiteral("http://") + kSiteHost + QStringLiteral("/?qq=");
inline const QString kNameLookupPageBase =
    QStringLiteral("http://") + kSiteHost + QStringLiteral("/data/xingmingwuxing/?qq=");

// The main window, built from its description (resource "TForm1").
class TForm1 : public Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QStatusBar* StatusBar1;
    QPushButton* Button1;
    QLineEdit* Edit_SoftVer;
    QPushButton* Button2;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QLabel* Label1;
    Memo* Memo_JSMB;
    Memo* Memo_JS;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    Memo* Memo2;
    QPushButton* Button5;
    Memo* Memo_PY;
    Memo* Memo1;
    QPushButton* Button3;
    // Added to the described window: the reading choices in the free space
    // of the button row (the tone style moves to the page control's tab row
    // when the row has no room for it) and the page button beside the tabs.
    // In the tab sequence after Button3.
    QCheckBox* CheckBox_Words;  // 按词语读音(&C)
    QLabel* Label_Tone;         // 声调(&T)
    QComboBox* ComboBox_Tone;   // 标调, 数字, 不标, 注音 (kZhuyinItem), 连写 (kByWordItem): by word
    QPushButton* Button_Page;   // 注音网页(&H)…
    QPushButton* Button_Details; // 详情…, at the end of the status line while it tells of a failure
    ReadingChoices Choices;     // as remembered, until the user changes one
    // ComboBox_Tone's data for 注音 and 连写, apart from the tone styles'.
    static constexpr int kZhuyinItem = 100, kByWordItem = 101;

    // Asks where to save a page (the desktop's save dialog, fitted to the
    // screen, adding .html to a name typed without an extension), proposing
    // `proposed`; empty: nowhere. Tests replace it.
    static std::function<QString(QWidget* parent, const QString& proposed)> AskSaveFileName;

    // The dictionary file this run wrote, held from FormCreate to
    // FormDestroy, which removes it if it is still ours.
    WrittenFile DictionaryFile;

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Memo1DblClick();
    void FormDestroy();
    void CheckBox_WordsClick();
    void ComboBox_ToneChange();
    void Button_PageClick();

protected:
    // On a screen too short for the window (1024x768 at scale 2): the page
    // control gives up the height, the button row moves up with it.
    bool FitHeight(int excess) override;

private:
    void AddReadingControls();
    std::unique_ptr<QProgressDialog> MakeProgressDialog(int total);
    // After a reading choice changed: 查询 again when the output box still
    // holds what the last 查询 wrote for the text now in the input box.
    void ConvertAgainIfCurrent();
    // Shows a message in the status line, whole in its tooltip however
    // narrow the window; a failure also in a box that 详情… opens.
    void ShowStatus(const QString& message, bool failure = false);

    // Whether the output box holds what the last 查询 wrote for the text
    // in the input box: neither box changed since.
    bool outputCurrent_ = false;
    // Why 查询 cannot work, said since start-up (the dictionary file could
    // not be written); empty when it can.
    QString startupProblem_;
};

// The status line after a run: the lines that came back empty because they
// failed (how many, the first of them and why), or how far a cancelled run
// got; empty after a run that converted every line.
QString ReportText(const ConvertReport& report);

// The one instance, created at start and owned by the application object.
extern TForm1* Form1;

// Module teardown at program end.
void FinalizeUnit1();

} // namespace lumetra
