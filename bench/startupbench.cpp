// Start-up figures: how long until the sign-in dialog shows, and how long from pressing "Вход"
// on the demo database until the main window shows, beside a bare Qt program that shows a
// comparable dialog. Run without arguments: it builds the demo database once, then starts
// itself repeatedly in each mode and prints the medians.

#include "app/credentialsfile.h"
#include "app/mainwindow.h"
#include "app/signindialog.h"
#include "builder/demodatabase.h"
#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Started first thing in main(), so the "shown" figures of bare and signin run from entry to
// main(), with QApplication construction inside the span.
QElapsedTimer sinceMain;

// Gives the CPU time of the whole process, all threads, in milliseconds. For example, tv_sec 1 and
// tv_nsec 250000000 give 1250.0.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What a child tells the parent: the wall time of its measured span and the processor time the
// process spent in it.
void report(const char *what, qint64 ns, double cpuMs)
{
    // drive() expects the line "shown <wall ms> <cpu ms>". It checks the "shown " prefix and
    // splits the rest at spaces. Flushing puts the line in the pipe at once rather than leaving it
    // in the stdio buffer.
    std::printf("%s %.3f %.3f\n", what, double(ns) / 1e6, cpuMs);
    std::fflush(stdout);
}

// The baseline: a comparable dialog built by hand, with no translator, data module or sign-in
// logic. Its gap to signin is what the program's own start-up adds.
int bare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Логин:")), new QLineEdit);
    form->addRow(new QLabel(QStringLiteral("Пароль:")), new QLineEdit);
    layout->addWidget(new QLabel(QStringLiteral("Нагрузка КАФЕДРЫ")));
    layout->addLayout(form);
    layout->addWidget(new QPushButton(QStringLiteral("Вход")));
    layout->addWidget(new QPushButton(QStringLiteral("Отмена")));
    dialog.show();
    // A false result means the dialog was not exposed in time. The exit code 1 makes drive()
    // report this mode as failed.
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    report("shown", sinceMain.nsecsElapsed(), processCpuMs());
    return 0;
}

void installTranslator(QTranslator &translator)
{
    // Looks for qtbase's Russian translation in Qt's translations directory. If none loads,
    // nothing is installed and the dialog runs untranslated without error.
    if (translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
}

SignInEnvironment environment(const QString &programDir)
{
    // Keeps everything of the current sign-in environment except programDir, which becomes the
    // directory the parent passed as argv[2].
    SignInEnvironment env = SignInEnvironment::current();
    env.programDir = programDir;
    return env;
}

// What the program does up to the sign-in dialog on the screen.
int signIn(int argc, char **argv, const QString &programDir)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELK"));
    QTranslator translator;
    installTranslator(translator);
    DataModule dm;
    Session session;
    SignInDialog dialog(dm.connection, dm.scratch, session, environment(programDir));
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    report("shown", sinceMain.nsecsElapsed(), processCpuMs());
    return 0;
}

// From pressing "Вход" with a demo user to the main window on the screen with its session
// context loaded.
int mainWindow(int argc, char **argv, const QString &programDir)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELK"));
    QTranslator translator;
    installTranslator(translator);
    MessageRecorder messages;
    QElapsedTimer pressed;
    double cpuAtPress = 0;
    // pressed and cpuAtPress are captured by reference. The measured span therefore starts inside
    // this callback, just before signIn(), and leaves out the time taken to show the dialog.
    MainWindow window([&](MainWindow &w) {
        SignInDialog dialog(w.dataModule().connection, w.dataModule().scratch, w.session(),
                            environment(programDir), &w);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return false;
        dialog.loginEdit->setText(QStringLiteral("admin"));
        dialog.passwordEdit->setText(QStringLiteral("Admin2026"));
        pressed.start();
        cpuAtPress = processCpuMs();
        dialog.signIn();
        return dialog.result() == QDialog::Accepted;
    });
    // The recorded messages go to stderr, which drive() copies into its "failed" line.
    if (!window.isSignedIn()) {
        for (const RecordedMessage &m : messages.messages())
            std::fprintf(stderr, "%s\n", qPrintable(m.text));
        return 1;
    }
    window.showMaximized();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    report("shown", pressed.nsecsElapsed(), processCpuMs() - cpuAtPress);
    // Any recorded message fails the run, even when the main window was shown.
    return messages.messages().isEmpty() ? 0 : 1;
}

// Takes the middle element after sorting, the upper one of the two for an even count. For 15 runs
// that is index 7. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int drive(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The database is built once, in a temporary directory removed when drive() returns. Each
    // child finds it through ZELK_EMBEDDED_DB, and the credentials file sits beside it under the
    // directory passed as argv[2].
    buildDemoDatabase(dir.filePath(QStringLiteral("Data/OLM.db")));
    const DemoTechnicalLogin demo = demoTechnicalLogin();
    writeCredentialsFile(dir.filePath(QStringLiteral("Data/OLM")),
                         {demo.login, demo.password, demo.database, demo.server});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform the caller already set is kept; otherwise the children run offscreen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
    env.insert(QStringLiteral("ZELK_EMBEDDED_DB"), dir.filePath(QStringLiteral("Data/OLM.db")));
    const int runs = 15;
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("load average %.2f\n", load[0]);
    std::printf("%-12s %14s %14s %16s\n", "mode", "in-process ms", "CPU ms", "process wall ms");
    for (const char *mode : {"bare", "signin", "mainwindow"}) {
        std::vector<double> inside;
        std::vector<double> cpu;
        std::vector<double> wall;
        for (int i = 0; i < runs; ++i) {
            QProcess child;
            child.setProcessEnvironment(env);
            QElapsedTimer timer;
            timer.start();
            // The child is this same executable. main() sends it to the mode's function by
            // argv[1].
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(mode), dir.path()});
            // A child still running after 30 s has no "shown " line or a nonzero exit code, so the
            // run is reported as failed.
            child.waitForFinished(30000);
            const qint64 elapsed = timer.nsecsElapsed();
            const QByteArray out = child.readAllStandardOutput();
            if (child.exitCode() != 0 || !out.startsWith("shown ")) {
                std::fprintf(stderr, "%s failed: %s\n", mode,
                             child.readAllStandardError().constData());
                return 1;
            }
            // mid(6) drops "shown ". For example, "shown 412.300 380.100\n" gives 412.3 and 380.1,
            // and a missing figure reads as 0.
            const QList<QByteArray> figures = out.mid(6).trimmed().split(' ');
            inside.push_back(figures.value(0).toDouble());
            cpu.push_back(figures.value(1).toDouble());
            // Measured in the parent, so process start and exit are included, unlike the
            // in-process figure.
            wall.push_back(double(elapsed) / 1e6);
        }
        std::printf("%-12s %14.1f %14.1f %16.1f\n", mode, median(inside), median(cpu),
                    median(wall));
    }
    std::printf("in-process: bare and signin from main() to the dialog exposed; mainwindow from "
                "pressing Вход to the main window exposed; CPU: the process's processor time over "
                "the same span. Medians of %d runs.\n",
                runs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    sinceMain.start();
    // With no mode, or one not listed below, the program acts as the parent and drives the
    // children.
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == "bare")
        return bare(argc, argv);
    if (mode == "signin")
        return signIn(argc, argv, dir);
    if (mode == "mainwindow")
        return mainWindow(argc, argv, dir);
    return drive(argc, argv);
}
