// zort: the window for checking reporting-form workbooks.
#include "MainWindowServices.h"
#include "StartUp.h"
#include "un_Main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    zort::prepareApplication(application);

    zort::TfrmMain frmMain(zort::defaultServices());
    frmMain.show();
    return application.exec();
}
