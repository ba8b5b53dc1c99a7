/*
 * Builds a whole university's data in a database file of the embedded server. Once the file is
 * built and opened, one SQLite transaction receives the generated rows, written by prepared
 * inserts rather than T-SQL; then the server logins, role and rights are created through the
 * engine and statistics are gathered. UniversityFiller holds the sizes derived from the scale, one
 * seeded random sequence and the lists that later steps draw on: the faculty of each department,
 * specialities, groups by intake, staff by year, curricula and elective streams. generate() calls
 * the fill steps in one fixed order, each reading what earlier steps left, so a seed and scale
 * give the same rows again.
 */
#include "universitygenerator.h"

#include "seededrandom.h"

#include "base/dberror.h"
#include "builder/demodatabase.h"
#include "engine/olmengine.h"

#include <QCryptographicHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <variant>
#include <vector>

namespace {

// ---- writing rows ----------------------------------------------------------------------------

using Value = std::variant<std::nullptr_t, qint64, double, QByteArray>;

// Text goes in as UTF-8 bytes; row() binds the QByteArray with its exact length, so no terminator
// is needed.
Value text(const QString &s)
{
    return s.toUtf8();
}
Value text(const char *s)
{
    return QByteArray(s);
}
// Ids, flags and counts bind as 64-bit integers; hours and rates need real() so that they bind as
// floating point.
Value number(qint64 v)
{
    return v;
}
Value real(double v)
{
    return v;
}
// Binds SQL NULL: row() sends any alternative other than integer, real and text to
// sqlite3_bind_null.
constexpr std::nullptr_t null = nullptr;

// One prepared INSERT of a table, stepped once per row. The tables are filled straight through
// SQLite inside one transaction: going through the T-SQL translator for every row would cost
// minutes at this size.
class Inserter
{
public:
    // Prepares one statement from the table and column list; three columns give VALUES (?, ?, ?).
    // The quotes let a table named group, an SQL keyword, be used. A failing prepare, such as one
    // naming an unknown column, throws DbError carrying the SQL.
    Inserter(sqlite3 *db, const char *table, const QStringList &columns)
        : mDb(db), mTable(QString::fromUtf8(table))
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        const QByteArray sql =
            QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                .arg(mTable, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")))
                .toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &mStatement, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), QString::fromUtf8(sql));
        // Kept only for the check in row().
        mColumns = int(columns.size());
    }
    // Copying is forbidden so that two objects never finalize the same statement.
    ~Inserter() { sqlite3_finalize(mStatement); }
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    // Returns the new row's key.
    qint64 row(std::initializer_list<Value> values)
    {
        // The values must come in the same number and order as the constructor's columns; this
        // check runs in debug builds only.
        Q_ASSERT(int(values.size()) == mColumns);
        // SQLite numbers parameters from 1.
        int index = 1;
        for (const Value &v : values) {
            // The held alternative picks the bind call; SQLITE_TRANSIENT makes SQLite copy the
            // text, because the QByteArray may be a temporary of the initializer list.
            if (const auto *i = std::get_if<qint64>(&v))
                sqlite3_bind_int64(mStatement, index, *i);
            else if (const auto *d = std::get_if<double>(&v))
                sqlite3_bind_double(mStatement, index, *d);
            else if (const auto *t = std::get_if<QByteArray>(&v))
                sqlite3_bind_text(mStatement, index, t->constData(), int(t->size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(mStatement, index);
            ++index;
        }
        // A constraint or type failure throws DbError naming the table, and generate() then never
        // reaches its COMMIT.
        if (sqlite3_step(mStatement) != SQLITE_DONE)
            throw DbError(
                QStringLiteral("%1: %2").arg(mTable, QString::fromUtf8(sqlite3_errmsg(mDb))));
        // Resetting readies the statement for the next row; the old bindings remain, but the next
        // call binds every column again.
        sqlite3_reset(mStatement);
        ++mCount;
        // The rowid of the row just written; callers use it where the insert leaves the key to
        // SQLite, as for educ_sh and ZELKkrdt.
        return sqlite3_last_insert_rowid(mDb);
    }

    // Rows written so far; some steps number the next id from it, so the third examination gets id
    // 3.
    qint64 count() const { return mCount; }
    const QString &table() const { return mTable; }

private:
    sqlite3 *mDb;
    QString mTable;
    sqlite3_stmt *mStatement = nullptr;
    int mColumns = 0;
    qint64 mCount = 0;
};

// Splits a comma list and trims each name, so "a, b ,c" gives a, b and c; the names are read as
// Latin-1 and so must be ASCII.
QStringList columns(const char *list)
{
    QStringList result = QString::fromLatin1(list).split(QLatin1Char(','));
    for (QString &c : result)
        c = c.trimmed();
    return result;
}

// sqlite3_exec may run several statements; on failure its message is copied and then released with
// sqlite3_free before DbError is thrown with the SQL.
void execRaw(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        throw DbError(message, QString::fromUtf8(sql));
    }
}

// The stored date form, zero-padded: date(7, 3, 5) gives 0007-03-05 00:00:00.000.
QString date(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3 00:00:00.000")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// How the server hands out working logins and passwords: every character lowered by one.
QString lowered(const QString &s)
{
    QString result = s;
    // Each UTF-16 unit is decremented, so bc2 becomes ab1.
    for (QChar &c : result)
        c = QChar(char16_t(c.unicode() - 1));
    return result;
}

// Hashes the UTF-8 bytes with MD5 and returns 32 uppercase hex digits, the form in which pass_md5
// is written.
QString md5Upper(const QString &s)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// ---- names -------------------------------------------------------------------------------

const char *const kSurnames[] = {
    "Иванов",  "Смирнов", "Кузнецов", "Попов",       "Васильев", "Петров",    "Соколов", "Михайлов",
    "Новиков", "Фёдоров", "Морозов",  "Волков",      "Алексеев", "Лебедев",   "Семёнов", "Егоров",
    "Павлов",  "Козлов",  "Степанов", "Николаев",    "Орлов",    "Андреев",   "Макаров", "Никитин",
    "Захаров", "Зайцев",  "Соловьёв", "Борисов",     "Яковлев",  "Григорьев", "Романов", "Воробьёв",
    "Сергеев", "Кузьмин", "Фролов",   "Александров", "Дмитриев", "Королёв",   "Гусев",   "Киселёв"};
const char *const kMaleNames[] = {"Александр", "Дмитрий", "Максим",  "Сергей",  "Андрей",
                                  "Алексей",   "Артём",   "Илья",    "Кирилл",  "Михаил",
                                  "Никита",    "Матвей",  "Роман",   "Егор",    "Арсений",
                                  "Иван",      "Денис",   "Евгений", "Тимофей", "Владимир"};
const char *const kFemaleNames[] = {"Анастасия", "Мария",    "Анна",     "Виктория", "Екатерина",
                                    "Наталья",   "Марина",   "Полина",   "Дарья",    "Алиса",
                                    "Ксения",    "Елена",    "Ольга",    "Татьяна",  "Ирина",
                                    "Юлия",      "Светлана", "Вероника", "Алина",    "Людмила"};
const char *const kPatronymicBases[] = {"Александров", "Дмитриев", "Сергеев",  "Андреев",
                                        "Алексеев",    "Михайлов", "Иванов",   "Владимиров",
                                        "Николаев",    "Петров",   "Викторов", "Олегов"};
// Department names cycle through these fields by id, so department 31 has the same field as
// department 1.
const char *const kFields[] = {"прикладной математики",
                               "информатики",
                               "программной инженерии",
                               "высшей математики",
                               "физики",
                               "химии",
                               "экономической теории",
                               "менеджмента",
                               "маркетинга",
                               "финансов и кредита",
                               "бухгалтерского учёта",
                               "истории",
                               "философии",
                               "иностранных языков",
                               "русского языка",
                               "физической культуры",
                               "строительных конструкций",
                               "архитектуры",
                               "электротехники",
                               "механики",
                               "теплотехники",
                               "транспорта",
                               "экологии",
                               "биологии",
                               "педагогики",
                               "психологии",
                               "права",
                               "социологии",
                               "журналистики",
                               "дизайна"};
// fillDisciplines takes subject (department × 7 + k) modulo the count of subjects, so neighbouring
// departments start at different subjects.
const char *const kSubjects[] = {"Математический анализ",
                                 "Линейная алгебра",
                                 "Физика",
                                 "Химия",
                                 "Программирование",
                                 "Базы данных",
                                 "Компьютерные сети",
                                 "Экономика",
                                 "Менеджмент",
                                 "Маркетинг",
                                 "Бухгалтерский учёт",
                                 "История",
                                 "Философия",
                                 "Иностранный язык",
                                 "Русский язык",
                                 "Физическая культура",
                                 "Строительная механика",
                                 "Архитектура зданий",
                                 "Электротехника",
                                 "Теоретическая механика",
                                 "Теплотехника",
                                 "Логистика",
                                 "Экология",
                                 "Биология",
                                 "Педагогика",
                                 "Психология",
                                 "Правоведение",
                                 "Социология",
                                 "Журналистика",
                                 "Дизайн",
                                 "Статистика",
                                 "Операционные системы",
                                 "Финансы",
                                 "Налоги и налогообложение",
                                 "Инженерная графика",
                                 "Материаловедение"};
// Speciality names cycle through these by id; the profile number added after each keeps the names
// distinct.
const char *const kSpecialities[] = {"Прикладная информатика",
                                     "Экономика",
                                     "Менеджмент",
                                     "Строительство",
                                     "Электроэнергетика",
                                     "Юриспруденция",
                                     "Педагогическое образование",
                                     "Психология",
                                     "Дизайн",
                                     "Журналистика",
                                     "Химическая технология",
                                     "Экология",
                                     "Машиностроение",
                                     "Транспорт",
                                     "Биотехнология",
                                     "Архитектура"};
// Suffixes chosen by discipline position k modulo eight: positions 0, 8 and 16 get none, while 1
// and 9 get I.
const char *const kRoman[] = {"", " I", " II", " III", " IV", " V", " VI", " VII"};

// One uniform draw over the whole array.
template <std::size_t N> const char *pickName(SeededRandom &random, const char *const (&names)[N])
{
    return names[random.uniform(0, int(N) - 1)];
}

struct Person
{
    QString surname;
    QString name;
    QString patronymic;
};

// Draws in a fixed order: sex, surname, patronymic base, then first name. Moving a draw shifts
// every later value of the seed's sequence.
Person person(SeededRandom &random)
{
    const bool female = random.chance(0.5);
    QString surname = QString::fromUtf8(pickName(random, kSurnames));
    // A female surname takes the feminine ending а.
    if (female)
        surname += QChar(u'а');
    // The patronymic drops the base's last two letters and adds the feminine or masculine ending.
    const QString base = QString::fromUtf8(pickName(random, kPatronymicBases));
    return {
        surname,
        QString::fromUtf8(female ? pickName(random, kFemaleNames) : pickName(random, kMaleNames)),
        base.left(base.size() - 2) + (female ? QStringLiteral("овна") : QStringLiteral("ович"))};
}

// ---- the university --------------------------------------------------------------------

struct Speciality
{
    int id;
    int faculty;
    // fEduc and oZ hold the same number, as each f_educ row written by fillLookupLists has an
    // id_o_z equal to its id.
    int fEduc;
    int oZ;
    QString shortName;
};

struct Group
{
    int id;
    int speciality;
    // admitted is the calendar year of admission; order is the group's number within its intake,
    // counting from 1.
    int admitted;
    int order;
    // students, budget and studying run in parallel, with one entry per student in the order the
    // students were written.
    std::vector<int> students; // ids
    std::vector<int> budget;   // 1 budget, 2 contract, by student
    std::vector<bool> studying;
};

struct PlanRow
{
    // A uch_plan row as written, kept so that the working curricula and the load can repeat it;
    // the discipline id lies in the kafedra's block of twenty.
    int speciality;
    int semester;
    int kafedra;
    int discipline;
    int examination;
    int krdt;
    // Set on the last two of a semester's twelve rows from the third semester on.
    bool elective;
    // Hours of classes by kind; labs, practicals and seminars are either 0 or derived from
    // lectures.
    double lectures, labs, practicals, seminars;
};

// A working curriculum row of a year, with the groups that study by it.
struct YearRow
{
    // educSh is the rowid educ_sh gave the row; row points into mPlan, which must not grow once
    // these exist; groups are indexes into mGroups.
    qint64 educSh;
    int year;
    const PlanRow *row;
    std::vector<int> groups; // indexes
};

// An elective stream: (year, half-year, form of study, department, teacher, discipline, credits,
// control form, number).
using Stream = std::tuple<int, int, int, int, int, int, int, int, int>;

// Semesters 1 and 2 are course 1; semesters 7 and 8 are course 4.
constexpr int courseOf(int semester)
{
    return (semester + 1) / 2;
}
// Odd semesters fall in the first half-year (w_s 1) and even ones in the second.
constexpr int halfOf(int semester)
{
    return semester % 2 == 1 ? 1 : 2;
}
// A year id is an offset from 2000.
constexpr int calendarYear(int yearId)
{
    return 2000 + yearId;
}

// Teacher t belongs to department (t − 1) / 20 + 1, and department d owns discipline ids (d − 1) ×
// 20 + 1 to d × 20; several steps compute ids from these two numbers.
constexpr int kTeachersPerDepartment = 20;
constexpr int kDisciplinesPerDepartment = 20;
// Groups of every course studying in the years of the data were admitted in these years.
constexpr int kFirstAdmission = calendarYear(UniversityGenerator::kFirstYear) - 3;
// kFirstAdmission puts its groups in the fourth course in the first year of data; kLastAdmission
// puts its groups in the first course in the last year.
constexpr int kLastAdmission = calendarYear(UniversityGenerator::kLastYear);

// How big the university is at a scale, 1 being a whole one.
struct Sizes
{
    // Each size rounds to the nearest whole number and has a floor. Scale 1 gives 150 departments,
    // 15 faculties, 120 specialities and 2500 groups; scale 0.01 gives 2 departments, 1 faculty, 1
    // speciality and 25 groups.
    explicit Sizes(double scale)
        : departments(std::max(2, int(150 * scale + 0.5))),
          faculties(std::max(1, (departments + 9) / 10)),
          // Eight per faculty in a whole university; a small one keeps a few groups per intake.
          specialities(std::max(1, std::min(8 * faculties, int(120 * scale + 0.5)))),
          groups(std::max(8, int(2500 * scale + 0.5))), load(400000 * scale),
          registrations(60000 * scale), marks(150000 * scale)
    {
    }

    int departments;
    // Ten departments per faculty, rounded up.
    int faculties;
    int specialities;
    // Aims: the rows come out near them, not exactly.
    int groups;
    // Aimed count of ZELK load records.
    double load;
    // Aimed count of elective registrations.
    double registrations;
    // Aimed count of marks in st_ocenka.
    double marks;
};

// Fills the tables of one university inside an open transaction, one step per table or per
// tables filled together. Each step keeps what the later ones draw on (groups, staff, curricula),
// and all of them draw on one random sequence, so generate() must call them in one fixed order
// for a seed to give the same file. That order also fixes which table gets its first row first,
// which the file keeps as well.
class UniversityFiller
{
public:
    // The seed starts the one random sequence that every step draws from.
    UniversityFiller(sqlite3 *db, std::uint32_t seed, double scale)
        : mDb(db), mRandom(seed), mSizes(scale)
    {
    }

    // a_year, w_s and semester.
    void fillCalendar();
    // The short lists the forms choose from: payers, forms of study, grading scales, control
    // forms, kinds of classes and of hours.
    void fillLookupLists();
    // Program ids, version, university defaults and report addresses.
    void fillProgramSettings();
    // zelk_elements: the hour columns of the load windows, shown ones first.
    void fillLoadColumns();
    // Teachers' positions with their yearly hours and the kinds of additional work.
    void fillPositionsAndAssignments();
    // Faculties and their departments.
    void fillFacultiesAndDepartments();
    // Specialities, each with one form of study.
    void fillSpecialities();
    // Groups every speciality admits each year, their grading scales and their students.
    void fillGroupsAndStudents();
    // The course of each group in each year, and its planned budget and contract students.
    void fillGroupCourses();
    // Teachers and their short and full names.
    void fillTeachers();
    // Who works at which department each year: twenty teachers each, a few of them also
    // part-time at another one.
    void fillStaff();
    // Twenty disciplines per department.
    void fillDisciplines();
    // uch_plan: twelve disciplines a semester; from the second year two of them are elective,
    // and each student registers for one of the two.
    void fillCurricula();
    // educ_sh: the curricula of every year in which some group studies by them.
    void fillWorkingCurricula();
    // Load of fixed disciplines, a lecturer for the stream of all groups of a row and shares of
    // practicals and laboratory work for each group, with the past years' marks.
    void fillFixedLoadAndMarks();
    // Students' registrations for elective disciplines, gathered into streams.
    void fillElectiveRegistrations();
    // The elective streams' load records and their counts of students.
    void fillStreamLoad();
    // Additional load and the filling schedule of every department, year and half-year.
    void fillAdditionalLoadAndSchedule();
    // Users: one per department and the administrator of all of them, with their rights.
    void fillUsers();

    // Rows of the tables counted so far, in the order they were filled.
    const UniversityGenerator::Counts &counts() const { return mCounts; }
    // CREATE LOGIN statements of the server logins the users work under.
    const QStringList &serverLogins() const { return mServerLogins; }

private:
    // Records the table's rows at the moment of the call, so it must follow that table's last row.
    void count(const Inserter &inserter) { mCounts.append({inserter.table(), inserter.count()}); }

    sqlite3 *mDb;
    SeededRandom mRandom;
    const Sizes mSizes;
    UniversityGenerator::Counts mCounts;

    // Index 0 is unused so that a department id indexes the vector directly.
    std::vector<int> mFacultyOfDepartment; // by department id
    // Speciality id i sits at index i − 1, which fillElectiveRegistrations relies on.
    std::vector<Speciality> mSpecialities;
    // A group's id is its index plus one; mGroupsByAdmission and YearRow keep the indexes.
    std::vector<Group> mGroups;
    // The groups of one intake, which together study a curriculum row in a given year.
    std::map<std::pair<int, int>, std::vector<int>>
        mGroupsByAdmission;                                 // (speciality, admitted) → indexes
    // A teacher with a second post appears under both departments; a missing key means the
    // department has nobody that year, and the load steps skip it.
    std::map<std::pair<int, int>, std::vector<int>> mStaff; // (year, department) → teacher ids
    std::vector<PlanRow> mPlan;
    std::vector<YearRow> mYearRows;
    // Ordered by the whole key, so fillStreamLoad writes the streams in the same order for a seed;
    // the value holds the faculty of the last student counted and the number of students.
    std::map<Stream, std::pair<int, int>> mStreams; // → (faculty, students)
    // Starts with the technical login; fillUsers adds one login per user.
    QStringList mServerLogins{
        QStringLiteral("CREATE LOGIN olm_connect WITH PASSWORD = 'Olm6Connect'")};
};

void UniversityFiller::fillCalendar()
{
    constexpr int kFirstYear = UniversityGenerator::kFirstYear;
    constexpr int kLastYear = UniversityGenerator::kLastYear;
    // One row per year id, with its label, its two calendar years, and a start and end each on the
    // first of September.
    Inserter years(mDb, "a_year", columns("id_a_year, p32, sh_year, u_god, beg_date, end_date"));
    for (int y = kFirstYear; y <= kLastYear; ++y)
        years.row({number(y),
                   text(QStringLiteral("%1/%2").arg(calendarYear(y)).arg(calendarYear(y) + 1)),
                   number(calendarYear(y)), number(calendarYear(y) + 1),
                   text(date(calendarYear(y), 9, 1)), text(date(calendarYear(y) + 1, 9, 1))});
    count(years);
    Inserter ws(mDb, "w_s", columns("id_w_s, p42, ws_sort"));
    ws.row({number(1), text("Первое полугодие"), number(1)});
    ws.row({number(2), text("Второе полугодие"), number(2)});
    Inserter semesters(mDb, "semester", columns("id_semester, p43, id_w_s, kurs"));
    // Eight semesters, each tied to its half-year and course by halfOf and courseOf.
    for (int s = 1; s <= 8; ++s)
        semesters.row({number(s), text(QStringLiteral("%1 семестр").arg(s)), number(halfOf(s)),
                       number(courseOf(s))});
}

void UniversityFiller::fillLookupLists()
{
    // Payer 0 means none given; the staff and load rows use 1.
    Inserter kassa(mDb, "Kassa", columns("id_kassa, name"));
    kassa.row({number(0), text("Не указано")});
    kassa.row({number(1), text("Университет")});
    kassa.row({number(2), text("Колледж")});
    // Forms of study 1 to 3, each with an id_o_z equal to its id.
    Inserter fEduc(mDb, "f_educ", columns("id_f_educ, p108, id_o_z"));
    fEduc.row({number(1), text("Очная"), number(1)});
    fEduc.row({number(2), text("Заочная"), number(2)});
    fEduc.row({number(3), text("Очно-заочная"), number(3)});
    Inserter ebe(mDb, "ebe_var", columns("id_ebe_var, n_ebe_var"));
    ebe.row({number(1), text("Пятибалльная")});
    ebe.row({number(2), text("Рейтинговая (100 баллов)")});
    ebe.row({number(3), text("Зачтено / не зачтено")});
    Inserter bk(mDb, "bk", columns("id_bk, name"));
    bk.row({number(1), text("Бюджет")});
    bk.row({number(2), text("Контракт")});
    Inserter exams(mDb, "examination", columns("id_examination, examination"));
    // Ids follow the order written, so 1 is the first entry; the fixed load gives group
    // consultations only to rows with examination 1.
    for (const char *e : {"Экзамен", "Зачёт", "Дифференцированный зачёт", "Курсовая работа"})
        exams.row({number(exams.count() + 1), text(e)});
    Inserter kinds(mDb, "vid_zaniatiy", columns("id_vid_zaniatiy, name_vid_zaniatiy"));
    for (const char *k : {"Лекционные занятия", "Лабораторные занятия", "Практические занятия",
                          "Семинарские занятия"})
        kinds.row({number(kinds.count() + 1), text(k)});
    // TypeChasov gets no explicit id; load rows refer to kinds 1 to 3.
    Inserter types(mDb, "TypeChasov", columns("n_type_chasov"));
    for (const char *t : {"Основные", "Почасовые", "Совместительство"})
        types.row({text(t)});
}

void UniversityFiller::fillProgramSettings()
{
    // Programs 20 and 29 are the ones user_prog grants in fillUsers.
    Inserter progs(mDb, "prog_list", columns("id_prog_list, n_prog"));
    progs.row({number(20), text("Назначения дополнительной нагрузки")});
    progs.row({number(29), text("График распределения нагрузки кафедр")});
    Inserter versions(mDb, "OLMProgVersion", columns("prog, version"));
    versions.row({text("OLM 6"), number(28)});
    Inserter defaults(mDb, "VuzDefaults", columns("id_vuz_defaults, n_field, id_field, comment"));
    // Setting 22 holds its value as text and setting 60 as a number; the other column stays null.
    defaults.row({number(22), text("http://localhost"), null, text("Адрес сервера отчётов")});
    defaults.row({number(60), null, number(1), text("Показывать форму обучения в должностях ППС")});
    Inserter reports(mDb, "Report_url",
                     columns("id_report_url, report_prog, report_url, n_report"));
    // QString::arg fills only the lowest-numbered marker, %1, so the URL-escaped %2f sequences
    // stay; r = 3 gives report_3 in the path.
    for (int r = 1; r <= 4; ++r)
        reports.row({number(r), text("kafedra"),
                     text(QStringLiteral("http://localhost/ReportServer/Pages/"
                                         "ReportViewer.aspx?%2fVUZ%2freport_%1&rs:Command=Render")
                              .arg(r)),
                     text(QStringLiteral("Отчёт кафедры %1").arg(r))});
}

void UniversityFiller::fillLoadColumns()
{
    Inserter elements(
        mDb, "zelk_elements",
        columns("r_element, n_element, visible, order_pole, formula, short_n_element"));
    const char *const shown[][3] = {{"n_lk", "Лекционные", "Лк"},
                                    {"n_lb", "Лабораторные", "Лб"},
                                    {"n_pr", "Практические", "Пр"},
                                    {"n_sem", "Семинарские", "Сем"},
                                    {"prov_reyt", "Прием зачета", "Зач"},
                                    {"irs", "ИРС", "ИРС"},
                                    {"manual_kp", "Курсовая работа", "КР"},
                                    {"ind_zan", "Индивид. занятия", "ИЗ"},
                                    {"groupKonsult", "Групповые консультации", "ГК"},
                                    {"indivKonsult", "Индивид. консультации", "ИК"},
                                    {"srsPriemKontrol", "СРС приём и контроль", "СРС"},
                                    {"prochie", "Прочие", "Пр."}};
    // Shown columns come first, with visible 1 and order_pole 1 to 12; the hidden ones follow with
    // visible 0 and order_pole 13 to 17, their own name serving as every label.
    for (const auto &e : shown)
        elements.row(
            {text(e[0]), text(e[1]), number(1), number(elements.count() + 1), null, text(e[2])});
    for (const char *hidden : {"gr_kons", "ind_kons", "recenth_reyt", "rukov_d_proj", "recenth_dp"})
        elements.row({text(hidden), text(hidden), number(0), number(elements.count() + 1), null,
                      text(hidden)});
}

void UniversityFiller::fillPositionsAndAssignments()
{
    // Five positions, written for the first year only, with yearly hours from 900 down to 700;
    // fillStaff refers to them by the numbers 1 to 5 in this order.
    Inserter positions(mDb, "ZELK_doljnost", columns("id_a_year, n_doljnost, chasy"));
    const char *const titles[] = {"Ассистент", "Старший преподаватель", "Доцент", "Профессор",
                                  "Заведующий кафедрой"};
    const int hours[] = {900, 850, 800, 750, 700};
    for (int p = 0; p < 5; ++p)
        positions.row({number(UniversityGenerator::kFirstYear), text(titles[p]), number(hours[p])});
    // Four kinds of additional work; ZELKDop rows pick one of 1 to 4.
    Inserter assignments(mDb, "ZELK_naznachenie", columns("ZELK_naznachenie"));
    for (const char *a :
         {"Руководство аспирантами", "Олимпиады", "Приёмная комиссия", "Профориентация"})
        assignments.row({text(a)});
}

void UniversityFiller::fillFacultiesAndDepartments()
{
    const int departments = mSizes.departments;
    const int faculties = mSizes.faculties;
    // One slot per department id, plus the unused slot 0.
    mFacultyOfDepartment.assign(std::size_t(departments) + 1, 0);
    Inserter faculty(mDb, "faculty", columns("id_faculty, Faculty, short_name"));
    for (int f = 1; f <= faculties; ++f)
        faculty.row({number(f), text(QStringLiteral("Факультет №%1").arg(f)),
                     text(QStringLiteral("Ф%1").arg(f))});
    count(faculty);
    Inserter kafedra(mDb, "kafedra", columns("id_kafedra, f1, short_name, id_faculty"));
    for (int d = 1; d <= departments; ++d) {
        // Spreads departments evenly over faculties: with 150 departments and 15 faculties,
        // departments 1 to 10 go to faculty 1 and 11 to 20 to faculty 2.
        mFacultyOfDepartment[std::size_t(d)] = (d - 1) * faculties / departments + 1;
        const QString field = QString::fromUtf8(kFields[(d - 1) % std::size(kFields)]);
        kafedra.row({number(d), text(QStringLiteral("Кафедра %1 №%2").arg(field).arg(d)),
                     text(QStringLiteral("К%1").arg(d)),
                     number(mFacultyOfDepartment[std::size_t(d)])});
    }
    count(kafedra);
}

void UniversityFiller::fillSpecialities()
{
    const int faculties = mSizes.faculties;
    Inserter speciality(
        mDb, "speciality",
        columns("id_speciality, code, n_speciality, short_name, id_faculty, id_f_educ"));
    for (int id = 1; id <= mSizes.specialities; ++id) {
        // Specialities go round the faculties, and k counts the earlier ones of the same faculty:
        // with 15 faculties, speciality 17 is the second of faculty 2 and gets code 02.03.02.
        const int f = (id - 1) % faculties + 1;
        const int k = (id - 1) / faculties;
        const double form = mRandom.unit();
        // One draw per speciality: 70 % are full-time (1), 20 % form 2 and 10 % form 3.
        const int fEduc = form < 0.7 ? 1 : form < 0.9 ? 2 : 3;
        const QString shortName = QStringLiteral("С%1").arg(id);
        mSpecialities.push_back({id, f, fEduc, fEduc, shortName});
        speciality.row({number(id),
                        text(QStringLiteral("%1.03.%2")
                                 .arg(f, 2, 10, QLatin1Char('0'))
                                 .arg(k + 1, 2, 10, QLatin1Char('0'))),
                        text(QString::fromUtf8(kSpecialities[(id - 1) % std::size(kSpecialities)]) +
                             QStringLiteral(" (профиль %1)").arg(id)),
                        text(shortName), number(f), number(fEduc)});
    }
    count(speciality);
}

void UniversityFiller::fillGroupsAndStudents()
{
    // Groups per intake chosen so that the total lands near the aimed groups: the aim divided by
    // the specialities times the number of admission years.
    const double perIntake =
        double(mSizes.groups) /
        double(mSpecialities.size() * std::size_t(kLastAdmission - kFirstAdmission + 1));
    Inserter group(mDb, "group",
                   columns("id_group, p20, id_speciality, god_post, id_sub_group_int"));
    Inserter grades(mDb, "g_s", columns("id_group, id_ebe_var"));
    Inserter student(mDb, "student", columns("id_student, fio, id_group, id_bk, status"));
    int studentId = 0;
    for (int admitted = kFirstAdmission; admitted <= kLastAdmission; ++admitted) {
        for (const Speciality &sp : mSpecialities) {
            // around() keeps the mean, and each speciality admits at least one group every year.
            const int groupCount = std::max(1, mRandom.around(perIntake));
            for (int order = 1; order <= groupCount; ++order) {
                // The id is fixed before push_back as the current size plus one.
                Group g{int(mGroups.size()) + 1, sp.id, admitted, order, {}, {}, {}};
                group.row({number(g.id),
                           text(QStringLiteral("%1-%2-%3")
                                    .arg(sp.shortName)
                                    .arg(admitted % 100)
                                    .arg(order)),
                           number(sp.id), number(admitted), number(order)});
                // 80 % of groups use grading scale 1, 15 % scale 2 and 5 % scale 3.
                const double scaleKind = mRandom.unit();
                grades.row({number(g.id), number(scaleKind < 0.8 ? 1 : scaleKind < 0.95 ? 2 : 3)});
                // Between 15 and 30 students; each one's name, payer and status are drawn in that
                // order.
                const int size = mRandom.uniform(15, 30);
                for (int s = 0; s < size; ++s) {
                    const Person p = person(mRandom);
                    // One student in four pays a contract (2); 95 % are studying (status 1), and
                    // the rest later get null marks.
                    const int payment = mRandom.chance(0.25) ? 2 : 1;
                    const bool studying = mRandom.chance(0.95);
                    student.row({number(++studentId),
                                 text(p.surname + QLatin1Char(' ') + p.name + QLatin1Char(' ') +
                                      p.patronymic),
                                 number(g.id), number(payment), number(studying ? 1 : 0)});
                    g.students.push_back(studentId);
                    g.budget.push_back(payment);
                    g.studying.push_back(studying);
                }
                // Taken before push_back, so the index is that of the group just built.
                mGroupsByAdmission[{sp.id, admitted}].push_back(int(mGroups.size()));
                mGroups.push_back(std::move(g));
            }
        }
    }
    count(group);
    count(grades);
    count(student);
}

void UniversityFiller::fillGroupCourses()
{
    Inserter course(mDb, "g_r_y", columns("id_group, id_a_year, id_rate"));
    Inserter planned(mDb, "ZELK_gr_kolst", columns("id_group, id_rate, kol_b, kol_k"));
    for (const Group &g : mGroups) {
        for (int y = UniversityGenerator::kFirstYear; y <= UniversityGenerator::kLastYear; ++y) {
            // The course is the number of years since admission plus one; only courses 1 to 4 get
            // a row, so a group appears in at most four years.
            const int rate = calendarYear(y) - g.admitted + 1;
            if (rate >= 1 && rate <= 4)
                course.row({number(g.id), number(y), number(rate)});
        }
        // The planned counts are the same for all four courses: the group's size minus its
        // contract students as budget, and those contract students.
        for (int rate = 1; rate <= 4; ++rate) {
            const int size = int(g.students.size());
            const int contract = int(std::count(g.budget.begin(), g.budget.end(), 2));
            planned.row({number(g.id), number(rate), number(size - contract), number(contract)});
        }
    }
    count(course);
    count(planned);
}

void UniversityFiller::fillTeachers()
{
    // Twenty teachers per department, numbered so that each department's block is consecutive.
    const int teacherCount = mSizes.departments * kTeachersPerDepartment;
    Inserter teacher(mDb, "teacher", columns("id_teacher, p26, p27, p28, uch_stepen"));
    Inserter fio(mDb, "t_fio", columns("id_teacher, t_fio, s_t_fio"));
    for (int t = 1; t <= teacherCount; ++t) {
        const Person p = person(mRandom);
        // 15 % of teachers get a doctor's degree, 40 % a candidate's, and the rest none.
        const double degree = mRandom.unit();
        teacher.row({number(t), text(p.surname), text(p.name), text(p.patronymic),
                     degree < 0.15   ? text("д.н., профессор")
                     : degree < 0.55 ? text("к.н., доцент")
                                     : Value(null)});
        // The short form is the surname with the initials of name and patronymic; the full form
        // has all three words.
        fio.row({number(t),
                 text(p.surname + QLatin1Char(' ') + p.name.left(1) + QLatin1Char('.') +
                      p.patronymic.left(1) + QLatin1Char('.')),
                 text(p.surname + QLatin1Char(' ') + p.name + QLatin1Char(' ') + p.patronymic)});
    }
    count(teacher);
    count(fio);
}

void UniversityFiller::fillStaff()
{
    constexpr int kFirstYear = UniversityGenerator::kFirstYear;
    constexpr int kLastYear = UniversityGenerator::kLastYear;
    const int departments = mSizes.departments;
    const int teacherCount = departments * kTeachersPerDepartment;
    Inserter works(mDb, "teacher_kafedra",
                   columns("id_teacher, id_kafedra, id_a_year, stavka, id_zelk_doljnost"));
    Inserter pps(mDb, "ZELK_pps",
                 columns("id_a_year, id_kafedra, id_teacher, id_zelk_doljnost, id_f_educ, "
                         "skor_stavka, id_kassa"));
    for (int t = 1; t <= teacherCount; ++t) {
        const int home = (t - 1) / kTeachersPerDepartment + 1;
        const int rank = (t - 1) % kTeachersPerDepartment;
        // Rank 0 of a department's block is the head (position 5); ranks 1 to 3 get position 4, 4
        // to 9 position 3, 10 to 14 position 2, and 15 to 19 position 1.
        const int position = rank == 0 ? 5 : rank < 4 ? 4 : rank < 10 ? 3 : rank < 15 ? 2 : 1;
        // Some teachers join after the first year, some leave before the last.
        const int from =
            mRandom.chance(0.9) ? kFirstYear : mRandom.uniform(kFirstYear + 1, kLastYear);
        // When from is already the last year, uniform(from, kLastYear − 1) has its high below its
        // low and returns from, so to never falls below from.
        const int to = mRandom.chance(0.9) ? kLastYear : mRandom.uniform(from, kLastYear - 1);
        // One teacher in ten also works at a second department drawn from all of them; 0 means
        // none.
        const int second = mRandom.chance(0.1) ? mRandom.uniform(1, departments) : 0;
        for (int y = from; y <= to; ++y) {
            for (int d : {home, second}) {
                if (d == 0 || (d == second && second == home))
                    continue;
                // Full rate at home, except half rate for ranks 6 and 13; 0.25 at the second
                // department.
                const double rate = d == home ? (rank % 7 == 6 ? 0.5 : 1.0) : 0.25;
                works.row({number(t), number(d), number(y), real(rate), number(position)});
                pps.row({number(y), number(d), number(t), number(position), number(1), real(rate),
                         number(1)});
                // Lists the teacher under this department and year, the list the load and schedule
                // steps pick teachers from.
                mStaff[{y, d}].push_back(t);
            }
        }
    }
    count(works);
    count(pps);
}

void UniversityFiller::fillDisciplines()
{
    Inserter discipline(mDb, "discipline", columns("id_discipline, n_discipline"));
    for (int d = 1; d <= mSizes.departments; ++d) {
        for (int k = 0; k < kDisciplinesPerDepartment; ++k) {
            // Department d's disciplines get consecutive ids: d = 2, k = 0 gives 21.
            const int id = (d - 1) * kDisciplinesPerDepartment + k + 1;
            // For example, d = 1 and k = 3 take subject 10 and the Roman suffix III, followed by
            // the department's tag.
            const QString base = QString::fromUtf8(kSubjects[(d * 7 + k) % std::size(kSubjects)]);
            discipline.row(
                {number(id), text(base + QString::fromUtf8(kRoman[k % std::size(kRoman)]) +
                                  QStringLiteral(" (К%1)").arg(d))});
        }
    }
    count(discipline);
}

void UniversityFiller::fillCurricula()
{
    const int departments = mSizes.departments;
    Inserter standard(mDb, "uch_plan",
                      columns("id_speciality, id_semester, id_kafedra, id_discipline, "
                              "id_examination, krdt, isSelect, p51, p52, p53, seminar, rzr"));
    for (const Speciality &sp : mSpecialities) {
        // The departments of the speciality's own faculty.
        std::vector<int> own;
        for (int d = 1; d <= departments; ++d)
            if (mFacultyOfDepartment[std::size_t(d)] == sp.faculty)
                own.push_back(d);
        for (int semester = 1; semester <= 8; ++semester) {
            std::vector<int> taken;
            // Twelve rows per semester; from semester 3 on, rows 10 and 11 are the electives.
            for (int k = 0; k < 12; ++k) {
                int kafedra;
                int discipline;
                // 60 % of the time from the own faculty, otherwise from any department; a
                // discipline already in this semester is drawn again, so the twelve are distinct,
                // and each retry uses further draws.
                do {
                    kafedra =
                        mRandom.chance(0.6) ? mRandom.pick(own) : mRandom.uniform(1, departments);
                    discipline = (kafedra - 1) * kDisciplinesPerDepartment +
                                 mRandom.uniform(1, kDisciplinesPerDepartment);
                } while (std::find(taken.begin(), taken.end(), discipline) != taken.end());
                taken.push_back(discipline);
                // Credits run from 2 to 6, and lectures are 2 × credits × a factor of 3 to 6
                // hours: 4 credits with factor 5 give 40.
                const int credits = mRandom.uniform(2, 6);
                const double lectures = 2.0 * credits * mRandom.uniform(3, 6);
                // The initializer order fixes the draw order: examination, then labs, practicals
                // and seminars. Labs equal the lectures half the time, practicals are half the
                // lectures 70 % of the time, and seminars half the lectures 20 % of the time.
                PlanRow row{sp.id,
                            semester,
                            kafedra,
                            discipline,
                            mRandom.uniform(1, 3),
                            credits,
                            semester >= 3 && k >= 10,
                            lectures,
                            mRandom.chance(0.5) ? lectures : 0.0,
                            mRandom.chance(0.7) ? lectures / 2 : 0.0,
                            mRandom.chance(0.2) ? lectures / 2 : 0.0};
                mPlan.push_back(row);
                standard.row({number(row.speciality), number(row.semester), number(row.kafedra),
                              number(row.discipline), number(row.examination), number(row.krdt),
                              number(row.elective ? 1 : 0), real(row.lectures), real(row.labs),
                              real(row.practicals), real(row.seminars), real(0)});
            }
        }
    }
    count(standard);
}

void UniversityFiller::fillWorkingCurricula()
{
    Inserter working(mDb, "educ_sh",
                     columns("id_a_year, id_semester, id_speciality, id_kafedra, id_discipline, "
                             "id_examination, krdt, isSelect, p51, p52, p53, seminar, srs, "
                             "interactive, ind_z, rzr, p54"));
    for (int y = UniversityGenerator::kFirstYear; y <= UniversityGenerator::kLastYear; ++y) {
        for (const PlanRow &row : mPlan) {
            // The intake that takes this semester in year y: semester 5 is course 3, so it is the
            // groups admitted two calendar years before.
            const int admitted = calendarYear(y) - courseOf(row.semester) + 1;
            const auto found = mGroupsByAdmission.find({row.speciality, admitted});
            // A row is written only where some group of the speciality was admitted in that year.
            if (found == mGroupsByAdmission.end())
                continue;
            const double classes = row.lectures + row.labs + row.practicals + row.seminars;
            // Independent work fills 36 hours per credit: 4 credits (144) minus 100 hours of
            // classes leaves 44, and a negative result is clamped to 0.
            const double independent = 36.0 * row.krdt - classes;
            const qint64 id = working.row(
                {number(y), number(row.semester), number(row.speciality), number(row.kafedra),
                 number(row.discipline), number(row.examination), number(row.krdt),
                 number(row.elective ? 1 : 0), real(row.lectures), real(row.labs),
                 real(row.practicals), real(row.seminars), real(std::max(0.0, independent)),
                 real(row.lectures / 4), real(0), real(0), number(36 * row.krdt)});
            // Keeps the educ_sh key and the studying groups for the load, marks and registrations.
            mYearRows.push_back({id, y, &row, found->second});
        }
    }
    count(working);
}

void UniversityFiller::fillFixedLoadAndMarks()
{
    constexpr int kLastYear = UniversityGenerator::kLastYear;
    // First pass: counts fixed rows per studying group and, for years before the last two, the
    // students who would get marks, to turn the aims into rates.
    qint64 groupRows = 0;
    qint64 pastStudents = 0;
    for (const YearRow &yr : mYearRows) {
        if (yr.row->elective)
            continue;
        groupRows += qint64(yr.groups.size());
        if (yr.year < kLastYear - 1)
            for (int g : yr.groups)
                pastStudents += qint64(mGroups[std::size_t(g)].students.size());
    }
    // With 400000 aimed records and 100000 group rows, each group gets about 4 shares.
    const double sharesPerGroup = groupRows > 0 ? mSizes.load / double(groupRows) : 0;
    // Each past group row gets marks for all its students with this chance, so the expected count
    // of marks comes near the aim; the chance is capped at 1.
    const double markChance =
        pastStudents > 0 ? std::min(1.0, mSizes.marks / double(pastStudents)) : 0;

    Inserter load(
        mDb, "ZELK",
        columns("id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, n_sem, manual_kp, gr_kons, "
                "ind_zan, ind_kons, prov_reyt, irs, prochie, indivKonsult, groupKonsult, "
                "srsPriemKontrol, interactive, online, offline, isKPV, id_type_chasov, "
                "plan_fakt, id_ebe_var, beg_nedel, end_nedel, Vedomost, OLM_user, OLM_update"));
    Inserter marks(mDb, "st_ocenka",
                   columns("id_student, id_a_year, id_semester, id_discipline, id_examination, "
                           "kredit, id_teacher, ocenka, date_ocenka"));
    for (const YearRow &yr : mYearRows) {
        if (yr.row->elective)
            continue;
        const PlanRow &row = *yr.row;
        // A department with no staff that year gives the row neither load nor marks.
        const auto found = mStaff.find({yr.year, row.kafedra});
        if (found == mStaff.end())
            continue;
        const std::vector<int> &teachers = found->second;
        // One lecturer serves the row's stream of all its groups, gets the lecture share of each
        // group and signs its marks.
        const int lecturer = mRandom.pick(teachers);
        const QString user = QStringLiteral("kaf%1").arg(row.kafedra);
        // The update date falls in June to December of the year's first calendar year.
        const QString updated =
            date(calendarYear(yr.year), mRandom.uniform(6, 12), mRandom.uniform(1, 28));
        // Only past years draw this chance; rows of later years are written with plan_fakt 0 and
        // no draw.
        const int planFakt = yr.year < kLastYear - 1 && mRandom.chance(0.5) ? 1 : 0;
        for (int gi : yr.groups) {
            const Group &g = mGroups[std::size_t(gi)];
            // At least one share, so each group gets its lecture.
            const int shares = std::max(1, mRandom.around(sharesPerGroup));
            for (int s = 0; s < shares; ++s) {
                // Share 0 is the lecture, carrying 0.25 h of prov_reyt and 0.1 h of indivKonsult
                // per student, plus 2 h of groupKonsult when examination is 1. Odd shares carry
                // labs and even ones practicals, and each share after the first carries the
                // seminars. id_type_chasov is 1 nine times in ten.
                const int teacher = s == 0 ? lecturer : mRandom.pick(teachers);
                const bool lecture = s == 0;
                const int students = int(g.students.size());
                load.row({number(yr.educSh),
                          number(teacher),
                          number(g.id),
                          real(lecture ? row.lectures : 0),
                          real(!lecture && s % 2 == 1 ? row.labs : 0),
                          real(!lecture && s % 2 == 0 ? row.practicals : 0),
                          real(!lecture ? row.seminars : 0),
                          real(0),
                          real(0),
                          real(0),
                          real(0),
                          real(lecture ? 0.25 * students : 0),
                          real(0),
                          real(0),
                          real(lecture ? 0.1 * students : 0),
                          real(lecture && row.examination == 1 ? 2 : 0),
                          real(0),
                          real(0),
                          real(0),
                          real(0),
                          number(0),
                          number(mRandom.chance(0.9) ? 1 : mRandom.uniform(2, 3)),
                          number(planFakt),
                          number(1),
                          number(1),
                          number(18),
                          number(0),
                          text(user),
                          text(updated)});
            }
            // Marks go to past years only and to a whole group at once: students no longer
            // studying get a null mark, the others 2 to 5.
            if (yr.year < kLastYear - 1 && mRandom.chance(markChance)) {
                const QString when =
                    date(calendarYear(yr.year) + (halfOf(row.semester) == 1 ? 1 : 1),
                         halfOf(row.semester) == 1 ? 1 : 6, 20);
                for (std::size_t st = 0; st < g.students.size(); ++st)
                    marks.row({number(g.students[st]), number(yr.year), number(row.semester),
                               number(row.discipline), number(row.examination), number(row.krdt),
                               number(lecturer),
                               g.studying[st] ? number(mRandom.uniform(2, 5)) : Value(null),
                               text(when)});
            }
        }
    }
    count(load);
    count(marks);
}

void UniversityFiller::fillElectiveRegistrations()
{
    // The elective rows of each year, speciality and semester: a student picks one of them.
    std::map<std::tuple<int, int, int>, std::vector<const YearRow *>> choices;
    // The elective rows of one year, speciality and semester share their groups, since the groups
    // depend only on the intake.
    for (const YearRow &yr : mYearRows)
        if (yr.row->elective)
            choices[{yr.year, yr.row->speciality, yr.row->semester}].push_back(&yr);
    // Each student of those groups counts once per key as a candidate.
    qint64 candidates = 0;
    for (const auto &[key, rows] : choices)
        for (int g : rows.front()->groups)
            candidates += qint64(mGroups[std::size_t(g)].students.size());
    // Scales the candidates to the aimed registrations, capped at 1.
    const double registerChance =
        candidates > 0 ? std::min(1.0, mSizes.registrations / double(candidates)) : 0;

    Inserter registration(mDb, "DisciplineForStudent",
                          columns("id_student, id_discipline, id_kafedra, id_teacher, "
                                  "id_examination, kredit, subgroup, id_ins_year, "
                                  "id_ins_semester, reg_date"));
    for (const auto &[key, rows] : choices) {
        const auto [year, specialityId, semester] = key;
        // Relies on speciality ids running 1, 2, 3 in mSpecialities.
        const Speciality &sp = mSpecialities[std::size_t(specialityId - 1)];
        // One registration date per key: June for the first half-year, December for the second.
        const QString when =
            date(calendarYear(year), halfOf(semester) == 1 ? 6 : 12, mRandom.uniform(1, 28));
        for (int gi : rows.front()->groups) {
            const Group &g = mGroups[std::size_t(gi)];
            for (std::size_t st = 0; st < g.students.size(); ++st) {
                // Per student, the draws come in this order: the chance, the chosen row, then the
                // teacher.
                if (!mRandom.chance(registerChance))
                    continue;
                const PlanRow &row = *mRandom.pick(rows)->row;
                const auto found = mStaff.find({year, row.kafedra});
                if (found == mStaff.end())
                    continue;
                // Two teachers offer each elective discipline of a year: the first a stream
                // per group, the second one stream for everybody.
                const std::vector<int> &teachers = found->second;
                const bool withFirst = mRandom.chance(0.6);
                // The teachers are fixed per discipline and year: with 20 teachers, discipline 10
                // in year id 5 gives index (70 + 5) mod 20 = 15 for the first and (30 + 5 + 1) mod
                // 20 = 16 for the second.
                const int teacher = teachers[std::size_t(row.discipline * (withFirst ? 7 : 3) +
                                                         year + (withFirst ? 0 : 1)) %
                                             teachers.size()];
                // With the first teacher the stream number is the group's order, so groups of one
                // intake land in separate streams; with the second, every student is in stream 1.
                const int stream = withFirst ? g.order : 1;
                registration.row({number(g.students[st]), number(row.discipline),
                                  number(row.kafedra), number(teacher), number(row.examination),
                                  number(row.krdt), number(stream), number(year),
                                  number(row.semester), text(when)});
                // Registrations with the same key form one stream; the count feeds fillStreamLoad,
                // and the faculty kept is that of the last student counted.
                auto &entry = mStreams[{year, halfOf(row.semester), sp.fEduc, row.kafedra, teacher,
                                        row.discipline, row.krdt, row.examination, stream}];
                entry.first = sp.faculty;
                ++entry.second;
            }
        }
    }
    count(registration);
}

void UniversityFiller::fillStreamLoad()
{
    Inserter records(
        mDb, "ZELKkrdt",
        columns("id_disciplineName, id_a_year, id_kafedra, id_teacher, id_discipline, "
                "id_semester, subgroup, n_lk, n_lb, n_pr, n_sem, prov_reyt, OLM_user, "
                "OLM_update, id_type_chasov, id_examination, id_w_s, plan_fakt, id_o_z, "
                "id_ebe_var, id_vid_zaniatiy, id_f_educ, kredit, tempUpdated, "
                "dop_potokname, Vedomost"));
    Inserter counted(mDb, "ZELK_krdt_kolst",
                     columns("id_zelkkrdt, id_a_year, id_w_s, id_faculty, id_kafedra, "
                             "id_discipline, id_examination, id_vid_zaniatiy, id_teacher, "
                             "subgroup, kol_b, kol_k"));
    // The keys come out in map order.
    for (const auto &[key, entry] : mStreams) {
        const auto [year, half, fEduc, kafedra, teacher, discipline, credits, examination, stream] =
            key;
        // Each stream gets a lecture record (kind 1) and a practical one (kind 3).
        for (int kind : {1, 3}) {
            // Hours are 2 × credits × 4 for lectures and 2 × credits × 3 for practicals: 3 credits
            // give 24 and 18.
            const double hours = 2.0 * credits * (kind == 1 ? 4 : 3);
            const qint64 id =
                records.row({null,
                             number(year),
                             number(kafedra),
                             number(teacher),
                             number(discipline),
                             number(half),
                             number(stream),
                             real(kind == 1 ? hours : 0),
                             real(0),
                             real(kind == 3 ? hours : 0),
                             real(0),
                             real(kind == 1 ? 0.25 * entry.second : 0),
                             text(QStringLiteral("kaf%1").arg(kafedra)),
                             text(date(calendarYear(year), 9, 15)),
                             number(1),
                             number(examination),
                             number(half),
                             number(0),
                             number(fEduc),
                             number(1),
                             number(kind),
                             number(fEduc),
                             number(credits),
                             number(0),
                             kind == 1 ? Value(null) : text(QStringLiteral("практика")),
                             number(0)});
            // A quarter of the stream's students, rounded down, count as contract, so 10 students
            // give 2 contract and 8 budget; each count row carries its record's rowid.
            const int contract = entry.second / 4;
            counted.row({number(id), number(year), number(half), number(entry.first),
                         number(kafedra), number(discipline), number(examination), number(kind),
                         number(teacher), number(stream), number(entry.second - contract),
                         number(contract)});
        }
    }
    count(records);
    count(counted);
}

// One pass writes both tables because the file keeps which table got its first row first, and
// where the first department has no staff in the first year, the schedule's row comes first.
void UniversityFiller::fillAdditionalLoadAndSchedule()
{
    constexpr int kFirstYear = UniversityGenerator::kFirstYear;
    constexpr int kLastYear = UniversityGenerator::kLastYear;
    // Two additional-work rows per half-year where the department has staff, each with a random
    // payer, teacher, 5 to 60 hours and assignment.
    Inserter extra(mDb, "ZELKDop",
                   columns("id_a_year, id_ws, id_kafedra, id_bk, id_teacher, id_type_chasov, "
                           "hour, forWhat, plan_fakt, id_kassa, id_ZELK_naznachenie"));
    Inserter permiss(mDb, "zelkPermiss",
                     columns("id_a_year, id_kafedra, id_ws, begDate, endDate, OLM_update"));
    for (int y = kFirstYear; y <= kLastYear; ++y) {
        for (int d = 1; d <= mSizes.departments; ++d) {
            const auto found = mStaff.find({y, d});
            for (int half = 1; half <= 2; ++half) {
                if (found != mStaff.end())
                    for (int k = 0; k < 2; ++k)
                        extra.row({number(y), number(half), number(d),
                                   number(mRandom.uniform(1, 2)),
                                   number(mRandom.pick(found->second)), number(1),
                                   real(mRandom.uniform(5, 60)),
                                   text(QStringLiteral("Дополнительная работа %1").arg(k + 1)),
                                   number(0), number(1), number(mRandom.uniform(1, 4))});
                // Windows of past years are closed; of the later ones some run to the end
                // of the year, some closed in the autumn and some have no dates yet.
                const int kind = y < kLastYear - 1 ? 1 : d % 3;
                // The calendar year the half-year lies in: the year's first one for half 1, the
                // next one for half 2.
                const int start = calendarYear(y) + (half == 1 ? 0 : 1);
                const Value begin =
                    kind == 2 ? Value(null) : text(date(start, half == 1 ? 6 : 1, 1));
                // Kind 1 opens in June and closes in October for half 1, and runs from January to
                // March for half 2; kind 0 keeps that opening but closes on the 31st of August of
                // the year's second calendar year; kind 2 has neither date.
                const Value end = kind == 2   ? Value(null)
                                  : kind == 0 ? text(date(calendarYear(y) + 1, 8, 31))
                                              : text(date(start, half == 1 ? 10 : 3, 1));
                // Every department, year and half-year gets a schedule row, with or without staff.
                permiss.row({number(y), number(d), number(half), begin, end,
                             text(date(calendarYear(y), 5, 15))});
            }
        }
    }
    count(extra);
    count(permiss);
}

void UniversityFiller::fillUsers()
{
    // The users, the teacher each one is, the departments each may see, and their program rights.
    Inserter users(mDb, "OLMLogin",
                   columns("id_olm_login, login, pass_md5, password_state, work_login, "
                           "work_password, blocked, pass_changed"));
    Inserter teachers(mDb, "OLMTeacher", columns("id_olm_login, id_teacher"));
    Inserter userDepartments(mDb, "User_Kafedra", columns("id_login, id_kafedra"));
    Inserter rights(mDb, "user_prog", columns("id_olm_user, id_prog_list, securitys"));
    auto addUser = [&](int id, const QString &login, const QString &password,
                       const QString &workLogin, const QString &workPassword, int teacher) {
        // The password is written as its uppercase MD5 and the working login and password lowered
        // by one; password_state and pass_changed are fixed.
        users.row({number(id), text(login), text(md5Upper(password)), number(100),
                   text(lowered(workLogin)), text(lowered(workPassword)), number(0),
                   text(date(calendarYear(UniversityGenerator::kLastYear - 1), 8, 25))});
        teachers.row({number(id), number(teacher)});
        // The server login takes the working login and password as given, not lowered.
        mServerLogins.append(
            QStringLiteral("CREATE LOGIN %1 WITH PASSWORD = '%2'").arg(workLogin, workPassword));
    };
    // The administrator is user 1, linked to teacher 1.
    addUser(1, QStringLiteral("admin"), QStringLiteral("Admin2026"), QStringLiteral("zelk_admin"),
            QStringLiteral("AdmPass26"), 1);
    for (int d = 1; d <= mSizes.departments; ++d) {
        // The administrator sees every department.
        userDepartments.row({number(1), number(d)});
        // Department d's user is d + 1, linked to the first teacher of the department's block, its
        // head.
        addUser(d + 1, QStringLiteral("kaf%1").arg(d),
                QStringLiteral("Kaf%1").arg(d) + QStringLiteral("2026"),
                QStringLiteral("zelk_kaf%1").arg(d), QStringLiteral("Kaf%1Pass26").arg(d),
                (d - 1) * kTeachersPerDepartment + 1);
        userDepartments.row({number(d + 1), number(d)});
        // Department users may use program 20; the administrator gets 29 and 20 after the loop.
        rights.row({number(d + 1), number(20), number(1)});
    }
    rights.row({number(1), number(29), number(1)});
    rights.row({number(1), number(20), number(1)});
    count(users);
    count(userDepartments);
}

} // namespace

UniversityGenerator::UniversityGenerator(Options options) : mOptions(std::move(options)) {}

UniversityGenerator::Counts UniversityGenerator::generate()
{
    // The file at the path is built first and then opened through the engine, whose raw SQLite
    // handle the filler writes to.
    buildServerDatabase(mOptions.path);
    const auto engine = OlmEngine::open(mOptions.path);
    engine->setDateConversion(false); // every date below is written in the stored form
    sqlite3 *db = engine->handle();
    // Turns off syncing to disk, which speeds up the bulk writes.
    execRaw(db, "PRAGMA synchronous = OFF");
    // One transaction surrounds all the fills; a step that throws leaves it uncommitted.
    execRaw(db, "BEGIN");

    // The scale is kept above 0 here.
    UniversityFiller filler(db, mOptions.seed, std::max(0.001, mOptions.scale));
    // This order is both the order in which the steps depend on each other and the order of the
    // random draws; changing it changes the file for a seed.
    filler.fillCalendar();
    filler.fillLookupLists();
    filler.fillProgramSettings();
    filler.fillLoadColumns();
    filler.fillPositionsAndAssignments();
    filler.fillFacultiesAndDepartments();
    filler.fillSpecialities();
    filler.fillGroupsAndStudents();
    filler.fillGroupCourses();
    filler.fillTeachers();
    filler.fillStaff();
    filler.fillDisciplines();
    filler.fillCurricula();
    filler.fillWorkingCurricula();
    filler.fillFixedLoadAndMarks();
    filler.fillElectiveRegistrations();
    filler.fillStreamLoad();
    filler.fillAdditionalLoadAndSchedule();
    filler.fillUsers();

    execRaw(db, "COMMIT");
    // The logins run through the engine as T-SQL after the commit, together with the role, grants
    // and memberships added below.
    QStringList serverLogins = filler.serverLogins();
    // Recomputes the department count from the scale to add one role membership per department
    // login.
    const int departments = Sizes(mOptions.scale).departments;
    // Rights as in the demo: the technical login runs the user check only, the department
    // logins read and write the data, the administrator's login owns the database.
    serverLogins << QStringLiteral("GRANT EXECUTE ON GET_USER TO olm_connect")
                 << QStringLiteral("CREATE ROLE zelk_user")
                 << QStringLiteral(
                        "GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON SCHEMA::dbo TO zelk_user")
                 << QStringLiteral("DENY SELECT, INSERT, UPDATE, DELETE ON OLMLogin TO zelk_user")
                 << QStringLiteral(
                        "DENY SELECT, INSERT, UPDATE, DELETE ON OLMLoginLog TO zelk_user")
                 << QStringLiteral("ALTER ROLE db_owner ADD MEMBER zelk_admin");
    for (int d = 1; d <= departments; ++d)
        serverLogins << QStringLiteral("ALTER ROLE zelk_user ADD MEMBER zelk_kaf%1").arg(d);
    // The statements run in list order: logins before the role, and the role before its grants and
    // members.
    for (const QString &login : serverLogins)
        engine->exec(login);
    // Gathers statistics for SQLite's query planner once the data is in.
    execRaw(db, "ANALYZE");
    // The tables passed to count(), in the order they were filled.
    return filler.counts();
}
