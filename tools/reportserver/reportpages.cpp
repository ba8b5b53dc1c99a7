/*
 * Turns a request path and its decoded query items into an HTML report page with an HTTP status.
 * render dispatches by path: the viewer path checks the report name, rs:Command and integer keys
 * against the reportKinds table, confirms that the year and department exist, and then calls one
 * of four report builders. The folder path lists reports and per-department links, and the root
 * gives an index. Each builder runs SQL through ReportDatabase, sums hours in memory and lays out
 * facts, figures, a bar chart and tables on an HtmlPage. The hour kinds read from zelk_elements
 * are cached in mKinds and spliced into later SQL as column names.
 */
#include "reportpages.h"

#include "htmlpage.h"
#include "reportdatabase.h"
#include "svgchart.h"

#include "base/dberror.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Both paths are compared whole against the request path in render, and they are reused to build
// the addresses shown on error pages and in links.
const QString kViewerPath = QStringLiteral("/ReportServer/Pages/ReportViewer.aspx");
const QString kFolderPath = QStringLiteral("/Reports/Pages/Folder.aspx");
// Compared with the decoded ItemPath value in folder.
const QString kFolderItem = QStringLiteral("/VUZ/Kafedra");

// The plan-like series of every chart uses kPlanColor and the fact-like one uses kFactColor. The
// single series of the individual plan uses kHoursColor.
const QColor kPlanColor(0x3b, 0x73, 0xb9);
const QColor kFactColor(0x5a, 0xa0, 0x5a);
const QColor kHoursColor(0x3b, 0x73, 0xb9);

// One report the viewer accepts: the name that follows the /VUZ/ prefix in the first query item,
// and the keys it requires.
struct ReportKind
{
    const char *name;
    QStringList keys;
};

const QList<ReportKind> &reportKinds()
{
    // Built once, on the first call. viewer reads the first key of each entry as the year id and
    // the second as the department id, so a new entry must keep that order. Only pps_1_1 adds a
    // third key, teacher.
    static const QList<ReportKind> kinds = {
        {"sv_zelk_2", {QStringLiteral("year"), QStringLiteral("kaf")}},
        {"zelk_educ_sh_RS", {QStringLiteral("id_a_year"), QStringLiteral("id_kafedra")}},
        {"pps_1_1", {QStringLiteral("year"), QStringLiteral("kaf"), QStringLiteral("teacher")}},
        {"sv_zelk_2_1_kaf", {QStringLiteral("year"), QStringLiteral("id_kafedra")}},
    };
    return kinds;
}

ReportReply badRequest(const QString &text, const QStringList &details = {})
{
    // Details are handed to errorPage as they are, under the text.
    return {400, errorPage(QStringLiteral("Неверный адрес отчёта"), text, details)};
}

QStringList acceptedAddresses()
{
    // Builds one sample address per reportKinds entry, plus the folder address. Because it walks
    // reportKinds, a new report appears in every error page without further edits. Query parts are
    // joined by a bare &, unlike viewerLink, which writes &amp; for use inside an attribute.
    QStringList lines;
    for (const ReportKind &kind : reportKinds()) {
        QStringList keys;
        for (const QString &key : kind.keys)
            keys << key + QStringLiteral("=<число>");
        // For sv_zelk_2 the line ends in sv_zelk_2&rs:Command=Render&year=<число>&kaf=<число>.
        lines << kViewerPath + QStringLiteral("?%2fVUZ%2f") + QLatin1String(kind.name) +
                     QStringLiteral("&rs:Command=Render&") + keys.join(QLatin1Char('&'));
    }
    lines << kFolderPath + QStringLiteral("?ItemPath=%2fVUZ%2fKafedra&ViewMode=List");
    return lines;
}

bool isIdentifier(const QString &name)
{
    // Accepts ASCII letters, digits and underscore, with no leading digit. A dotted name, a space,
    // a bracket or a quote is rejected.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

double number(const QVariant &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

QString planFactText(const QVariant &value)
{
    // A plan_fakt of 1 gives the fact label; 0, NULL and any other value give the plan label. This
    // matches the == 1 tests the builders use when they sum plan and fact.
    return value.toInt() == 1 ? QStringLiteral("Факт") : QStringLiteral("План");
}

// A link to a report of this server; keys already escaped for HTML.
QString viewerLink(const QString &report, const QString &keys)
{
    // The report name is inserted as given, and &amp; separates the parts because the result goes
    // into an href attribute.
    return kViewerPath + QStringLiteral("?%2fVUZ%2f") + report +
           QStringLiteral("&amp;rs:Command=Render&amp;") + keys;
}

} // namespace

ReportPages::ReportPages(ReportDatabase &db) : mDb(db) {}

QStringList ReportPages::reportKeys(const QString &report)
{
    // Linear search of reportKinds. An empty result means the report is unknown, since every entry
    // lists at least two keys.
    for (const ReportKind &kind : reportKinds())
        if (report == QLatin1String(kind.name))
            return kind.keys;
    return {};
}

ReportReply ReportPages::render(const QString &path, const QueryItems &items)
{
    // A DbError thrown by any query in the builders, including the year and department name
    // lookups, becomes a 500 page carrying the engine's message. Other exceptions are not caught
    // here.
    try {
        if (path == kViewerPath)
            return viewer(items);
        if (path == kFolderPath)
            return folder(items);
        // The index needs both the root or empty path and no query items. A root path with
        // parameters falls through to the 404 below.
        if ((path == QLatin1String("/") || path.isEmpty()) && items.isEmpty())
            return index();
        return {404, errorPage(QStringLiteral("Страница не найдена"),
                               QStringLiteral(
                                   "Сервер отчётов не знает страницы «%1». Он отвечает на адреса:")
                                   .arg(path),
                               acceptedAddresses())};
    } catch (const DbError &error) {
        return {
            500,
            errorPage(
                QStringLiteral("Ошибка сервера отчётов"),
                QStringLiteral("База данных не выдала данные отчёта: %1").arg(error.message()))};
    }
}

ReportReply ReportPages::viewer(const QueryItems &items)
{
    // items[0] must be a key with no value that starts with /VUZ/, i.e. the decoded report path,
    // and at least one more item must follow. For example, %2fVUZ%2fpps_1_1 decodes to the key
    // /VUZ/pps_1_1.
    if (items.size() < 2 || !items[0].second.isEmpty() ||
        !items[0].first.startsWith(QLatin1String("/VUZ/")))
        return badRequest(
            QStringLiteral("Адрес должен начинаться с имени отчёта (%2fVUZ%2f<отчёт>) и "
                           "rs:Command=Render. Принимаются адреса:"),
            acceptedAddresses());
    // mid(5) drops the five characters of /VUZ/, so /VUZ/pps_1_1 leaves pps_1_1.
    const QString report = items[0].first.mid(5);
    const QStringList keys = reportKeys(report);
    if (keys.isEmpty())
        return {404, errorPage(QStringLiteral("Отчёт не найден"),
                               QStringLiteral("Отчёта «%1» нет. Есть отчёты:").arg(report),
                               acceptedAddresses())};
    // rs:Command=Render has a fixed place as the second item, while the keys after it may come in
    // any order.
    if (items[1].first != QLatin1String("rs:Command") || items[1].second != QLatin1String("Render"))
        return badRequest(QStringLiteral("После имени отчёта ожидается rs:Command=Render."));

    // Problems are gathered over all items before replying, so one 400 page names every problem in
    // the request at once.
    QHash<QString, int> values;
    QStringList problems;
    for (qsizetype i = 2; i < items.size(); ++i) {
        // Items start at index 2, after the report path and rs:Command.
        const auto &[key, text] = items[i];
        if (!keys.contains(key)) {
            problems << QStringLiteral("ключ «%1» отчёту не нужен").arg(key);
            continue;
        }
        if (values.contains(key)) {
            problems << QStringLiteral("ключ «%1» задан дважды").arg(key);
            continue;
        }
        bool ok = false;
        // toInt alone accepts a leading sign. The regex also demands 1 to 9 ASCII digits, so -5,
        // +5 and ten-digit numbers fail, and any value that passes fits in int. Leading zeros
        // pass, so 07 becomes 7.
        const int id = text.toInt(&ok);
        static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,9}$"));
        if (!ok || !decimal.match(text).hasMatch()) {
            problems
                << QStringLiteral("значение ключа «%1» — «%2», а не целое число").arg(key, text);
            continue;
        }
        values.insert(key, id);
    }
    // A required key with no value is reported as missing only if no earlier problem names it in
    // «». For example, kaf=x yields the not-an-integer line and no missing-key line for kaf.
    for (const QString &key : keys)
        if (!values.contains(key) &&
            !problems.join(QString()).contains(QStringLiteral("«%1»").arg(key)))
            problems << QStringLiteral("не задан ключ «%1»").arg(key);
    if (!problems.isEmpty())
        return badRequest(
            QStringLiteral(
                "Отчёт «%1» принимает ровно ключи %2, каждый один раз, с целыми числами. "
                "В запросе:")
                .arg(report, keys.join(QStringLiteral(", "))),
            problems);

    // keys[0] and keys[1] hold the year and department ids for every report kind.
    Ids ids;
    ids.year = values.value(keys[0]);
    ids.department = values.value(keys[1]);
    // QHash::value gives 0 when the report has no teacher key; only individualPlan reads this
    // field.
    ids.teacher = values.value(QStringLiteral("teacher"));
    // Both ids are checked by name lookup before any builder runs. A missing row or a NULL name
    // reads as empty and gives 404.
    if (yearName(ids.year).isEmpty())
        return notFound(QStringLiteral("учебного года с кодом %1").arg(ids.year));
    if (departmentName(ids.department).isEmpty())
        return notFound(QStringLiteral("кафедры с кодом %1").arg(ids.department));
    if (report == QLatin1String("sv_zelk_2"))
        return actualLoad(ids);
    if (report == QLatin1String("zelk_educ_sh_RS"))
        return curriculumLoad(ids);
    if (report == QLatin1String("pps_1_1"))
        return individualPlan(ids);
    // sv_zelk_2_1_kaf is the only kind left, because an unknown report already returned when keys
    // was empty.
    return additionalLoad(ids);
}

ReportReply ReportPages::notFound(const QString &what)
{
    return {404, errorPage(QStringLiteral("Нет данных для отчёта"),
                           QStringLiteral("В базе нет %1.").arg(what))};
}

QString ReportPages::yearName(int year)
{
    // When no row matches, value returns a null QVariant, which toString turns into an empty
    // string; viewer treats that as an unknown year.
    return mDb
        .value(QStringLiteral("SELECT p32 FROM a_year WHERE id_a_year = ?"), {year},
               QStringLiteral("p32"))
        .toString();
}

QString ReportPages::departmentName(int department)
{
    return mDb
        .value(QStringLiteral("SELECT f1 FROM kafedra WHERE id_kafedra = ?"), {department},
               QStringLiteral("f1"))
        .toString();
}

QList<ReportPages::HourKind> ReportPages::hourKinds()
{
    // Loaded on first use and cached in mKinds for the life of this object. An empty result leaves
    // the cache empty, so the query runs again on the next call. order_pole fixes the order of the
    // kinds, and through it the column and chart order in every builder.
    if (mKinds.isEmpty()) {
        const ReportTable elements = mDb.query(
            QStringLiteral("SELECT r_element, n_element FROM zelk_elements ORDER BY order_pole"));
        for (int r = 0; r < elements.rows.size(); ++r) {
            const QString column = elements.value(r, QStringLiteral("r_element")).toString();
            // The names are spliced into the statements below: only plain column names.
            if (isIdentifier(column))
                mKinds.append({column, elements.value(r, QStringLiteral("n_element")).toString()});
        }
    }
    return mKinds;
}

QString ReportPages::hourSums(const QString &alias)
{
    // Each kind becomes one summed select item named after its column, so builders can read it
    // back by kinds[k].column. With alias z and a column c, the item is SUM(ISNULL(z.c, 0)) AS c.
    QStringList sums;
    for (const HourKind &kind : hourKinds())
        sums << QStringLiteral("SUM(ISNULL(%1.%2, 0)) AS %2").arg(alias, kind.column);
    return sums.join(QStringLiteral(", "));
}

// --- the department's load by teacher and kind of work, plan and fact

ReportReply ReportPages::actualLoad(const Ids &ids)
{
    // kinds is read once, so the columns of both queries and the byKind indices below follow the
    // same list.
    const QList<HourKind> kinds = hourKinds();
    const QVariantList keys = {ids.year, ids.department};
    // Two aggregates per teacher and plan_fakt. ZELK rows reach the year and department through
    // educ_sh, while ZELKkrdt rows carry the year and department themselves.
    const ReportTable fixed = mDb.query(
        QStringLiteral(
            "SELECT z.id_teacher, z.plan_fakt, %1 FROM ZELK z INNER JOIN educ_sh e ON e.id_educ_sh "
            "= z.id_educ_sh "
            "WHERE e.id_a_year = ? AND e.id_kafedra = ? GROUP BY z.id_teacher, z.plan_fakt")
            .arg(hourSums(QStringLiteral("z"))),
        keys);
    const ReportTable elective =
        mDb.query(QStringLiteral("SELECT k.id_teacher, k.plan_fakt, %1 FROM ZELKkrdt k WHERE "
                                 "k.id_a_year = ? AND k.id_kafedra = ? "
                                 "GROUP BY k.id_teacher, k.plan_fakt")
                      .arg(hourSums(QStringLiteral("k"))),
                  keys);
    // Every teacher name is read without a filter, so that ids from both aggregates can be
    // labelled.
    const ReportTable names = mDb.query(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio"));
    QHash<int, QString> nameOf;
    for (int r = 0; r < names.rows.size(); ++r)
        nameOf.insert(names.value(r, QStringLiteral("id_teacher")).toInt(),
                      names.value(r, QStringLiteral("t_fio")).toString());

    // plan and fact hold a teacher's plan and fact totals; byKind holds per-kind hours, plan and
    // fact together, indexed like kinds.
    struct TeacherLoad
    {
        double plan = 0;
        double fact = 0;
        QList<double> byKind;
    };
    QMap<QString, TeacherLoad> teachers; // by name, as the department lists them
    QList<double> kindPlan(kinds.size(), 0.0), kindFact(kinds.size(), 0.0);
    // Fixed and elective rows go through the same loop, so a teacher's hours from both tables add
    // up in one entry.
    for (const ReportTable *table : {&fixed, &elective}) {
        for (int r = 0; r < table->rows.size(); ++r) {
            const int teacher = table->value(r, QStringLiteral("id_teacher")).toInt();
            // Ids with no t_fio row share the placeholder name, and teachers with equal names
            // merge into one entry.
            const QString name = nameOf.value(teacher, QStringLiteral("(без преподавателя)"));
            TeacherLoad &load = teachers[name];
            // operator[] inserts an empty TeacherLoad, so byKind is sized on the first row seen
            // for each name.
            if (load.byKind.isEmpty())
                load.byKind = QList<double>(kinds.size(), 0.0);
            const bool fact = table->value(r, QStringLiteral("plan_fakt")).toInt() == 1;
            // Each hour goes to three sums: the teacher's kind cell, the teacher's plan or fact,
            // and the department's per-kind plan or fact. A fact row with 4 and 2 hours in two
            // kinds adds 6 to load.fact, 4 and 2 to byKind, and 4 and 2 to kindFact.
            for (int k = 0; k < kinds.size(); ++k) {
                const double hours = number(table->value(r, kinds[k].column));
                load.byKind[k] += hours;
                (fact ? load.fact : load.plan) += hours;
                (fact ? kindFact : kindPlan)[k] += hours;
            }
        }
    }

    // The grand totals are summed from teachers, which hold the same hours as kindPlan and
    // kindFact.
    double totalPlan = 0, totalFact = 0;
    for (const TeacherLoad &load : teachers) {
        totalPlan += load.plan;
        totalFact += load.fact;
    }

    HtmlPage page(QStringLiteral("Фактическая нагруженность кафедры"));
    page.addFact(QStringLiteral("Кафедра:"), departmentName(ids.department));
    page.addFact(QStringLiteral("Учебный год:"), yearName(ids.year));
    page.addFigure(QStringLiteral("Плановая нагрузка, ч"), QStringLiteral("total-plan"),
                   hoursText(totalPlan));
    page.addFigure(QStringLiteral("Фактическая нагрузка, ч"), QStringLiteral("total-fact"),
                   hoursText(totalFact));
    page.addFigure(QStringLiteral("Всего, ч"), QStringLiteral("total"),
                   hoursText(totalPlan + totalFact));
    page.addFigure(QStringLiteral("Преподавателей"), QStringLiteral("teachers"),
                   QString::number(teachers.size()));

    // With no rows, the page keeps its figures, all zero, and skips the chart and the tables.
    if (teachers.isEmpty()) {
        page.addParagraph(
            QStringLiteral("За этот учебный год нагрузка кафедры ещё не распределена."),
            QStringLiteral("note"));
        return {200, page.toUtf8()};
    }

    QStringList categories;
    ChartSeries plan{QStringLiteral("План"), kPlanColor, {}};
    ChartSeries fact{QStringLiteral("Факт"), kFactColor, {}};
    QList<QStringList> rows;
    // QMap iterates in name order, so the chart categories, both series and the table rows share
    // one order.
    for (auto it = teachers.cbegin(); it != teachers.cend(); ++it) {
        categories << it.key();
        plan.values << it->plan;
        fact.values << it->fact;
        rows << QStringList{it.key(), hoursText(it->plan), hoursText(it->fact),
                            hoursText(it->plan + it->fact)};
    }
    // The totals row is appended after the loop, so it never becomes a chart category.
    rows << QStringList{QStringLiteral("Итого"), hoursText(totalPlan), hoursText(totalFact),
                        hoursText(totalPlan + totalFact)};
    page.addChart(
        svgBarChart(QStringLiteral("Нагрузка преподавателей, ч"), categories, {plan, fact}),
        QStringLiteral("Плановая и фактическая нагрузка каждого преподавателя кафедры, часы."));
    page.addHeading(QStringLiteral("По преподавателям"));
    page.addTable({QStringLiteral("Преподаватель"), QStringLiteral("План, ч"),
                   QStringLiteral("Факт, ч"), QStringLiteral("Всего, ч")},
                  rows, true, {1, 2, 3});

    // Kinds of work that hold hours, as columns of teacher rows.
    QList<int> used;
    // A kind whose department total, plan plus fact, is zero gets no column in the matrix and no
    // row in the kind table.
    for (int k = 0; k < kinds.size(); ++k)
        if (kindPlan[k] + kindFact[k] != 0)
            used << k;
    QStringList headers{QStringLiteral("Преподаватель")};
    for (int k : used)
        headers << kinds[k].title;
    headers << QStringLiteral("Всего");
    QList<QStringList> matrix;
    for (auto it = teachers.cbegin(); it != teachers.cend(); ++it) {
        QStringList row{it.key()};
        for (int k : used)
            row << (it->byKind[k] == 0 ? QString() : hoursText(it->byKind[k]));
        row << hoursText(it->plan + it->fact);
        matrix << row;
    }
    QStringList totalRow{QStringLiteral("Итого")};
    for (int k : used)
        totalRow << hoursText(kindPlan[k] + kindFact[k]);
    totalRow << hoursText(totalPlan + totalFact);
    matrix << totalRow;
    QList<int> numeric;
    // Every column after the teacher name holds hours.
    for (int c = 1; c < headers.size(); ++c)
        numeric << c;
    page.addHeading(QStringLiteral("По преподавателям и видам работ, ч"));
    page.addTable(headers, matrix, true, numeric);

    QList<QStringList> byKind;
    // Rows follow the order of used, which is the order of kinds.
    for (int k : used)
        byKind << QStringList{kinds[k].title, hoursText(kindPlan[k]), hoursText(kindFact[k]),
                              hoursText(kindPlan[k] + kindFact[k])};
    // This totals row repeats the teacher totals, since both come from the same hours.
    byKind << QStringList{QStringLiteral("Итого"), hoursText(totalPlan), hoursText(totalFact),
                          hoursText(totalPlan + totalFact)};
    page.addHeading(QStringLiteral("По видам работ"));
    page.addTable({QStringLiteral("Вид работы"), QStringLiteral("План, ч"),
                   QStringLiteral("Факт, ч"), QStringLiteral("Всего, ч")},
                  byKind, true, {1, 2, 3});
    page.addParagraph(
        QStringLiteral("Учтена нагрузка по фиксированным дисциплинам и по дисциплинам по выбору; "
                       "дополнительная нагрузка — в отдельном отчёте."),
        QStringLiteral("note"));
    return {200, page.toUtf8()};
}

// --- the department's load by curriculum row

ReportReply ReportPages::curriculumLoad(const Ids &ids)
{
    // Both queries filter on the year and department ids, in that order.
    const QVariantList keys = {ids.year, ids.department};
    // One row per curriculum row of the year and department with isSelect = 0. NULL planned class
    // hours come back as 0.
    const ReportTable rows =
        mDb.query(QStringLiteral(
                      "SELECT e.id_educ_sh, d.n_discipline, s.p43, sp.code, x.examination, e.krdt, "
                      "ISNULL(e.p51, 0) AS p51, ISNULL(e.p52, 0) AS p52, ISNULL(e.p53, 0) AS p53, "
                      "ISNULL(e.seminar, 0) AS seminar "
                      "FROM educ_sh e INNER JOIN discipline d ON d.id_discipline = e.id_discipline "
                      "INNER JOIN semester s ON s.id_semester = e.id_semester "
                      "INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality "
                      "INNER JOIN examination x ON x.id_examination = e.id_examination "
                      "WHERE e.id_a_year = ? AND e.id_kafedra = ? AND e.isSelect = 0 "
                      "ORDER BY e.id_semester, d.n_discipline, sp.code"),
                  keys);
    QStringList allHours;
    // Each kind becomes ISNULL(z.col, 0). Joined with + and wrapped in SUM, kinds a and b give
    // SUM(ISNULL(z.a, 0) + ISNULL(z.b, 0)) as all_hours.
    for (const HourKind &kind : hourKinds())
        allHours << QStringLiteral("ISNULL(z.%1, 0)").arg(kind.column);
    // Distributed load per curriculum row: the count of distinct groups with load, the sums of
    // four class kinds, and all_hours over every kind.
    const ReportTable given =
        mDb.query(QStringLiteral("SELECT z.id_educ_sh, COUNT(DISTINCT z.id_group) AS groups_count, "
                                 "SUM(ISNULL(z.n_lk, 0)) AS n_lk, "
                                 "SUM(ISNULL(z.n_lb, 0)) AS n_lb, SUM(ISNULL(z.n_pr, 0)) AS n_pr, "
                                 "SUM(ISNULL(z.n_sem, 0)) AS n_sem, "
                                 "SUM(%1) AS all_hours "
                                 "FROM ZELK z INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh "
                                 "WHERE e.id_a_year = ? AND e.id_kafedra = ? GROUP BY z.id_educ_sh")
                      .arg(allHours.join(QStringLiteral(" + "))),
                  keys);
    // Maps an educ_sh id to its row in given. Curriculum rows with no ZELK load are absent and
    // read as -1 below.
    QHash<int, int> givenRow;
    for (int r = 0; r < given.rows.size(); ++r)
        givenRow.insert(given.value(r, QStringLiteral("id_educ_sh")).toInt(), r);

    HtmlPage page(QStringLiteral("Нагруженность кафедры по учебному плану"));
    page.addFact(QStringLiteral("Кафедра:"), departmentName(ids.department));
    page.addFact(QStringLiteral("Учебный год:"), yearName(ids.year));

    QList<QStringList> table;
    // Index i of planTotal, givenTotal, planColumns and givenColumns refers to the same class
    // kind, in table column order.
    double planTotal[4] = {}, givenTotal[4] = {}, allTotal = 0;
    const char *planColumns[4] = {"p51", "p52", "p53", "seminar"};
    const char *givenColumns[4] = {"n_lk", "n_lb", "n_pr", "n_sem"};
    QList<double> rowPlan, rowGiven; // class hours of each row, for the chart
    for (int r = 0; r < rows.rows.size(); ++r) {
        // -1 marks a curriculum row with no distributed load; every given value then reads as
        // zero.
        const int row = givenRow.value(rows.value(r, QStringLiteral("id_educ_sh")).toInt(), -1);
        QStringList cells{rows.value(r, QStringLiteral("n_discipline")).toString(),
                          rows.value(r, QStringLiteral("p43")).toString(),
                          rows.value(r, QStringLiteral("code")).toString(),
                          rows.value(r, QStringLiteral("examination")).toString(),
                          rows.value(r, QStringLiteral("krdt")).toString()};
        for (int i = 0; i < 4; ++i) {
            const double hours = number(rows.value(r, QLatin1String(planColumns[i])));
            planTotal[i] += hours;
            cells << hoursText(hours);
        }
        rowPlan << 0.0;
        rowGiven << 0.0;
        // rowPlan sums the four plan columns again, as one chart value per row.
        for (int i = 0; i < 4; ++i)
            rowPlan.last() += number(rows.value(r, QLatin1String(planColumns[i])));
        // A row with no distributed load shows 0 groups.
        cells << (row < 0 ? QStringLiteral("0")
                          : given.value(row, QStringLiteral("groups_count")).toString());
        for (int i = 0; i < 4; ++i) {
            const double hours =
                row < 0 ? 0 : number(given.value(row, QLatin1String(givenColumns[i])));
            givenTotal[i] += hours;
            rowGiven.last() += hours;
            cells << hoursText(hours);
        }
        const double all = row < 0 ? 0 : number(given.value(row, QStringLiteral("all_hours")));
        allTotal += all;
        cells << hoursText(all);
        table << cells;
    }
    // The totals row leaves the five text columns blank, and later the group count as well.
    QStringList total{QStringLiteral("Итого"), QString(), QString(), QString(), QString()};
    for (double hours : planTotal)
        total << hoursText(hours);
    total << QString();
    for (double hours : givenTotal)
        total << hoursText(hours);
    total << hoursText(allTotal);
    table << total;

    // The figures are added before the empty check, so an empty plan still shows 0 rows and 0
    // hours.
    page.addFigure(QStringLiteral("Строк учебного плана"), QStringLiteral("rows"),
                   QString::number(rows.rows.size()));
    page.addFigure(QStringLiteral("Распределено, ч"), QStringLiteral("total-distributed"),
                   hoursText(allTotal));
    if (rows.rows.isEmpty()) {
        page.addParagraph(QStringLiteral("В учебном плане этого года у кафедры нет дисциплин."),
                          QStringLiteral("note"));
        return {200, page.toUtf8()};
    }
    ChartSeries planned{QStringLiteral("По плану (лк+лб+пр+сем)"), kPlanColor, rowPlan};
    ChartSeries distributed{QStringLiteral("Распределено (лк+лб+пр+сем)"), kFactColor, rowGiven};
    QStringList categories;
    // r + 1 < size skips the totals row. Each label is discipline (speciality code, semester),
    // taken from cells 0, 2 and 1.
    for (qsizetype r = 0; r + 1 < table.size(); ++r)
        categories << table[r][0] + QStringLiteral(" (") + table[r][2] + QStringLiteral(", ") +
                          table[r][1] + QLatin1Char(')');
    page.addChart(svgBarChart(QStringLiteral("Аудиторные часы по строкам плана"), categories,
                              {planned, distributed}),
                  QStringLiteral("Часы строки учебного плана на одну группу и часы, распределённые "
                                 "по всем её группам."));
    page.addTable({QStringLiteral("Дисциплина"), QStringLiteral("Семестр"),
                   QStringLiteral("Специальность"), QStringLiteral("Форма контроля"),
                   QStringLiteral("Кредиты"), QStringLiteral("Лекц. по плану"),
                   QStringLiteral("Лаб. по плану"), QStringLiteral("Практ. по плану"),
                   QStringLiteral("Сем. по плану"), QStringLiteral("Групп с нагрузкой"),
                   QStringLiteral("Лекц. распр."), QStringLiteral("Лаб. распр."),
                   QStringLiteral("Практ. распр."), QStringLiteral("Сем. распр."),
                   QStringLiteral("Всего распр., ч")},
                  table, true, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    page.addParagraph(
        QStringLiteral(
            "Часы плана даны на одну группу; распределённые — сумма по всем группам строки "
            "и по всем видам работ в последнем столбце. Дисциплины по выбору — в отчёте "
            "о фактической нагруженности."),
        QStringLiteral("note"));
    return {200, page.toUtf8()};
}

// --- the teacher's individual plan

ReportReply ReportPages::individualPlan(const Ids &ids)
{
    // The teacher must have a non-empty s_t_fio; a missing row or a NULL gives 404.
    const QString fullName =
        mDb.value(QStringLiteral("SELECT s_t_fio FROM t_fio WHERE id_teacher = ?"), {ids.teacher},
                  QStringLiteral("s_t_fio"))
            .toString();
    if (fullName.isEmpty())
        return notFound(QStringLiteral("преподавателя с кодом %1").arg(ids.teacher));
    // Only a teacher of the department's staff that year: the department's list of teachers
    // (the one the client offers) or a staff row of the department.
    const QVariantList staffKeys = {ids.year, ids.department, ids.teacher};
    // A row in either table for the three ids is enough. By the || short-circuit, the second query
    // runs only when the first finds nothing.
    const bool onStaff =
        !mDb.query(QStringLiteral("SELECT id_teacher FROM teacher_kafedra WHERE id_a_year = ? AND "
                                  "id_kafedra = ? AND id_teacher = ?"),
                   staffKeys)
             .rows.isEmpty() ||
        !mDb.query(QStringLiteral("SELECT id_teacher FROM ZELK_pps WHERE id_a_year = ? AND "
                                  "id_kafedra = ? AND id_teacher = ?"),
                   staffKeys)
             .rows.isEmpty();
    if (!onStaff)
        return notFound(QStringLiteral("преподавателя с кодом %1 в составе кафедры «%2» в %3 "
                                       "учебном году")
                            .arg(ids.teacher)
                            .arg(departmentName(ids.department), yearName(ids.year)));
    const QList<HourKind> kinds = hourKinds();
    // Works like hourSums but per row: each kind becomes ISNULL(alias.col, 0) AS col, so every row
    // keeps its own hours under the kind's column name.
    const auto hourColumns = [&kinds](const QString &alias) {
        QStringList columns;
        for (const HourKind &kind : kinds)
            columns << QStringLiteral("ISNULL(") + alias + QLatin1Char('.') + kind.column +
                           QStringLiteral(", 0) AS ") + kind.column;
        return columns.join(QStringLiteral(", "));
    };
    const QVariantList keys = {ids.year, ids.department, ids.teacher};
    // The LEFT JOIN to the group keeps ZELK rows that have no group; place is then NULL and shows
    // empty.
    const ReportTable fixed =
        mDb.query(QStringLiteral("SELECT d.n_discipline, s.p43, g.p20 AS place, z.plan_fakt, %1 "
                                 "FROM ZELK z INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh "
                                 "INNER JOIN discipline d ON d.id_discipline = e.id_discipline "
                                 "INNER JOIN semester s ON s.id_semester = e.id_semester "
                                 "LEFT JOIN [group] g ON g.id_group = z.id_group "
                                 "WHERE e.id_a_year = ? AND e.id_kafedra = ? AND z.id_teacher = ? "
                                 "ORDER BY e.id_semester, d.n_discipline, g.p20")
                      .arg(hourColumns(QStringLiteral("z"))),
                  keys);
    // Discipline and semester are LEFT JOINed here, so elective rows without them still appear,
    // with an empty name or semester.
    const ReportTable elective =
        mDb.query(QStringLiteral(
                      "SELECT d.n_discipline, s.p43, k.subgroup AS place, k.plan_fakt, %1 "
                      "FROM ZELKkrdt k LEFT JOIN discipline d ON d.id_discipline = k.id_discipline "
                      "LEFT JOIN semester s ON s.id_semester = k.id_semester "
                      "WHERE k.id_a_year = ? AND k.id_kafedra = ? AND k.id_teacher = ? "
                      "ORDER BY k.id_semester, d.n_discipline")
                      .arg(hourColumns(QStringLiteral("k"))),
                  keys);
    // Additional load rows come from ZELKDop, with NULL hours read as 0.
    const ReportTable additional = mDb.query(
        QStringLiteral(
            "SELECT w.p42, n.ZELK_naznachenie, z.forWhat, ISNULL(z.hour, 0) AS hour, z.plan_fakt "
            "FROM ZELKDop z LEFT JOIN w_s w ON w.id_w_s = z.id_ws "
            "LEFT JOIN ZELK_naznachenie n ON n.id_ZELK_naznachenie = z.id_ZELK_naznachenie "
            "WHERE z.id_a_year = ? AND z.id_kafedra = ? AND z.id_teacher = ? ORDER BY w.ws_sort, "
            "z.forWhat"),
        keys);
    // Only the first matching position row is shown, and with none, the position fact is left out.
    const ReportTable position = mDb.query(
        QStringLiteral("SELECT d.n_doljnost, tk.stavka FROM teacher_kafedra tk "
                       "LEFT JOIN ZELK_doljnost d ON d.id_zelk_doljnost = tk.id_zelk_doljnost "
                       "WHERE tk.id_a_year = ? AND tk.id_kafedra = ? AND tk.id_teacher = ?"),
        keys);

    HtmlPage page(QStringLiteral("Индивидуальный план преподавателя"));
    page.addFact(QStringLiteral("Преподаватель:"), fullName);
    if (!position.rows.isEmpty())
        page.addFact(QStringLiteral("Должность:"),
                     QStringLiteral("%1, ставка %2")
                         .arg(position.value(0, QStringLiteral("n_doljnost")).toString(),
                              hoursText(number(position.value(0, QStringLiteral("stavka"))))));
    page.addFact(QStringLiteral("Кафедра:"), departmentName(ids.department));
    page.addFact(QStringLiteral("Учебный год:"), yearName(ids.year));

    QList<double> byKind(kinds.size(), 0.0);
    double plan = 0, fact = 0;
    QList<int> used;
    // collect adds every kind into byKind, plan and fact together, and into plan or fact, for
    // fixed and elective rows alike.
    const auto collect = [&](const ReportTable &table) {
        for (int r = 0; r < table.rows.size(); ++r) {
            const bool isFact = table.value(r, QStringLiteral("plan_fakt")).toInt() == 1;
            for (int k = 0; k < kinds.size(); ++k) {
                const double hours = number(table.value(r, kinds[k].column));
                byKind[k] += hours;
                (isFact ? fact : plan) += hours;
            }
        }
    };
    collect(fixed);
    collect(elective);
    // used keeps the kinds with any hours for this teacher; they set both the chart bars and the
    // table columns.
    for (int k = 0; k < kinds.size(); ++k)
        if (byKind[k] != 0)
            used << k;
    // Additional hours are split only by plan_fakt and kept out of byKind, so they appear in the
    // figures and in their own table, not in the chart.
    double additionalPlan = 0, additionalFact = 0;
    for (int r = 0; r < additional.rows.size(); ++r)
        (additional.value(r, QStringLiteral("plan_fakt")).toInt() == 1 ? additionalFact
                                                                       : additionalPlan) +=
            number(additional.value(r, QStringLiteral("hour")));

    page.addFigure(QStringLiteral("Учебная нагрузка, ч"), QStringLiteral("total-teaching"),
                   hoursText(plan + fact));
    page.addFigure(QStringLiteral("Дополнительная, ч"), QStringLiteral("total-additional"),
                   hoursText(additionalPlan + additionalFact));
    page.addFigure(QStringLiteral("Всего, ч"), QStringLiteral("total"),
                   hoursText(plan + fact + additionalPlan + additionalFact));
    page.addFigure(QStringLiteral("Из них план, ч"), QStringLiteral("total-plan"),
                   hoursText(plan + additionalPlan));
    page.addFigure(QStringLiteral("Из них факт, ч"), QStringLiteral("total-fact"),
                   hoursText(fact + additionalFact));

    // No chart when the teacher has no hours in any kind.
    if (!used.isEmpty()) {
        QStringList categories;
        ChartSeries hours{QStringLiteral("Часы"), kHoursColor, {}};
        for (int k : used) {
            categories << kinds[k].title;
            hours.values << byKind[k];
        }
        page.addChart(
            svgBarChart(QStringLiteral("Учебная нагрузка по видам работ, ч"), categories, {hours}),
            QStringLiteral("Часы преподавателя по видам работ, план и факт вместе."));
    }

    page.addHeading(QStringLiteral("Учебная нагрузка"));
    QStringList headers{QStringLiteral("Дисциплина"), QStringLiteral("Семестр"),
                        QStringLiteral("Группа / подгруппа"), QStringLiteral("План / факт")};
    for (int k : used)
        headers << kinds[k].title;
    headers << QStringLiteral("Всего");
    QList<QStringList> rows;
    // For elective rows, the place is the subgroup value behind a by-choice label; for fixed rows,
    // it is the group name.
    const auto addRows = [&](const ReportTable &table, bool isElective) {
        for (int r = 0; r < table.rows.size(); ++r) {
            QString place = table.value(r, QStringLiteral("place")).toString();
            if (isElective)
                place = QStringLiteral("по выбору, подгруппа %1").arg(place);
            QStringList cells{table.value(r, QStringLiteral("n_discipline")).toString(),
                              table.value(r, QStringLiteral("p43")).toString(), place,
                              planFactText(table.value(r, QStringLiteral("plan_fakt")))};
            double all = 0;
            // The row total sums only the shown kinds.
            for (int k : used) {
                const double hours = number(table.value(r, kinds[k].column));
                all += hours;
                cells << (hours == 0 ? QString() : hoursText(hours));
            }
            cells << hoursText(all);
            rows << cells;
        }
    };
    addRows(fixed, false);
    addRows(elective, true);
    // The table is skipped when neither fixed nor elective rows exist.
    if (rows.isEmpty()) {
        page.addParagraph(
            QStringLiteral("Учебной нагрузки у преподавателя на кафедре в этом году нет."),
            QStringLiteral("note"));
    } else {
        // Four blank cells line up under discipline, semester, place and plan/fact.
        QStringList total{QStringLiteral("Итого"), QString(), QString(), QString()};
        for (int k : used)
            total << hoursText(byKind[k]);
        total << hoursText(plan + fact);
        rows << total;
        QList<int> numeric;
        // The hour columns start at index 4, after the four text columns.
        for (int c = 4; c < headers.size(); ++c)
            numeric << c;
        page.addTable(headers, rows, true, numeric);
    }

    page.addHeading(QStringLiteral("Дополнительная нагрузка"));
    if (additional.rows.isEmpty()) {
        page.addParagraph(QStringLiteral("Дополнительной нагрузки нет."), QStringLiteral("note"));
    } else {
        QList<QStringList> extra;
        for (int r = 0; r < additional.rows.size(); ++r)
            extra << QStringList{additional.value(r, QStringLiteral("p42")).toString(),
                                 additional.value(r, QStringLiteral("ZELK_naznachenie")).toString(),
                                 additional.value(r, QStringLiteral("forWhat")).toString(),
                                 planFactText(additional.value(r, QStringLiteral("plan_fakt"))),
                                 hoursText(number(additional.value(r, QStringLiteral("hour"))))};
        // The additional totals row puts plan and fact together in the hours column.
        extra << QStringList{QStringLiteral("Итого"), QString(), QString(), QString(),
                             hoursText(additionalPlan + additionalFact)};
        page.addTable({QStringLiteral("Полугодие"), QStringLiteral("Назначение"),
                       QStringLiteral("За что"), QStringLiteral("План / факт"),
                       QStringLiteral("Часы")},
                      extra, true, {4});
    }
    // Signature lines close the page and are added as raw HTML.
    page.addHtml(QStringLiteral(
        "<p style=\"margin-top:36px\">Преподаватель ____________________ &nbsp;&nbsp;&nbsp; "
        "Заведующий кафедрой ____________________</p>"));
    return {200, page.toUtf8()};
}

// --- the department's additional load

ReportReply ReportPages::additionalLoad(const Ids &ids)
{
    // All additional load rows of the department, ordered by teacher name, ws_sort and forWhat.
    // The LEFT JOINs keep rows whose lookups find no match, leaving those cells empty.
    const ReportTable rows = mDb.query(
        QStringLiteral(
            "SELECT f.t_fio, w.p42, tc.n_type_chasov, n.ZELK_naznachenie, z.forWhat, "
            "ISNULL(z.hour, 0) AS hour, "
            "z.plan_fakt FROM ZELKDop z LEFT JOIN t_fio f ON f.id_teacher = z.id_teacher "
            "LEFT JOIN w_s w ON w.id_w_s = z.id_ws LEFT JOIN TypeChasov tc ON tc.id_type_chasov = "
            "z.id_type_chasov "
            "LEFT JOIN ZELK_naznachenie n ON n.id_ZELK_naznachenie = z.id_ZELK_naznachenie "
            "WHERE z.id_a_year = ? AND z.id_kafedra = ? ORDER BY f.t_fio, w.ws_sort, z.forWhat"),
        {ids.year, ids.department});

    HtmlPage page(QStringLiteral("Дополнительная нагрузка кафедры"));
    page.addFact(QStringLiteral("Кафедра:"), departmentName(ids.department));
    page.addFact(QStringLiteral("Учебный год:"), yearName(ids.year));

    // Keyed by teacher name, first holds plan hours and second fact hours. A NULL name maps to the
    // empty string, so all such rows share one entry and one chart category.
    QMap<QString, std::pair<double, double>> byTeacher;
    double plan = 0, fact = 0;
    QList<QStringList> table;
    for (int r = 0; r < rows.rows.size(); ++r) {
        const double hours = number(rows.value(r, QStringLiteral("hour")));
        const bool isFact = rows.value(r, QStringLiteral("plan_fakt")).toInt() == 1;
        const QString teacher = rows.value(r, QStringLiteral("t_fio")).toString();
        (isFact ? byTeacher[teacher].second : byTeacher[teacher].first) += hours;
        (isFact ? fact : plan) += hours;
        table << QStringList{teacher,
                             rows.value(r, QStringLiteral("p42")).toString(),
                             rows.value(r, QStringLiteral("n_type_chasov")).toString(),
                             rows.value(r, QStringLiteral("ZELK_naznachenie")).toString(),
                             rows.value(r, QStringLiteral("forWhat")).toString(),
                             planFactText(rows.value(r, QStringLiteral("plan_fakt"))),
                             hoursText(hours)};
    }
    page.addFigure(QStringLiteral("Записей"), QStringLiteral("rows"),
                   QString::number(rows.rows.size()));
    page.addFigure(QStringLiteral("План, ч"), QStringLiteral("total-plan"), hoursText(plan));
    page.addFigure(QStringLiteral("Факт, ч"), QStringLiteral("total-fact"), hoursText(fact));
    page.addFigure(QStringLiteral("Всего, ч"), QStringLiteral("total"), hoursText(plan + fact));
    // Without rows, the zero figures remain and the chart and table are skipped.
    if (table.isEmpty()) {
        page.addParagraph(QStringLiteral("Дополнительной нагрузки у кафедры в этом году нет."),
                          QStringLiteral("note"));
        return {200, page.toUtf8()};
    }
    QStringList categories;
    ChartSeries planSeries{QStringLiteral("План"), kPlanColor, {}};
    ChartSeries factSeries{QStringLiteral("Факт"), kFactColor, {}};
    // QMap order puts the chart categories in name order, which matches the SQL ordering of the
    // table.
    for (auto it = byTeacher.cbegin(); it != byTeacher.cend(); ++it) {
        categories << it.key();
        planSeries.values << it->first;
        factSeries.values << it->second;
    }
    page.addChart(
        svgBarChart(QStringLiteral("Дополнительная нагрузка преподавателей, ч"), categories,
                    {planSeries, factSeries}),
        QStringLiteral("Часы дополнительной нагрузки каждого преподавателя, план и факт."));
    // The totals row is added after the chart is built, so it is never a category.
    table << QStringList{
        QStringLiteral("Итого"), QString(), QString(), QString(), QString(), QString(),
        hoursText(plan + fact)};
    page.addTable({QStringLiteral("Преподаватель"), QStringLiteral("Полугодие"),
                   QStringLiteral("Тип часов"), QStringLiteral("Назначение"),
                   QStringLiteral("За что"), QStringLiteral("План / факт"), QStringLiteral("Часы")},
                  table, true, {6});
    return {200, page.toUtf8()};
}

// --- the department reports list

ReportReply ReportPages::folder(const QueryItems &items)
{
    // The items must equal this list exactly, order included. Any extra, missing or reordered
    // parameter gives 400.
    const QueryItems expected = {{QStringLiteral("ItemPath"), kFolderItem},
                                 {QStringLiteral("ViewMode"), QStringLiteral("List")}};
    if (items != expected)
        return badRequest(
            QStringLiteral("Список отчётов кафедры открывается адресом:"),
            {kFolderPath + QStringLiteral("?ItemPath=%2fVUZ%2fKafedra&ViewMode=List")});

    // The current year id comes from the view's first row. With no row, the null value turns into
    // 0 through toInt.
    const int year = mDb.value(QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"),
                               {}, QStringLiteral("id_a_year"))
                         .toInt();
    // Only Report_url rows whose report_prog is kafedra are listed, in id order.
    const ReportTable reports =
        mDb.query(QStringLiteral("SELECT id_report_url, n_report FROM Report_url WHERE report_prog "
                                 "= 'kafedra' ORDER BY id_report_url"));
    const ReportTable departments =
        mDb.query(QStringLiteral("SELECT id_kafedra, f1 FROM kafedra ORDER BY f1"));

    HtmlPage page(QStringLiteral("Отчёты кафедры"));
    page.addFact(QStringLiteral("Текущий учебный год:"), yearName(year));
    page.addHeading(QStringLiteral("Отчёты"));
    QList<QStringList> list;
    for (int r = 0; r < reports.rows.size(); ++r)
        list << QStringList{reports.value(r, QStringLiteral("id_report_url")).toString(),
                            reports.value(r, QStringLiteral("n_report")).toString()};
    // An extra row with an empty number cell follows the Report_url rows.
    list << QStringList{QString(), QStringLiteral("Дополнительная нагрузка кафедры")};
    page.addTable({QStringLiteral("№"), QStringLiteral("Отчёт")}, list, false, {0});
    page.addParagraph(
        QStringLiteral("Индивидуальный план открывается из окна «Отчет индивидуальный план "
                       "преподавателя» программы ZELK."),
        QStringLiteral("note"));

    page.addHeading(QStringLiteral("Отчёты кафедр за текущий учебный год"));
    QList<QStringList> links;
    // Each department gets links to three reports for the current year. The key names match each
    // report's reportKinds entry, so viewer accepts the links.
    for (int r = 0; r < departments.rows.size(); ++r) {
        const QString id = departments.value(r, QStringLiteral("id_kafedra")).toString();
        const QString y = QString::number(year);
        // The department name goes through htmlText, while the other cells are built as markup.
        links << QStringList{
            htmlText(departments.value(r, QStringLiteral("f1")).toString()),
            QStringLiteral("<a href=\"%1\">Фактическая нагруженность</a>")
                .arg(viewerLink(QStringLiteral("sv_zelk_2"),
                                QStringLiteral("year=%1&amp;kaf=%2").arg(y, id))),
            QStringLiteral("<a href=\"%1\">По учебному плану</a>")
                .arg(viewerLink(QStringLiteral("zelk_educ_sh_RS"),
                                QStringLiteral("id_a_year=%1&amp;id_kafedra=%2").arg(y, id))),
            QStringLiteral("<a href=\"%1\">Дополнительная нагрузка</a>")
                .arg(viewerLink(QStringLiteral("sv_zelk_2_1_kaf"),
                                QStringLiteral("year=%1&amp;id_kafedra=%2").arg(y, id)))};
    }
    page.addTable({QStringLiteral("Кафедра"), QStringLiteral("Нагрузка"),
                   QStringLiteral("Учебный план"), QStringLiteral("Дополнительная")},
                  links, false, {}, {0, 1, 2, 3});
    // The department count figure is added last, after both tables.
    page.addFigure(QStringLiteral("Кафедр"), QStringLiteral("departments"),
                   QString::number(departments.rows.size()));
    return {200, page.toUtf8()};
}

ReportReply ReportPages::index()
{
    HtmlPage page(QStringLiteral("Сервер отчётов ZELK"));
    // Raw HTML link to the folder list, with &amp; between the parameters inside the attribute.
    page.addHtml(
        QStringLiteral("<p><a href=\"") + kFolderPath +
        QStringLiteral("?ItemPath=%2fVUZ%2fKafedra&amp;ViewMode=List\">Отчёты кафедры</a></p>"));
    return {200, page.toUtf8()};
}
