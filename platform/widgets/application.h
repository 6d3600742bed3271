#pragma once

#include "base/signals.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QApplication;
class QSocketNotifier;
class QTranslator;

namespace lumetra {

class Form;

// A message box as the program asks for it; tests can capture these.
struct MessageBoxRequest {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};
using MessageSink = std::function<void(const MessageBoxRequest&)>;

// The text shown for an exception's message: the message, plus a full stop
// when it is not empty, its last character's code is above that of "." and
// it is no mark that ends a sentence (! ? 。 ！ ？ …): one mark at the end.
QString ExceptionDisplayText(const QString& message);

// The application object: the Qt application, its title (the caption of its
// error boxes), the main form and the default report of exceptions that
// escape a handler.
//
// The program reads no command line: Qt gets only the program name, so its
// own options (-style, -reverse, -qwindowtitle...) have no effect, while
// its environment variables (QT_QPA_PLATFORM...) still do. Qt's own texts
// (context menus, standard buttons) are shown in Chinese when Qt's zh_CN
// translations are installed. The first SIGTERM, SIGINT or SIGHUP closes the
// main form the normal way, so its destruction handler runs, and the program
// then ends by that signal (EndByCaughtSignal), so that its parent sees it
// (a shell: status 143, 130, 129) and a shell loop stops on Ctrl+C; the next
// one has its default action (a window that is stuck still ends), and one
// that the program's launcher ignored (nohup) stays ignored.
class Application {
public:
    explicit Application(const char* programName);
    ~Application();
    static Application* Instance();
    // The signal that asked the program to end, or 0.
    static int CaughtSignal();
    // Ends the process by that signal, its default action restored; returns
    // when there was none. Call after all clean-up.
    static void EndByCaughtSignal();

    void SetTitle(const QString& title) { title_ = title; }
    const QString& Title() const { return title_; }
    // Runs a handler; any exception escaping it is shown in an error box
    // captioned with the title, and the program goes on. Returns false when
    // one did.
    bool Guard(const std::function<void()>& handler);
    void ShowException(const QString& message);

    // Makes `form` the main form and runs its creation handler (guarded).
    void CreateForm(Form* form);
    // Shows the main form, runs the event loop until it closes, then runs its
    // destruction handler (guarded) and destroys it.
    int Run();
    // The part of Run() after the loop, for callers that drive the loop.
    void DestroyMainForm();

    // Where message boxes go: by default a modal QMessageBox.
    static void SetMessageSink(MessageSink sink);
    static void ShowMessage(const MessageBoxRequest& request);

private:
    void CloseMainFormOnSignals();

    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> qapp_;
    std::unique_ptr<QTranslator> translator_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    SignalCatcher caught_;
    QString title_;
    Form* mainForm_ = nullptr;
};

} // namespace lumetra

namespace lumetra {

// While alive, the window is busy: keyboard and mouse input meant for it is
// discarded (not queued for later), and the cursor shows that work is under
// way. Other windows, such as a progress dialog, still get their input. A
// request to close the window is held until the work ends (the work should
// stop when CloseRequested() says so), and then carried out.
class BusyWindow : public QObject {
public:
    explicit BusyWindow(QWidget* window);
    ~BusyWindow() override;
    bool CloseRequested() const { return closeRequested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool closeRequested_ = false;
};

} // namespace lumetra
