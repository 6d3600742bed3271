#include "application.h"

#include "exception.h"
#include "form.h"

#include <QApplication>
#include <QFont>

namespace lumetra {

namespace {
Application* gInstance = nullptr;
MessageSink gSink;
} // namespace

QString ExceptionDisplayText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

Application::Application(int& argc, char** argv)
{
    if (!QApplication::instance())
        qapp_ = std::make_unique<QApplication>(argc, argv);
    gInstance = this;
}

Application::~Application()
{
    DestroyMainForm();
    gInstance = nullptr;
}

Application* Application::Instance() { return gInstance; }

void Application::Guard(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        ShowException(e.Message());
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    }
}

void Application::ShowException(const QString& message)
{
    ShowMessage({title_, ExceptionDisplayText(message), QMessageBox::Critical, QMessageBox::Ok});
}

void Application::CreateForm(Form* form)
{
    if (!mainForm_)
        mainForm_ = form;
    Guard([form] { form->DoCreate(); });
}

int Application::Run()
{
    if (!mainForm_)
        return 0;
    mainForm_->Show();
    const int rc = QApplication::exec();
    DestroyMainForm();
    return rc;
}

void Application::DestroyMainForm()
{
    if (!mainForm_)
        return;
    Form* form = std::exchange(mainForm_, nullptr);
    Guard([form] { form->DoDestroy(); });
    delete form;
}

void Application::SetMessageSink(MessageSink sink) { gSink = std::move(sink); }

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
