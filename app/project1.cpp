#include "app/project1.h"

#include "app/unit1.h"
#include "platform/widgets/application.h"
#include "platform/widgets/style.h"

#include <QApplication>
#include <QIcon>

namespace lumetra {

TForm1* StartProject1(Application& app)
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/lumetra/ICON/MAINICON_%1").arg(size), QSize(size, size));
    icon.addFile(QStringLiteral(":/lumetra/ICON/MAINICON"), QSize(256, 256));
    QApplication::setWindowIcon(icon);
    // Every window has its own taskbar entry on this desktop: the step that
    // gives the main window one has nothing to do.
    app.SetTitle(QStringLiteral("Lumetra"));
    ApplyStyle(QStringLiteral("Silver"));
    // A window that cannot be built (a faulty description; the message names
    // the control and the field) is shown in an error box, and the program
    // ends with status 1 before it has written any file.
    if (!app.Guard([] { Form1 = new TForm1(); }))
        return nullptr;
    app.CreateForm(Form1);
    return Form1;
}

int RunProject1(const char* programName)
{
    int rc = 0;
    {
        Application app(programName);
        if (!StartProject1(app))
            return 1;
        rc = app.Run();
        Form1 = nullptr;
    }
    FinalizeUnit1();
    // Ended by a signal: by the same signal, now that all is cleaned up.
    Application::EndByCaughtSignal();
    return rc;
}

} // namespace lumetra
