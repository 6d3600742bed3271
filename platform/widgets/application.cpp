/*
 * Takes the main form from creation to destruction, shows exceptions that escape its handlers, and
 * turns termination signals into an ordinary close of the window. The constructor sets up Qt and
 * the signal route; CreateForm, Run and DestroyMainForm then run the form's handlers under Guard,
 * which passes failures through ShowException to ShowMessage. A signal travels from ForwardSignal
 * through a pipe to a notifier in the event loop, because Qt cannot be called from a signal
 * handler. The signal number is a global, so EndByCaughtSignal can still read it once the
 * Application is gone.
 */
#include "platform/widgets/application.h"

#include "base/exception.h"
#include "base/signals.h"
#include "platform/widgets/form.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace lumetra {

namespace {
Application* gInstance = nullptr;
MessageSink gSink;
} // namespace

QString ExceptionDisplayText(const QString& message)
{
    // A message that ends a sentence already keeps its own mark (。 ！ ？ …).
    static const QString kEnds = QStringLiteral(".!?。！？…．");
    // The emptiness test must come first, as back() needs a character. "Error 5" gains a full
    // stop, but "Failed (5)" stays as it is, since ")" sorts below ".".
    if (message.isEmpty() || message.back().unicode() <= u'.' || kEnds.contains(message.back()))
        return message;
    return message + QLatin1Char('.');
}

namespace {

int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gCaughtSignal = 0;

extern "C" void ForwardSignal(int sig)
{
    const int saved = errno;
    if (!gCaughtSignal)
        gCaughtSignal = sig;
    const char byte = static_cast<char>(sig);
    // The pipe is non-blocking, so a full one makes this write fail instead of hanging the
    // handler; the bytes already waiting still wake the notifier.
    const ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

} // namespace

Application::Application(const char* programName)
{
    // QApplication keeps references to argc and argv, so both are members that outlive it.
    argv_[0] = const_cast<char*>(programName);
    if (!QApplication::instance())
        qapp_ = std::make_unique<QApplication>(argc_, argv_);
    translator_ = std::make_unique<QTranslator>();
    if (translator_->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator_.get());
    gInstance = this;
    CloseMainFormOnSignals();
}

void Application::CloseMainFormOnSignals()
{
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalNotifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[16];
        // Empties the pipe, or the notifier would fire again; O_NONBLOCK makes the last read fail
        // rather than wait.
        while (::read(gSignalPipe[0], buffer, sizeof buffer) > 0) {}
        if (mainForm_)
            mainForm_->close();
    });
    // Comes last, so that no signal is caught before the pipe exists; if pipe2 failed, the
    // handlers are not installed.
    caught_.Catch({SIGTERM, SIGINT, SIGHUP}, ForwardSignal);
}

Application::~Application()
{
    // The form goes first, while Qt can still show an error from its destruction handler.
    DestroyMainForm();
    caught_.Restore();
    signalNotifier_.reset();
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
    gInstance = nullptr;
}

Application* Application::Instance()
{
    return gInstance;
}

int Application::CaughtSignal()
{
    return gCaughtSignal;
}

void Application::EndByCaughtSignal()
{
    if (const int sig = gCaughtSignal) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

bool Application::Guard(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const Exception& e) {
        ShowException(QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    return false;
}

void Application::ShowException(const QString& message)
{
    ShowMessage({title_, ExceptionDisplayText(message), QMessageBox::Critical, QMessageBox::Ok});
}

void Application::CreateForm(Form* form)
{
    // The first form stays the main one, even if its DoCreate throws.
    if (!mainForm_)
        mainForm_ = form;
    Guard([form] { form->DoCreate(); });
}

int Application::Run()
{
    if (!mainForm_)
        return 0;
    mainForm_->ShowCentred();
    const int rc = QApplication::exec();
    DestroyMainForm();
    return rc;
}

void Application::DestroyMainForm()
{
    if (!mainForm_)
        return;
    // Cleared before the handler runs: an error box there spins an event loop, and a signal
    // arriving then must not close a form being destroyed.
    Form* form = std::exchange(mainForm_, nullptr);
    Guard([form] { form->DoDestroy(); });
    delete form;
}

void Application::SetMessageSink(MessageSink sink)
{
    gSink = std::move(sink);
}

void Application::ShowMessage(const MessageBoxRequest& request)
{
    if (gSink) {
        gSink(request);
        return;
    }
    QMessageBox box(request.icon, request.caption, request.text, request.buttons);
    box.exec();
}

} // namespace lumetra

namespace lumetra {

BusyWindow::BusyWindow(QWidget* window) : window_(window)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
}

BusyWindow::~BusyWindow()
{
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    // Queued, so the close arrives after this filter is gone and is not held again.
    if (closeRequested_)
        QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        if (watched == window_) {
            closeRequested_ = true;
            event->ignore();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Compares top-level windows, so input to child widgets is dropped too.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_)
            return true;
        break;
    default: break;
    }
    return false;
}

} // namespace lumetra
