// zort: the window for checking reporting-form workbooks.
#include "DefaultServices.h"
#include "MainWindow.h"
#include "StartUp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    zort::prepareApplication(application);

    zort::MainWindow frmMain(zort::defaultServices());
    frmMain.show();
    return application.exec();
}
