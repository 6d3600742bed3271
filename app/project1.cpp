#include "project1.h"

#include "application.h"
#include "style.h"
#include "unit1.h"

#include <QApplication>
#include <QIcon>

namespace lumetra {

TForm1* StartProject1(Application& app)
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lumetra/ICON/MAINICON")));
    app.SetMainFormOnTaskBar(true);
    app.SetTitle(QStringLiteral("Lumetra"));
    ApplyStyle(QStringLiteral("Silver"));
    Form1 = new TForm1();
    app.CreateForm(Form1);
    return Form1;
}

int RunProject1(int& argc, char** argv)
{
    int rc = 0;
    {
        Application app(argc, argv);
        StartProject1(app);
        rc = app.Run();
        Form1 = nullptr;
    }
    FinalizeUnit1();
    return rc;
}

} // namespace lumetra
