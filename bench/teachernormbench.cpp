// Times the window of each teacher's load against the norm ("Нагрузка преподавателей") on a
// university-sized database: from the user's pick of a department until the table and the
// chart are filled and the events the pick caused are handled, for many departments of the
// current year. Prints the median, the 90th percentile and the maximum, the thread's processor
// time, and the teachers shown; a median over 50 ms is flagged. Also the window's first opening
// (creation to the first figures).
//
//   bench_teachernorm [--db <file>] [--scale S] [--departments N]
//
// Without --db the university is generated first (seed 1, the given scale, 1 by default).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "benchfigures.h"
#include "universitygenerator.h"
#include "windowbench.h"

#include "base/dberror.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "staff/teachernormwindow.h"
#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <vector>

namespace {

constexpr double kSlowMs = 50.0;

} // namespace

int main(int argc, char **argv)
{
    WindowBench::runOffscreenQuietly();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"),
                                      QStringLiteral("University database (made when not given)."),
                                      QStringLiteral("file"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
                                         QStringLiteral("Scale of the generated university."),
                                         QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption departmentsOption(QStringLiteral("departments"),
                                               QStringLiteral("Departments to pick."),
                                               QStringLiteral("N"), QStringLiteral("40"));
    parser.addOptions({dbOption, scaleOption, departmentsOption});
    parser.process(app);

    QTemporaryDir scratch;
    QString path = parser.value(dbOption);
    try {
        if (path.isEmpty()) {
            path = scratch.filePath(QStringLiteral("university.db"));
            const double scale = parser.value(scaleOption).toDouble();
            out << "Generating the university (scale " << scale << ") into " << path << Qt::endl;
            QElapsedTimer generation;
            generation.start();
            UniversityGenerator({path, 1, scale}).generate();
            out << "Generated in " << generation.elapsed() << " ms" << Qt::endl;
        }

        // As after sign-in as admin and the main window's first show.
        DataModule dm;
        Session session;
        WindowBench::signInAsAdmin(dm, session, path);

        MessageRecorder messages;
        QElapsedTimer timer;
        timer.start();
        auto *window = new TeacherNormWindow(dm, session);
        window->resize(1400, 860);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            out << "The window was not exposed." << Qt::endl;
        QCoreApplication::processEvents();
        out << "Window created and shown in " << timer.elapsed() << " ms" << Qt::endl;

        const int departments = int(dm.departments.recordCount());
        const int wanted = std::max(1, parser.value(departmentsOption).toInt());
        const int take = std::min(departments, wanted + 1);
        std::vector<double> ms, cpuMs, eventsMs, teachers;
        for (int i = 0; i < take; ++i) {
            const QVariant key =
                dm.departments.value(qsizetype(i) * departments / take,
                                     dm.departments.fieldIndex(QStringLiteral("id_kafedra")));
            const int row = window->departmentBox->listModel()->rowForKey(key);
            if (row < 0)
                continue;
            const double cpu = threadCpuMs();
            QElapsedTimer step;
            step.start();
            emit window->departmentBox->activated(row);
            const qint64 handled = step.nsecsElapsed();
            QCoreApplication::processEvents();
            const qint64 total = step.nsecsElapsed();
            if (i == 0)
                continue; // warms up
            ms.push_back(double(total) / 1e6);
            eventsMs.push_back(double(total - handled) / 1e6);
            cpuMs.push_back(threadCpuMs() - cpu);
            teachers.push_back(double(window->model->rowCount()));
        }
        if (!messages.messages().isEmpty())
            out << "The window said: " << messages.messages().constFirst().text << Qt::endl;

        double teachersSum = 0;
        for (double t : teachers)
            teachersSum += t;
        const double median = percentile(ms, 0.5);
        out << Qt::endl
            << "A department picked until its figures, table and chart, are shown (n " << ms.size()
            << "):" << Qt::endl
            << QStringLiteral("  median %1 ms, p90 %2 ms, max %3 ms, events median %4 ms, cpu "
                              "median %5 ms, teachers avg %6%7")
                   .arg(median, 0, 'f', 2)
                   .arg(percentile(ms, 0.9), 0, 'f', 2)
                   .arg(ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), 0, 'f', 2)
                   .arg(percentile(eventsMs, 0.5), 0, 'f', 2)
                   .arg(percentile(cpuMs, 0.5), 0, 'f', 2)
                   .arg(teachers.empty() ? 0.0 : teachersSum / double(teachers.size()), 0, 'f', 1)
                   .arg(median > kSlowMs ? QStringLiteral("  SLOW") : QString())
            << Qt::endl;

        delete window;
        dm.closeAll();
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << "\n" << error.statement() << Qt::endl;
        return 1;
    }
    return 0;
}
