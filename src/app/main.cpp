#include "app/mainwindow.h"
#include "data/datamodule.h"
#include "data/electivedatamodule.h"

#include <QApplication>
#include <QScreen>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELK"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZELK"));

    // Qt's own texts (buttons of message boxes, edit menus) in Russian, like every caption.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    TDM dm;
    DM = &dm;
    TForm4 form4(dm);
    Form4 = &form4;
    if (!form4.isSignedIn())
        return 0;
    TDM2 dm2(dm);
    DM2 = &dm2;
    form4.setElectiveData(&dm2);
    dm.setSession(&form4);
    // Without a window manager (a bare X server) maximising does nothing: start at the screen's size.
    form4.setGeometry(form4.screen()->availableGeometry());
    form4.showMaximized();
    return QApplication::exec();
}
