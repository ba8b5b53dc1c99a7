#pragma once

// What the window benchmarks share: a quiet offscreen platform, and the data module and session
// as after the administrator's sign-in and the main window's first show.

#include "data/datamodule.h"
#include "data/session.h"

#include <QString>
#include <QtGlobal>

namespace WindowBench {

inline constexpr int kAdminLogin = 1;

inline QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// The offscreen platform warns at every drop-down that it cannot raise it or grab the keyboard.
inline void quietOffscreen(QtMsgType type, const QMessageLogContext &context,
                           const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler())
        previousHandler()(type, context, message);
}

// Before the application is made: offscreen unless QT_QPA_PLATFORM says otherwise, without the
// platform's warnings.
inline void runOffscreenQuietly()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler() = qInstallMessageHandler(quietOffscreen);
}

// Connects to the database file as the administrator, with the session of the current year and
// the administrator's departments and the shared lists open.
inline void signInAsAdmin(DataModule &dm, Session &session, const QString &path)
{
    dm.connection.open({QStringLiteral("embedded:") + path, QStringLiteral("OLM"),
                        QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")});
    dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
    session.userId = kAdminLogin;
    session.login = QStringLiteral("admin");
    session.currentYear =
        dm.connection.scalar(QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"))
            .toInt();
    dm.departments.setSql(
        QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                       "WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                       "User_Kafedra.id_login =%1 ORDER BY Kafedra.f1")
            .arg(kAdminLogin));
    dm.departments.open();
    for (ResultSet *list : {&dm.years, &dm.halfYears, &dm.planFactStates, &dm.hourTypes})
        list->open();
}

} // namespace WindowBench
