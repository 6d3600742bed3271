#include "project1.h"

#include "application.h"
#include "style.h"
#include "unit1.h"

#include <QApplication>
#include <QIcon>

namespace lumetra {

TForm1* StartProject1(Application& app)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/lumetra/ICON/MAINICON_128"), QSize(128, 128));
    icon.addFile(QStringLiteral(":/lumetra/ICON/MAINICON"), QSize(256, 256));
    QApplication::setWindowIcon(icon);
    app.SetMainFormOnTaskBar(true);
    app.SetTitle(QStringLiteral("Lumetra"));
    ApplyStyle(QStringLiteral("Silver"));
    Form1 = new TForm1();
    app.CreateForm(Form1);
    return Form1;
}

int RunProject1(const char* programName)
{
    int rc = 0;
    {
        Application app(programName);
        StartProject1(app);
        rc = app.Run();
        Form1 = nullptr;
    }
    FinalizeUnit1();
    return rc;
}

} // namespace lumetra
