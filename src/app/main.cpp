#include "app/mainwindow.h"
#include "app/userdemo.h"
#include "base/error.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELK"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZELK"));

    // Dates and numbers read as a Russian reader reads them, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Qt's own texts (buttons of message boxes, edit menus) in Russian, like every caption.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    // The icon and menu entry an installed program brings (packaging/).
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("zelk"), QIcon(QStringLiteral(":/zelk.svg"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelk"));

    // zelk --demo: the demo university, made once in the user's data folder, and signed in to.
    if (QApplication::arguments().contains(QStringLiteral("--demo"))) {
        try {
            UserDemo::make(UserDemo::folder());
            UserDemo::use(UserDemo::folder());
        } catch (const Error &e) {
            MessageService::instance().error(nullptr, e.message());
            return 1;
        }
    }

    MainWindow mainWindow;
    if (!mainWindow.isSignedIn())
        return 0;
    // Without a window manager (a bare X server) maximising does nothing: start at the screen's
    // size.
    mainWindow.setGeometry(mainWindow.screen()->availableGeometry());
    mainWindow.showMaximized();
    // A bare X server activates no window by itself; the keyboard needs an active one.
    mainWindow.activateWindow();
    return QApplication::exec();
}
