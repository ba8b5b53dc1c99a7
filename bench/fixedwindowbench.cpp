// Times the fixed-discipline load window's selector cascade on a university-sized database, each
// step from the user's choice until its list (or the load grid) is filled and the window has
// handled the resulting events: department, half-year, semester, faculty, discipline, control
// form and group, for many departments, each driven to the group of its current-year curriculum
// row with the most load records. Groups holding about thirty load records are then opened and
// refreshed ("Обновить") on their own, and a value is typed into a cell of their grids: the
// edit as a whole (the footer's totals and the live "Распределено"/"Осталось" rows under the
// plan hours follow it), and those rows' recount alone. Per step the median, 90th percentile and
// maximum are printed, and medians over 50 ms are flagged. Last, the window's load grid is
// filled with every load record of the year, the largest grid the university has, and exported
// to an Excel book and to CSV: rows a second and the memory the export took beyond what the
// grid holds.
//
//   bench_fixedwindow [--db <file>] [--departments N] [--export-only]
//
// Without --db the university is generated first (seed 1, scale 1); a given database is copied
// first, as the bench may add load records: when no curriculum row of a group has about thirty
// (the generator gives three or four), some get copies of their shares for other teachers.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "benchfigures.h"
#include "universitygenerator.h"
#include "windowbench.h"

#include "base/dberror.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "fixed/fixedloadwindow.h"
#include "widgets/dialogrunner.h"
#include "widgets/gridexport.h"
#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"
#include "widgets/messageservice.h"
#include "widgets/resultsetmodel.h"
#include "work/hoursbalance.h"
#include "work/loadgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

constexpr double kSlowMs = 50.0;
constexpr int kRefreshesPerGroup = 3;
constexpr int kEditsPerGroup = 5;

enum Step
{
    Department,
    HalfYear,
    Semester,
    Faculty,
    Discipline,
    ControlForm,
    Group,
    GroupOfThirty,
    RefreshOfThirty,
    EditOfThirty,
    LiveRowsOfThirty,
    StepCount
};

const char *const kStepNames[StepCount] = {
    "department (teachers)",         "half-year (schedule, semesters)",
    "semester (faculties)",          "faculty (disciplines)",
    "discipline (control forms)",    "control form (groups)",
    "group (hours, load records)",   "group of ~30 records",
    "\"Обновить\" on ~30 records",   "typing into a cell of ~30 records",
    "live rows' recount alone, ~30",
};

// One curriculum row of one group in the current year, with what each selector must hold to
// reach it and how many load records it has.
struct Target
{
    int department = 0;
    int halfYear = 0;
    int semester = 0;
    int faculty = 0;
    int discipline = 0;
    int credits = 0;
    int controlForm = 0;
    int group = 0;
    int educSh = 0;
    int records = 0;
};

struct Figures
{
    std::vector<double> ms;
    // The part spent in the pending events (layout and painting) after the handler returned.
    std::vector<double> eventsMs;
    // The thread's processor time: on a shared machine the wall time also holds the time the
    // thread waited for a processor.
    std::vector<double> cpuMs;
    std::vector<qint64> rows;
    // Samples in which the filled list had a single row, so the window chose it by itself and
    // ran the next step inside this one.
    int chained = 0;
};

QList<QVariantList> rows(DataModule &dm, const QString &sql)
{
    ResultSet set(dm.connection, QStringLiteral("bench"));
    set.setSql(sql);
    set.open();
    QList<QVariantList> result;
    for (qsizetype r = 0; r < set.recordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < set.fieldCount(); ++c)
            row.append(set.value(r, c));
        result.append(row);
    }
    return result;
}

class Driver
{
public:
    Driver(DataModule &dm, FixedLoadWindow &window, MessageRecorder &messages)
        : mDM(dm), mWindow(window), mMessages(messages)
    {
    }

    Figures figures[StepCount];

    // Runs the cascade to the target; the steps' times go to the figures when `record` is set
    // (only the group step when `groupOnly`). False, with the reason in failure(), when a list
    // did not offer the target's value, the window showed a message or the grid did not show the
    // target's records.
    bool driveTo(const Target &t, bool record, bool groupOnly = false)
    {
        mRecord = record;
        mGroupOnly = groupOnly;
        mFailure.clear();
        const bool reached =
            pick(Department, mWindow.departmentBox, t.department, mDM.teachers) &&
            pick(HalfYear, mWindow.halfYearBox, t.halfYear, mDM.semesters) &&
            pick(Semester, mWindow.semesterBox, t.semester, mDM.faculties) &&
            pick(Faculty, mWindow.facultyBox, t.faculty, mDM.disciplines) &&
            pick(Discipline, mWindow.disciplineBox, disciplineRow(t), mDM.controlForms) &&
            pick(ControlForm, mWindow.controlFormBox, t.controlForm, mDM.groups) &&
            pick(groupOnly ? GroupOfThirty : Group, mWindow.groupBox, t.group, mDM.loadRecords,
                 true);
        if (!reached)
            return false;
        const int educSh = mDM.groups.field(QStringLiteral("id_educ_sh")).asInteger();
        if (educSh != t.educSh)
            return fail(QStringLiteral("the group list chose curriculum row %1, not %2")
                            .arg(educSh)
                            .arg(t.educSh));
        if (mDM.loadRecords.recordCount() != t.records)
            return fail(QStringLiteral("the grid shows %1 records, not %2")
                            .arg(mDM.loadRecords.recordCount())
                            .arg(t.records));
        return true;
    }

    void refresh()
    {
        const double cpu = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        mWindow.refreshButton->click();
        const qint64 handled = timer.nsecsElapsed();
        QCoreApplication::processEvents();
        const qint64 total = timer.nsecsElapsed();
        figures[RefreshOfThirty].ms.push_back(double(total) / 1e6);
        figures[RefreshOfThirty].eventsMs.push_back(double(total - handled) / 1e6);
        figures[RefreshOfThirty].cpuMs.push_back(threadCpuMs() - cpu);
        figures[RefreshOfThirty].rows.push_back(mDM.loadRecords.recordCount());
        checkMessages();
    }

    // Types a lecture hour into the first record, as the grid's editor hands the value over,
    // and recounts the live rows on their own; the edit is cancelled afterwards by the caller.
    void edit(int k)
    {
        ResultSet &records = mDM.loadRecords;
        records.first();
        ResultSetModel *model = mWindow.loadGrid->model();
        const QModelIndex cell =
            model->index(0, mWindow.loadGrid->columnOf(QStringLiteral("n_lk")));
        double cpu = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        model->setData(cell, 10 + k);
        const qint64 handled = timer.nsecsElapsed();
        QCoreApplication::processEvents();
        const qint64 total = timer.nsecsElapsed();
        figures[EditOfThirty].ms.push_back(double(total) / 1e6);
        figures[EditOfThirty].eventsMs.push_back(double(total - handled) / 1e6);
        figures[EditOfThirty].cpuMs.push_back(threadCpuMs() - cpu);
        figures[EditOfThirty].rows.push_back(records.recordCount());

        cpu = threadCpuMs();
        timer.restart();
        mWindow.hoursBalance->recompute();
        figures[LiveRowsOfThirty].ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        figures[LiveRowsOfThirty].eventsMs.push_back(0);
        figures[LiveRowsOfThirty].cpuMs.push_back(threadCpuMs() - cpu);
        figures[LiveRowsOfThirty].rows.push_back(records.recordCount());
        checkMessages();
    }

    const QString &failure() const { return mFailure; }

private:
    // The discipline list is keyed by its first curriculum row, so the key is found by the
    // discipline and its credits once the list is filled.
    QVariant disciplineRow(const Target &t)
    {
        ResultSet &list = mDM.disciplines;
        const int id = list.fieldIndex(QStringLiteral("id_discipline"));
        const int krdt = list.fieldIndex(QStringLiteral("Krdt"));
        const int row = list.fieldIndex(QStringLiteral("row"));
        if (!list.isActive() || id < 0 || krdt < 0 || row < 0)
            return {};
        for (qsizetype r = 0; r < list.recordCount(); ++r)
            if (list.value(r, id).toInt() == t.discipline &&
                list.value(r, krdt).toInt() == t.credits)
                return list.value(r, row);
        return {};
    }

    bool pick(Step step, LookupBox *selector, const QVariant &key, ResultSet &filled,
              bool last = false)
    {
        if (key.isNull())
            return fail(
                QStringLiteral("%1: no value offered").arg(QString::fromUtf8(kStepNames[step])));
        // A list of one row was chosen by the window itself inside the previous step.
        if (selector->keyValue().isValid() &&
            selector->keyValue().toLongLong() == key.toLongLong()) {
            if (mRecord && !mGroupOnly && step > Department)
                ++figures[step - 1].chained;
            // Every discipline of the generated data has one control form, so this step would
            // never be timed; emptied first (a no-op for the window), it is chosen again.
            if (step != ControlForm || !mRecord || mGroupOnly)
                return true;
            selector->clear();
        }
        const int row = selector->listModel()->rowForKey(key);
        if (row < 0)
            return fail(
                QStringLiteral("%1 does not offer %2").arg(selector->caption(), key.toString()));
        // The user's click closes the drop-down the previous step opened; that is not timed.
        selector->hidePopup();
        QCoreApplication::processEvents();

        const double cpu = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        emit selector->comboBox()->activated(row);
        const qint64 handled = timer.nsecsElapsed();
        QCoreApplication::processEvents();
        const qint64 total = timer.nsecsElapsed();
        const double cpuUsed = threadCpuMs() - cpu;

        if (mRecord && (!mGroupOnly || last)) {
            figures[step].cpuMs.push_back(cpuUsed);
            figures[step].ms.push_back(double(total) / 1e6);
            figures[step].eventsMs.push_back(double(total - handled) / 1e6);
            figures[step].rows.push_back(filled.isActive() ? filled.recordCount() : 0);
        }
        return checkMessages();
    }

    bool checkMessages()
    {
        if (mMessages.messages().isEmpty())
            return true;
        const RecordedMessage message = mMessages.messages().constFirst();
        mMessages.clear();
        return fail(QStringLiteral("the window said: %1").arg(message.text));
    }

    bool fail(const QString &why)
    {
        mFailure = why;
        return false;
    }

    DataModule &mDM;
    FixedLoadWindow &mWindow;
    MessageRecorder &mMessages;
    bool mRecord = false;
    bool mGroupOnly = false;
    QString mFailure;
};

Target targetOf(const QVariantList &r)
{
    Target t;
    int *const fields[] = {&t.department, &t.halfYear,    &t.semester, &t.faculty, &t.discipline,
                           &t.credits,    &t.controlForm, &t.group,    &t.educSh,  &t.records};
    for (int i = 0; i < 10; ++i)
        *fields[i] = r.value(i).toInt();
    return t;
}

// Copies the target's load records to other teachers of its department until it holds `count`;
// returns how many it holds then.
int addShares(DataModule &dm, const Target &t, int count)
{
    const QList<QVariantList> existing =
        rows(dm, QStringLiteral("SELECT id_zelk FROM ZELK WHERE id_educ_sh = %1 AND id_group = %2")
                     .arg(t.educSh)
                     .arg(t.group));
    const QList<QVariantList> teachers = rows(
        dm, QStringLiteral("SELECT id_teacher FROM dbo.GetTFIO_with_pps(4, %1)").arg(t.department));
    if (existing.isEmpty() || teachers.isEmpty())
        return int(existing.size());
    static const QString kCopied = QStringLiteral(
        "n_lk, n_lb, n_pr, n_sem, manual_kp, gr_kons, ind_zan, ind_kons, prov_reyt, "
        "recenth_reyt, recenth_kr, rukov_uch_pr, rukov_pr_pr, rukov_pd_pr, "
        "rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak, irs, prochie, recenth, "
        "rucov, indivKonsult, groupKonsult, srsPriemKontrol, interactive, online, "
        "offline, rec_ruk_kontrrab, isKPV, id_type_chasov, plan_fakt, id_ebe_var, "
        "beg_nedel, end_nedel, Vedomost, OLM_user, OLM_update");
    dm.connection.begin();
    int held = int(existing.size());
    for (int k = 0; held < count; ++k, ++held) {
        dm.connection.execute(
            QStringLiteral(
                "INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, %1) SELECT id_educ_sh, %2, "
                "id_group, %1 FROM ZELK WHERE id_zelk = %3")
                .arg(kCopied, teachers[k % teachers.size()].value(0).toString(),
                     existing[k % existing.size()].value(0).toString()));
    }
    dm.connection.commit();
    return held;
}

} // namespace

// The process's resident memory now, in KiB (Linux).
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Every load record of the year in the window's load grid, exported in both formats.
void measureExport(DataModule &dm, FixedLoadWindow &window, int year, const QString &folder,
                   QTextStream &out)
{
    QElapsedTimer timer;
    timer.start();
    dm.loadRecords.close();
    dm.loadRecords.setSql(QStringLiteral("SELECT z.* FROM ZELK z INNER JOIN educ_sh e ON "
                                         "e.id_educ_sh = z.id_educ_sh WHERE e.id_a_year = %1")
                              .arg(year));
    dm.loadRecords.open();
    QCoreApplication::processEvents();
    const DataGrid &grid = *window.loadGrid;
    const int rows = grid.model()->rowCount();
    out << "The largest grid: " << rows << " load records of the year in "
        << GridExport::shownColumns(grid).size() << " columns, opened in " << timer.elapsed()
        << " ms" << Qt::endl;
    out << QStringLiteral("%1 %2 %3 %4 %5 %6")
               .arg(QStringLiteral("export"), -8)
               .arg(QStringLiteral("wall ms"), 9)
               .arg(QStringLiteral("cpu ms"), 9)
               .arg(QStringLiteral("rows/s"), 9)
               .arg(QStringLiteral("file MB"), 8)
               .arg(QStringLiteral("peak memory MB"), 15)
        << Qt::endl;
    for (const auto &[name, format] : {std::pair{QStringLiteral("xlsx"), GridExport::Format::Xlsx},
                                       std::pair{QStringLiteral("csv"), GridExport::Format::Csv}}) {
        const QString file = folder + QStringLiteral("/largest.") + name;
        const long before = residentKb();
        long peak = before;
        const double cpu = threadCpuMs();
        timer.restart();
        GridExport::write(grid, file, format, [&](qint64, qint64) {
            peak = std::max(peak, residentKb());
            return true;
        });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpu;
        peak = std::max(peak, residentKb());
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(name, -8)
                   .arg(ms, 9, 'f', 0)
                   .arg(cpuMs, 9, 'f', 0)
                   .arg(double(rows) / (ms / 1000.0), 9, 'f', 0)
                   .arg(double(QFileInfo(file).size()) / 1e6, 8, 'f', 1)
                   .arg(double(peak - before) / 1024.0, 15, 'f', 1)
            << Qt::endl;
        QFile::remove(file);
    }
}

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
    const QCommandLineOption exportOnlyOption(
        QStringLiteral("export-only"), QStringLiteral("Only the export of the largest grid."));
    parser.addOptions({dbOption, departmentsOption, exportOnlyOption});
    parser.process(app);

    // Load records may be added, so a given database is worked on in a copy.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("university.db"));
    try {
        if (parser.isSet(dbOption)) {
            if (!QFile::copy(parser.value(dbOption), path)) {
                QTextStream(stderr)
                    << "Cannot copy " << parser.value(dbOption) << " to " << path << Qt::endl;
                return 1;
            }
        } else {
            out << "Generating the university into " << path << Qt::endl;
            UniversityGenerator({path, 1, 1.0}).generate();
        }

        // As after sign-in as admin and the main window's first show.
        DataModule dm;
        Session session;
        WindowBench::signInAsAdmin(dm, session, path);
        const int year = session.currentYear;

        // Every current-year curriculum row of every group that has load records.
        QElapsedTimer timer;
        timer.start();
        const QList<QVariantList> all = rows(
            dm,
            QStringLiteral(
                "SELECT e.id_kafedra, s.id_w_s, e.id_semester, sp.id_faculty, e.id_discipline, "
                "e.krdt, e.id_examination, z.id_group, z.id_educ_sh, COUNT(*) AS n FROM ZELK z "
                "INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh "
                "INNER JOIN semester s ON s.id_semester = e.id_semester "
                "INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality "
                "WHERE e.id_a_year = %1 AND e.isSelect = 0 "
                "GROUP BY e.id_kafedra, s.id_w_s, e.id_semester, sp.id_faculty, e.id_discipline, "
                "e.krdt, e.id_examination, z.id_group, z.id_educ_sh")
                .arg(year));
        std::map<int, Target> best; // by department
        std::vector<Target> thirties;
        for (const QVariantList &r : all) {
            const Target t = targetOf(r);
            Target &b = best[t.department];
            if (t.records > b.records)
                b = t;
            if (t.records >= 25 && t.records <= 35)
                thirties.push_back(t);
        }
        out << "Current year " << year << ": " << all.size()
            << " curriculum rows of groups with load records in " << best.size() << " departments, "
            << thirties.size() << " with 25-35 records (found in " << timer.elapsed() << " ms)"
            << Qt::endl;

        // Departments spread over the whole list; the first one only warms up.
        const int wanted = std::max(1, parser.value(departmentsOption).toInt());
        std::vector<Target> targets;
        for (const auto &entry : best)
            targets.push_back(entry.second);
        std::vector<Target> chosen;
        const std::size_t take = std::min(targets.size(), std::size_t(wanted) + 1);
        for (std::size_t i = 0; i < take; ++i)
            chosen.push_back(targets[i * targets.size() / take]);

        if (thirties.empty()) {
            // The generator gives each curriculum row of a group three or four shares; the
            // department's other teachers get copies of them until there are thirty, on rows of
            // departments the cascades above do not visit.
            timer.restart();
            for (std::size_t i = 0; i < std::min(targets.size(), std::size_t(wanted)); ++i) {
                Target t = targets[(i * targets.size() / take + 1) % targets.size()];
                t.records = addShares(dm, t, 30);
                thirties.push_back(t);
            }
            out << "Added shares to " << thirties.size() << " of them to reach 30 records each ("
                << timer.elapsed() << " ms)" << Qt::endl;
        }
        // Rows found in the data are taken in a scattered order, the same in every run.
        std::sort(thirties.begin(), thirties.end(), [](const Target &a, const Target &b) {
            return a.educSh * 7919L % 10007 < b.educSh * 7919L % 10007;
        });
        if (thirties.size() > std::size_t(wanted))
            thirties.resize(std::size_t(wanted));

        MessageRecorder messages;
        ScriptedDialogs dialogs;
        timer.restart();
        auto *window = new FixedLoadWindow(dm, session);
        window->resize(1400, 860);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            out << "The window was not exposed." << Qt::endl;
        QCoreApplication::processEvents();
        out << "Window created and shown in " << timer.elapsed() << " ms" << Qt::endl << Qt::endl;

        if (parser.isSet(exportOnlyOption)) {
            measureExport(dm, *window, year, scratch.path(), out);
            delete window;
            dm.closeAll();
            return 0;
        }

        Driver driver(dm, *window, messages);
        int reached = 0;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const Target &t = chosen[i];
            if (!driver.driveTo(t, i > 0)) {
                out << "Department " << t.department << " skipped: " << driver.failure()
                    << Qt::endl;
                continue;
            }
            if (i > 0)
                ++reached;
        }
        int reachedThirty = 0;
        for (const Target &t : thirties) {
            if (!driver.driveTo(t, true, true)) {
                out << "Group " << t.group << " (row " << t.educSh
                    << ") skipped: " << driver.failure() << Qt::endl;
                continue;
            }
            ++reachedThirty;
            for (int r = 0; r < kRefreshesPerGroup; ++r)
                driver.refresh();
            for (int e = 0; e < kEditsPerGroup; ++e)
                driver.edit(e);
            if (dm.loadRecords.isEditing())
                dm.loadRecords.cancel();
        }

        out << "Cascades run to a group with load records: " << reached
            << " departments; groups of ~30 records: " << reachedThirty << Qt::endl
            << "Each step from the user's pick until the events it caused are handled (\"events\": "
               "the median of that last part, layout and painting; \"cpu\": the thread's "
               "processor time, without waits for a processor); a step whose list has one row "
               "also runs the next step (\"chained\")."
            << Qt::endl
            << Qt::endl;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                   .arg(QStringLiteral("step"), -34)
                   .arg(QStringLiteral("n"), 4)
                   .arg(QStringLiteral("median ms"), 10)
                   .arg(QStringLiteral("p90 ms"), 8)
                   .arg(QStringLiteral("max ms"), 8)
                   .arg(QStringLiteral("events ms"), 10)
                   .arg(QStringLiteral("cpu med"), 8)
                   .arg(QStringLiteral("cpu p90"), 8)
                   .arg(QStringLiteral("rows avg"), 9)
                   .arg(QStringLiteral("chained"), 8)
            << Qt::endl;
        QStringList slow;
        for (int s = 0; s < StepCount; ++s) {
            const Figures &f = driver.figures[s];
            if (f.ms.empty()) {
                out << QStringLiteral("%1 %2").arg(QString::fromUtf8(kStepNames[s]), -34).arg(0, 4)
                    << Qt::endl;
                continue;
            }
            double rowsSum = 0;
            for (qint64 r : f.rows)
                rowsSum += double(r);
            const double median = percentile(f.ms, 0.5);
            const bool over = median > kSlowMs;
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10%11")
                       .arg(QString::fromUtf8(kStepNames[s]), -34)
                       .arg(f.ms.size(), 4)
                       .arg(median, 10, 'f', 3)
                       .arg(percentile(f.ms, 0.9), 8, 'f', 3)
                       .arg(*std::max_element(f.ms.begin(), f.ms.end()), 8, 'f', 2)
                       .arg(percentile(f.eventsMs, 0.5), 10, 'f', 2)
                       .arg(percentile(f.cpuMs, 0.5), 8, 'f', 3)
                       .arg(percentile(f.cpuMs, 0.9), 8, 'f', 3)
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

        out << Qt::endl;
        measureExport(dm, *window, year, scratch.path(), out);
        delete window;
        dm.closeAll();
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << "\n" << error.statement() << Qt::endl;
        return 1;
    }
    return 0;
}
