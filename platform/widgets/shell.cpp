/*
 * Runs the program named in gOpener as a child process with the address as its argument, and lets
 * the process's own signals report a failure through ReportNoBrowser and delete the process
 * object.
 */
#include "platform/widgets/shell.h"

#include "platform/widgets/application.h"

#include <QCoreApplication>
#include <QProcess>

namespace lumetra {

namespace {

QString gOpener = QStringLiteral("xdg-open");

void ReportNoBrowser(const QString& address)
{
    const Application* app = Application::Instance();
    Application::ShowMessage({app ? app->Title() : QString(),
                              QStringLiteral("无法启动网页浏览器打开这个网址：\n%1").arg(address),
                              QMessageBox::Warning, QMessageBox::Ok});
}

} // namespace

void SetOpenerProgram(const QString& program)
{
    gOpener = program;
}

void OpenAddress(const QString& address)
{
    // Owned by the application object, because the process has to outlive this call.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(gOpener);
    opener->setArguments({address});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // A program that never started emits no finished(), so this handler must report and delete; a
    // crash is left to finished(), or it would be reported twice.
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, address](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            ReportNoBrowser(address);
            opener->deleteLater();
        }
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, address](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            ReportNoBrowser(address);
        opener->deleteLater();
    });
    opener->start();
}

} // namespace lumetra
