// Times the elective load window's selector cascade on a university-sized database, each step
// from the user's choice until its list (or the load grid) is filled and the window has handled
// the resulting events: department, half-year, teacher, form of study, discipline, control form
// and stream, for many departments, each driven to a current-year stream that has an elective
// load record; then "Обновить" on that stream. Per step the median, 90th percentile and maximum
// are printed, and medians over 50 ms are flagged.
//
//   bench_electivewindow [--db <file>] [--departments N]
//
// Without --db the university is generated first (seed 1, scale 1). Nothing is written to the
// database. Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "benchfigures.h"
#include "universitygenerator.h"
#include "windowbench.h"

#include "base/dberror.h"
#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "data/session.h"
#include "elective/electiveloadwindow.h"
#include "widgets/dialogrunner.h"
#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <vector>

namespace {

// Medians above this many milliseconds are listed as slow and marked SLOW.
constexpr double kSlowMs = 50.0;

// In cascade order: the values index kStepNames and Driver::figures, and pick relies on the order
// when it credits "chained" to step - 1; StepCount is the size of both arrays.
enum Step
{
    Department,
    HalfYear,
    Teacher,
    FormOfStudy,
    Discipline,
    ControlForm,
    Stream,
    Refresh,
    StepCount
};

// Each parenthesis names what the window fills in answer to the step.
const char *const kStepNames[StepCount] = {
    "department (clearing)",      "half-year (schedule, teachers)",
    "teacher (forms of study)",   "form of study (disciplines)",
    "discipline (control forms)", "control form (streams, hours)",
    "stream (students, record)",  "\"Обновить\" (record query)",
};

// One current-year stream with a load record, and what each selector must hold to reach it.
struct Target
{
    // Filled from a ZELKkrdt row, in the order of the columns the query in main selects.
    int department = 0;
    int halfYear = 0;
    int teacher = 0;
    int formOfStudy = 0;
    int discipline = 0;
    // Tells apart list rows of the same discipline; see disciplineKey.
    int credits = 0;
    int controlForm = 0;
    // Taken from the row's subgroup column.
    int stream = 0;
};

// The samples of one step; each recorded pick adds one entry to ms, cpuMs and rows alike.
struct Figures
{
    // Wall time from the activation until the queued events are processed.
    std::vector<double> ms;
    std::vector<double> cpuMs;
    // Row count of the list the step filled, or 0 when that list is not open.
    std::vector<qint64> rows;
    // Samples in which the previous step's list had one row and the window chose it by itself.
    int chained = 0;
};

// Drives one ElectiveLoadWindow through its selectors as a user would and adds each step's times
// to figures. failure() holds the reason of the last driveTo that returned false.
class Driver
{
public:
    Driver(ElectiveDataModule &elective, ElectiveLoadWindow &window, MessageRecorder &messages)
        : mElective(elective), mWindow(window), mMessages(messages)
    {
    }

    // Indexed by Step.
    Figures figures[StepCount];

    bool driveTo(const Target &t, bool record)
    {
        mRecord = record;
        mFailure.clear();
        ElectiveLoadWindow &w = mWindow;
        ResultSet &records = mElective.electiveLoadRecords;
        // && stops at the first pick that fails, and evaluates left to right, so disciplineKey
        // reads the discipline list only after the form-of-study step has filled it.
        const bool reached = pick(Department, w.departmentBox, t.department, nullptr) &&
                             pick(HalfYear, w.halfYearBox, t.halfYear, &w.teachers) &&
                             pick(Teacher, w.teacherBox, t.teacher, &w.formsOfStudy) &&
                             pick(FormOfStudy, w.formOfStudyBox, t.formOfStudy, &w.disciplines) &&
                             pick(Discipline, w.disciplineBox, disciplineKey(t), &w.controlForms) &&
                             pick(ControlForm, w.controlFormBox, t.controlForm, &w.streams) &&
                             pick(Stream, w.streamBox, t.stream, &records);
        if (!reached)
            return false;
        // Every pick can succeed and the record list still be empty; that counts as a failure too.
        if (records.recordCount() < 1)
            return fail(QStringLiteral("the grid shows no record"));
        // Only recorded runs click the refresh button, so the warm-up cascade never does.
        if (mRecord)
            refresh();
        return true;
    }

    const QString &failure() const { return mFailure; }

private:
    // The list's key is its id column, not the discipline, so the row is found by discipline and
    // credits. A null result, for a closed list or no match, makes pick fail with "no value
    // offered".
    QVariant disciplineKey(const Target &t)
    {
        ResultSet &list = mWindow.disciplines;
        if (!list.isActive())
            return {};
        const int id = list.fieldIndex(QStringLiteral("id_discipline"));
        const int krdt = list.fieldIndex(QStringLiteral("Krdt"));
        const int key = list.fieldIndex(QStringLiteral("id"));
        for (qsizetype r = 0; r < list.recordCount(); ++r)
            if (list.value(r, id).toInt() == t.discipline &&
                list.value(r, krdt).toInt() == t.credits)
                return list.value(r, key);
        return {};
    }

    // Times a click on the refresh button until the events it left queued are processed; it adds
    // to the Refresh figures unconditionally, which is why driveTo calls it only when recording.
    void refresh()
    {
        const double cpu = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        mWindow.refreshButton->click();
        QCoreApplication::processEvents();
        figures[Refresh].ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        figures[Refresh].cpuMs.push_back(threadCpuMs() - cpu);
        figures[Refresh].rows.push_back(mElective.electiveLoadRecords.recordCount());
    }

    // Chooses key in selector as a user's activation would and times it until the queued events
    // are handled. filled is the list the window refills in answer, null for the department step,
    // and gives the recorded row count. Returns false with a reason when the key is null or not
    // offered or the window put up a message.
    bool pick(Step step, LookupBox *selector, const QVariant &key, ResultSet *filled)
    {
        if (key.isNull())
            return fail(
                QStringLiteral("%1: no value offered").arg(QString::fromUtf8(kStepNames[step])));
        // Compared as 64-bit integers, so keys held as int and as qlonglong still match; an
        // invalid key value means nothing is chosen yet.
        if (selector->keyValue().isValid() &&
            selector->keyValue().toLongLong() == key.toLongLong()) {
            // Chosen by the window inside the previous step; emptied (which its rule ignores or
            // answers by clearing below), it is chosen again so that every step is timed.
            if (mRecord && step > Department)
                ++figures[step - 1].chained;
            selector->clear();
        }
        // Looked up after any clearing; negative when the list does not hold the key.
        const int row = selector->listModel()->rowForKey(key);
        if (row < 0)
            return fail(
                QStringLiteral("%1 does not offer %2").arg(selector->caption(), key.toString()));
        // Closing the drop-down and flushing its events stays outside the timed span.
        selector->hidePopup();
        QCoreApplication::processEvents();

        // Processor time is read before the wall timer starts and after it stops, so both cover
        // the same work.
        const double cpu = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        // Emitting activated directly stands for a click on that row, without opening the popup.
        emit selector->comboBox()->activated(row);
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (mRecord) {
            figures[step].ms.push_back(ms);
            figures[step].cpuMs.push_back(threadCpuMs() - cpu);
            // An inactive or absent list records 0 rows.
            figures[step].rows.push_back(filled && filled->isActive() ? filled->recordCount() : 0);
        }
        // Checked in warm-up runs too; only the first message is reported, and all are cleared so
        // the next pick starts with none.
        if (!mMessages.messages().isEmpty()) {
            const QString text = mMessages.messages().constFirst().text;
            mMessages.clear();
            return fail(QStringLiteral("the window said: %1").arg(text));
        }
        return true;
    }

    // Always false, so callers can return fail(...) directly.
    bool fail(const QString &why)
    {
        mFailure = why;
        return false;
    }

    ElectiveDataModule &mElective;
    ElectiveLoadWindow &mWindow;
    MessageRecorder &mMessages;
    // Set by each driveTo; while it is false nothing is recorded, not even chained counts.
    bool mRecord = false;
    QString mFailure;
};

} // namespace

// Generates or takes the university, signs in, picks one target per department spread over the
// list, drives the window to each and prints the figures of every step; a database error ends the
// run with exit code 1.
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
    const QCommandLineOption departmentsOption(
        QStringLiteral("departments"), QStringLiteral("Departments to run the cascade for."),
        QStringLiteral("N"), QStringLiteral("30"));
    parser.addOptions({dbOption, departmentsOption});
    parser.process(app);

    // Declared before the try block, so the generated database outlives the data module that uses
    // it and goes when main returns.
    QTemporaryDir scratch;
    QString path = parser.value(dbOption);
    try {
        if (path.isEmpty()) {
            path = scratch.filePath(QStringLiteral("university.db"));
            out << "Generating the university into " << path << Qt::endl;
            UniversityGenerator({path, 1, 1.0}).generate();
        }

        DataModule dm;
        Session session;
        WindowBench::signInAsAdmin(dm, session, path);
        ElectiveDataModule elective(dm);
        const int year = session.currentYear;
        elective.classKinds.open();

        // One stream with a load record per department, the lowest of each.
        QElapsedTimer timer;
        timer.start();
        // Run directly, outside the window, so it is not part of any timed step.
        ResultSet found(dm.connection, QStringLiteral("bench"));
        // Ordered by department and then record id, so a department's first row is its lowest
        // record.
        found.setSql(QStringLiteral(
                         "SELECT id_kafedra, id_w_s, id_teacher, id_f_educ, id_discipline, kredit, "
                         "id_examination, subgroup FROM ZELKkrdt WHERE id_a_year = %1 "
                         "ORDER BY id_kafedra, id_zelkKrdt")
                         .arg(year));
        found.open();
        std::map<int, Target> byDepartment;
        for (qsizetype r = 0; r < found.recordCount(); ++r) {
            Target t;
            int *const fields[] = {&t.department, &t.halfYear, &t.teacher,     &t.formOfStudy,
                                   &t.discipline, &t.credits,  &t.controlForm, &t.stream};
            // Eight columns, assigned in the SELECT's order.
            for (int c = 0; c < 8; ++c)
                *fields[c] = found.value(r, c).toInt();
            // try_emplace keeps the first row per department and ignores the rest.
            byDepartment.try_emplace(t.department, t);
        }
        out << "Current year " << year << ": " << found.recordCount()
            << " elective load records in " << byDepartment.size() << " departments (found in "
            << timer.elapsed() << " ms)" << Qt::endl;
        found.close();

        std::vector<Target> targets;
        // std::map iterates in key order, so targets are sorted by department.
        for (const auto &entry : byDepartment)
            targets.push_back(entry.second);
        // At least one, also for 0 or a non-numeric value, for which toInt gives 0.
        const int wanted = std::max(1, parser.value(departmentsOption).toInt());
        std::vector<Target> chosen;
        // One more than asked, as the first target only warms up; capped by the departments found.
        const std::size_t take = std::min(targets.size(), std::size_t(wanted) + 1);
        for (std::size_t i = 0; i < take; ++i)
            chosen.push_back(targets[i * targets.size() / take]);

        MessageRecorder messages;
        ScriptedDialogs dialogs;
        timer.restart();
        // Deleted explicitly at the end, before dm.closeAll closes the data module's sets.
        auto *window = new ElectiveLoadWindow(dm, elective, session);
        window->resize(1400, 860);
        window->show();
        // Layout and first painting happen here, outside the figures; a window that is not exposed
        // is reported, and the run goes on.
        if (!QTest::qWaitForWindowExposed(window))
            out << "The window was not exposed." << Qt::endl;
        QCoreApplication::processEvents();
        out << "Window created and shown in " << timer.elapsed() << " ms" << Qt::endl << Qt::endl;

        Driver driver(elective, *window, messages);
        int reached = 0;
        // i == 0 is the warm-up: driven with record false and not counted in reached.
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            // The first cascade only warms up.
            if (!driver.driveTo(chosen[i], i > 0)) {
                // Picks that succeeded before the failure stay in the figures.
                out << "Department " << chosen[i].department << " skipped: " << driver.failure()
                    << Qt::endl;
                continue;
            }
            if (i > 0)
                ++reached;
        }

        out << "Cascades run to a stream with its record: " << reached << " departments" << Qt::endl
            << "Each step from the user's pick until the events it caused are handled (\"cpu\": "
               "the "
               "thread's processor time); \"chained\": samples in which the window had chosen the "
               "value "
               "itself in the step before."
            << Qt::endl
            << Qt::endl;
        // A negative width left-aligns the step name in 34 columns; the other headings are
        // right-aligned like the figures below them.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(QStringLiteral("step"), -34)
                   .arg(QStringLiteral("n"), 4)
                   .arg(QStringLiteral("median ms"), 10)
                   .arg(QStringLiteral("p90 ms"), 8)
                   .arg(QStringLiteral("max ms"), 8)
                   .arg(QStringLiteral("cpu med"), 8)
                   .arg(QStringLiteral("rows avg"), 9)
                   .arg(QStringLiteral("chained"), 8)
            << Qt::endl;
        QStringList slow;
        for (int s = 0; s < StepCount; ++s) {
            const Figures &f = driver.figures[s];
            // A step with no samples prints only its name and n 0; max_element on an empty vector
            // returns its end, which must not be read.
            if (f.ms.empty()) {
                out << QStringLiteral("%1 %2").arg(QString::fromUtf8(kStepNames[s]), -34).arg(0, 4)
                    << Qt::endl;
                continue;
            }
            double rowsSum = 0;
            for (qint64 r : f.rows)
                rowsSum += double(r);
            // Nearest rank: of 10 samples, the 5th smallest.
            const double median = percentile(f.ms, 0.5);
            const bool over = median > kSlowMs;
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8%9")
                       .arg(QString::fromUtf8(kStepNames[s]), -34)
                       .arg(f.ms.size(), 4)
                       .arg(median, 10, 'f', 2)
                       .arg(percentile(f.ms, 0.9), 8, 'f', 2)
                       .arg(*std::max_element(f.ms.begin(), f.ms.end()), 8, 'f', 2)
                       .arg(percentile(f.cpuMs, 0.5), 8, 'f', 2)
                       .arg(rowsSum / double(f.rows.size()), 9, 'f', 1)
                       .arg(f.chained, 8)
                       .arg(over ? QStringLiteral("  SLOW") : QString())
                << Qt::endl;
            if (over)
                slow.append(QString::fromUtf8(kStepNames[s]));
        }
        out << Qt::endl
            << (slow.isEmpty() ? QStringLiteral("No step's median over %1 ms.").arg(kSlowMs)
                               : QStringLiteral("Median over %1 ms: %2")
                                     .arg(kSlowMs)
                                     .arg(slow.join(QLatin1String("; "))))
            << Qt::endl;

        // Before closeAll, as the window works on the data module's sets.
        delete window;
        dm.closeAll();
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << "\n" << error.statement() << Qt::endl;
        return 1;
    }
    return 0;
}
