#include "universitygenerator.h"

#include "seededrandom.h"

#include "builder/demodatabase.h"
#include "base/dberror.h"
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

Value text(const QString &s)
{
    return s.toUtf8();
}
Value text(const char *s)
{
    return QByteArray(s);
}
Value number(qint64 v)
{
    return v;
}
Value real(double v)
{
    return v;
}
constexpr std::nullptr_t null = nullptr;

// One prepared INSERT of a table, stepped once per row. The tables are filled straight through
// SQLite inside one transaction: going through the T-SQL translator for every row would cost
// minutes at this size.
class Inserter
{
public:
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
        mColumns = int(columns.size());
    }
    ~Inserter() { sqlite3_finalize(mStatement); }
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    // Returns the new row's key.
    qint64 row(std::initializer_list<Value> values)
    {
        Q_ASSERT(int(values.size()) == mColumns);
        int index = 1;
        for (const Value &v : values) {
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
        if (sqlite3_step(mStatement) != SQLITE_DONE)
            throw DbError(
                QStringLiteral("%1: %2").arg(mTable, QString::fromUtf8(sqlite3_errmsg(mDb))));
        sqlite3_reset(mStatement);
        ++mCount;
        return sqlite3_last_insert_rowid(mDb);
    }

    qint64 count() const { return mCount; }
    const QString &table() const { return mTable; }

private:
    sqlite3 *mDb;
    QString mTable;
    sqlite3_stmt *mStatement = nullptr;
    int mColumns = 0;
    qint64 mCount = 0;
};

QStringList columns(const char *list)
{
    QStringList result = QString::fromLatin1(list).split(QLatin1Char(','));
    for (QString &c : result)
        c = c.trimmed();
    return result;
}

void execRaw(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        throw DbError(message, QString::fromUtf8(sql));
    }
}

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
    for (QChar &c : result)
        c = QChar(char16_t(c.unicode() - 1));
    return result;
}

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
const char *const kRoman[] = {"", " I", " II", " III", " IV", " V", " VI", " VII"};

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

Person person(SeededRandom &random)
{
    const bool female = random.chance(0.5);
    QString surname = QString::fromUtf8(pickName(random, kSurnames));
    if (female)
        surname += QChar(u'а');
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
    int fEduc;
    int oZ;
    QString shortName;
};

struct Group
{
    int id;
    int speciality;
    int admitted;
    int order;
    std::vector<int> students; // ids
    std::vector<int> budget;   // 1 budget, 2 contract, by student
    std::vector<bool> studying;
};

struct PlanRow
{
    int speciality;
    int semester;
    int kafedra;
    int discipline;
    int examination;
    int krdt;
    bool elective;
    double lectures, labs, practicals, seminars;
};

int courseOf(int semester)
{
    return (semester + 1) / 2;
}
int halfOf(int semester)
{
    return semester % 2 == 1 ? 1 : 2;
}
int calendarYear(int yearId)
{
    return 2000 + yearId;
}

} // namespace

UniversityGenerator::UniversityGenerator(Options options) : mOptions(std::move(options)) {}

UniversityGenerator::Counts UniversityGenerator::generate()
{
    const double scale = std::max(0.001, mOptions.scale);
    SeededRandom random(mOptions.seed);

    buildServerDatabase(mOptions.path);
    const auto engine = OlmEngine::open(mOptions.path);
    engine->setDateConversion(false); // every date below is written in the stored form
    sqlite3 *db = engine->handle();
    execRaw(db, "PRAGMA synchronous = OFF");
    execRaw(db, "BEGIN");

    Counts counts;
    auto done = [&counts](const Inserter &inserter) {
        counts.append({inserter.table(), inserter.count()});
    };

    const int departments = std::max(2, int(150 * scale + 0.5));
    const int faculties = std::max(1, (departments + 9) / 10);
    const int teachersPerDepartment = 20;
    const int targetGroups = std::max(8, int(2500 * scale + 0.5));
    const double targetLoad = 400000 * scale;
    const double targetRegistrations = 60000 * scale;
    const double targetMarks = 150000 * scale;
    const int firstAdmission = calendarYear(kFirstYear) - 3;
    const int lastAdmission = calendarYear(kLastYear);

    // -- calendar and reference tables
    {
        Inserter years(db, "a_year", columns("id_a_year, p32, sh_year, u_god, beg_date, end_date"));
        for (int y = kFirstYear; y <= kLastYear; ++y)
            years.row({number(y),
                       text(QStringLiteral("%1/%2").arg(calendarYear(y)).arg(calendarYear(y) + 1)),
                       number(calendarYear(y)), number(calendarYear(y) + 1),
                       text(date(calendarYear(y), 9, 1)), text(date(calendarYear(y) + 1, 9, 1))});
        done(years);
        Inserter ws(db, "w_s", columns("id_w_s, p42, ws_sort"));
        ws.row({number(1), text("Первое полугодие"), number(1)});
        ws.row({number(2), text("Второе полугодие"), number(2)});
        Inserter semesters(db, "semester", columns("id_semester, p43, id_w_s, kurs"));
        for (int s = 1; s <= 8; ++s)
            semesters.row({number(s), text(QStringLiteral("%1 семестр").arg(s)), number(halfOf(s)),
                           number(courseOf(s))});
        Inserter kassa(db, "Kassa", columns("id_kassa, name"));
        kassa.row({number(0), text("Не указано")});
        kassa.row({number(1), text("Университет")});
        kassa.row({number(2), text("Колледж")});
        Inserter fEduc(db, "f_educ", columns("id_f_educ, p108, id_o_z"));
        fEduc.row({number(1), text("Очная"), number(1)});
        fEduc.row({number(2), text("Заочная"), number(2)});
        fEduc.row({number(3), text("Очно-заочная"), number(3)});
        Inserter ebe(db, "ebe_var", columns("id_ebe_var, n_ebe_var"));
        ebe.row({number(1), text("Пятибалльная")});
        ebe.row({number(2), text("Рейтинговая (100 баллов)")});
        ebe.row({number(3), text("Зачтено / не зачтено")});
        Inserter bk(db, "bk", columns("id_bk, name"));
        bk.row({number(1), text("Бюджет")});
        bk.row({number(2), text("Контракт")});
        Inserter exams(db, "examination", columns("id_examination, examination"));
        for (const char *e : {"Экзамен", "Зачёт", "Дифференцированный зачёт", "Курсовая работа"})
            exams.row({number(exams.count() + 1), text(e)});
        Inserter kinds(db, "vid_zaniatiy", columns("id_vid_zaniatiy, name_vid_zaniatiy"));
        for (const char *k : {"Лекционные занятия", "Лабораторные занятия", "Практические занятия",
                              "Семинарские занятия"})
            kinds.row({number(kinds.count() + 1), text(k)});
        Inserter types(db, "TypeChasov", columns("n_type_chasov"));
        for (const char *t : {"Основные", "Почасовые", "Совместительство"})
            types.row({text(t)});
        Inserter progs(db, "prog_list", columns("id_prog_list, n_prog"));
        progs.row({number(20), text("Назначения дополнительной нагрузки")});
        progs.row({number(29), text("График распределения нагрузки кафедр")});
        Inserter versions(db, "OLMProgVersion", columns("prog, version"));
        versions.row({text("OLM 6"), number(28)});
        Inserter defaults(db, "VuzDefaults",
                          columns("id_vuz_defaults, n_field, id_field, comment"));
        defaults.row({number(22), text("http://localhost"), null, text("Адрес сервера отчётов")});
        defaults.row(
            {number(60), null, number(1), text("Показывать форму обучения в должностях ППС")});
        Inserter reports(db, "Report_url",
                         columns("id_report_url, report_prog, report_url, n_report"));
        for (int r = 1; r <= 4; ++r)
            reports.row(
                {number(r), text("kafedra"),
                 text(QStringLiteral("http://localhost/ReportServer/Pages/"
                                     "ReportViewer.aspx?%2fVUZ%2freport_%1&rs:Command=Render")
                          .arg(r)),
                 text(QStringLiteral("Отчёт кафедры %1").arg(r))});
        Inserter elements(
            db, "zelk_elements",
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
        for (const auto &e : shown)
            elements.row({text(e[0]), text(e[1]), number(1), number(elements.count() + 1), null,
                          text(e[2])});
        for (const char *hidden :
             {"gr_kons", "ind_kons", "recenth_reyt", "rukov_d_proj", "recenth_dp"})
            elements.row({text(hidden), text(hidden), number(0), number(elements.count() + 1), null,
                          text(hidden)});
        Inserter positions(db, "ZELK_doljnost", columns("id_a_year, n_doljnost, chasy"));
        const char *const titles[] = {"Ассистент", "Старший преподаватель", "Доцент", "Профессор",
                                      "Заведующий кафедрой"};
        const int hours[] = {900, 850, 800, 750, 700};
        for (int p = 0; p < 5; ++p)
            positions.row({number(kFirstYear), text(titles[p]), number(hours[p])});
        Inserter assignments(db, "ZELK_naznachenie", columns("ZELK_naznachenie"));
        for (const char *a :
             {"Руководство аспирантами", "Олимпиады", "Приёмная комиссия", "Профориентация"})
            assignments.row({text(a)});
    }

    // -- structure
    std::vector<int> facultyOfDepartment(std::size_t(departments) + 1);
    {
        Inserter faculty(db, "faculty", columns("id_faculty, Faculty, short_name"));
        for (int f = 1; f <= faculties; ++f)
            faculty.row({number(f), text(QStringLiteral("Факультет №%1").arg(f)),
                         text(QStringLiteral("Ф%1").arg(f))});
        done(faculty);
        Inserter kafedra(db, "kafedra", columns("id_kafedra, f1, short_name, id_faculty"));
        for (int d = 1; d <= departments; ++d) {
            facultyOfDepartment[std::size_t(d)] = (d - 1) * faculties / departments + 1;
            const QString field = QString::fromUtf8(kFields[(d - 1) % std::size(kFields)]);
            kafedra.row({number(d), text(QStringLiteral("Кафедра %1 №%2").arg(field).arg(d)),
                         text(QStringLiteral("К%1").arg(d)),
                         number(facultyOfDepartment[std::size_t(d)])});
        }
        done(kafedra);
    }

    std::vector<Speciality> specialities;
    {
        Inserter speciality(
            db, "speciality",
            columns("id_speciality, code, n_speciality, short_name, id_faculty, id_f_educ"));
        // Eight per faculty in a whole university; a small one keeps a few groups per intake.
        const int count = std::max(1, std::min(8 * faculties, int(120 * scale + 0.5)));
        for (int id = 1; id <= count; ++id) {
            const int f = (id - 1) % faculties + 1;
            const int k = (id - 1) / faculties;
            const double form = random.unit();
            const int fEduc = form < 0.7 ? 1 : form < 0.9 ? 2 : 3;
            const QString shortName = QStringLiteral("С%1").arg(id);
            specialities.push_back({id, f, fEduc, fEduc, shortName});
            speciality.row(
                {number(id),
                 text(QStringLiteral("%1.03.%2")
                          .arg(f, 2, 10, QLatin1Char('0'))
                          .arg(k + 1, 2, 10, QLatin1Char('0'))),
                 text(QString::fromUtf8(kSpecialities[(id - 1) % std::size(kSpecialities)]) +
                      QStringLiteral(" (профиль %1)").arg(id)),
                 text(shortName), number(f), number(fEduc)});
        }
        done(speciality);
    }

    // Groups: every speciality admits some each year.
    std::vector<Group> groups;
    std::map<std::pair<int, int>, std::vector<int>>
        groupsByAdmission; // (speciality, admitted) → indexes
    {
        const double perIntake =
            double(targetGroups) /
            double(specialities.size() * std::size_t(lastAdmission - firstAdmission + 1));
        Inserter group(db, "group",
                       columns("id_group, p20, id_speciality, god_post, id_sub_group_int"));
        Inserter grades(db, "g_s", columns("id_group, id_ebe_var"));
        Inserter student(db, "student", columns("id_student, fio, id_group, id_bk, status"));
        int studentId = 0;
        for (int admitted = firstAdmission; admitted <= lastAdmission; ++admitted) {
            for (const Speciality &sp : specialities) {
                const int count = std::max(1, random.around(perIntake));
                for (int order = 1; order <= count; ++order) {
                    Group g{int(groups.size()) + 1, sp.id, admitted, order, {}, {}, {}};
                    group.row({number(g.id),
                               text(QStringLiteral("%1-%2-%3")
                                        .arg(sp.shortName)
                                        .arg(admitted % 100)
                                        .arg(order)),
                               number(sp.id), number(admitted), number(order)});
                    const double scaleKind = random.unit();
                    grades.row({number(g.id), number(scaleKind < 0.8    ? 1
                                                     : scaleKind < 0.95 ? 2
                                                                        : 3)});
                    const int size = random.uniform(15, 30);
                    for (int s = 0; s < size; ++s) {
                        const Person p = person(random);
                        const int payment = random.chance(0.25) ? 2 : 1;
                        const bool studying = random.chance(0.95);
                        student.row({number(++studentId),
                                     text(p.surname + QLatin1Char(' ') + p.name + QLatin1Char(' ') +
                                          p.patronymic),
                                     number(g.id), number(payment), number(studying ? 1 : 0)});
                        g.students.push_back(studentId);
                        g.budget.push_back(payment);
                        g.studying.push_back(studying);
                    }
                    groupsByAdmission[{sp.id, admitted}].push_back(int(groups.size()));
                    groups.push_back(std::move(g));
                }
            }
        }
        done(group);
        done(grades);
        done(student);

        Inserter course(db, "g_r_y", columns("id_group, id_a_year, id_rate"));
        Inserter planned(db, "ZELK_gr_kolst", columns("id_group, id_rate, kol_b, kol_k"));
        for (const Group &g : groups) {
            for (int y = kFirstYear; y <= kLastYear; ++y) {
                const int rate = calendarYear(y) - g.admitted + 1;
                if (rate >= 1 && rate <= 4)
                    course.row({number(g.id), number(y), number(rate)});
            }
            for (int rate = 1; rate <= 4; ++rate) {
                const int size = int(g.students.size());
                const int contract = int(std::count(g.budget.begin(), g.budget.end(), 2));
                planned.row(
                    {number(g.id), number(rate), number(size - contract), number(contract)});
            }
        }
        done(course);
        done(planned);
    }

    // -- teachers: twenty per department, a few of them also part-time at another one
    const int teacherCount = departments * teachersPerDepartment;
    // staff[year][department] → teacher ids
    std::map<std::pair<int, int>, std::vector<int>> staff;
    {
        Inserter teacher(db, "teacher", columns("id_teacher, p26, p27, p28, uch_stepen"));
        Inserter fio(db, "t_fio", columns("id_teacher, t_fio, s_t_fio"));
        for (int t = 1; t <= teacherCount; ++t) {
            const Person p = person(random);
            const double degree = random.unit();
            teacher.row({number(t), text(p.surname), text(p.name), text(p.patronymic),
                         degree < 0.15   ? text("д.н., профессор")
                         : degree < 0.55 ? text("к.н., доцент")
                                         : Value(null)});
            fio.row(
                {number(t),
                 text(p.surname + QLatin1Char(' ') + p.name.left(1) + QLatin1Char('.') +
                      p.patronymic.left(1) + QLatin1Char('.')),
                 text(p.surname + QLatin1Char(' ') + p.name + QLatin1Char(' ') + p.patronymic)});
        }
        done(teacher);
        done(fio);

        Inserter works(db, "teacher_kafedra",
                       columns("id_teacher, id_kafedra, id_a_year, stavka, id_zelk_doljnost"));
        Inserter pps(db, "ZELK_pps",
                     columns("id_a_year, id_kafedra, id_teacher, id_zelk_doljnost, id_f_educ, "
                             "skor_stavka, id_kassa"));
        for (int t = 1; t <= teacherCount; ++t) {
            const int home = (t - 1) / teachersPerDepartment + 1;
            const int rank = (t - 1) % teachersPerDepartment;
            const int position = rank == 0 ? 5 : rank < 4 ? 4 : rank < 10 ? 3 : rank < 15 ? 2 : 1;
            // Some teachers join after the first year, some leave before the last.
            const int from =
                random.chance(0.9) ? kFirstYear : random.uniform(kFirstYear + 1, kLastYear);
            const int to = random.chance(0.9) ? kLastYear : random.uniform(from, kLastYear - 1);
            const int second = random.chance(0.1) ? random.uniform(1, departments) : 0;
            for (int y = from; y <= to; ++y) {
                for (int d : {home, second}) {
                    if (d == 0 || (d == second && second == home))
                        continue;
                    const double rate = d == home ? (rank % 7 == 6 ? 0.5 : 1.0) : 0.25;
                    works.row({number(t), number(d), number(y), real(rate), number(position)});
                    pps.row({number(y), number(d), number(t), number(position), number(1),
                             real(rate), number(1)});
                    staff[{y, d}].push_back(t);
                }
            }
        }
        done(works);
        done(pps);
    }

    // -- curricula: twelve disciplines a semester; from the second year two of them are
    // elective, and each student registers for one of the two
    std::vector<PlanRow> plan;
    {
        const int disciplinesPerDepartment = 20;
        Inserter discipline(db, "discipline", columns("id_discipline, n_discipline"));
        for (int d = 1; d <= departments; ++d) {
            for (int k = 0; k < disciplinesPerDepartment; ++k) {
                const int id = (d - 1) * disciplinesPerDepartment + k + 1;
                const QString base =
                    QString::fromUtf8(kSubjects[(d * 7 + k) % std::size(kSubjects)]);
                discipline.row(
                    {number(id), text(base + QString::fromUtf8(kRoman[k % std::size(kRoman)]) +
                                      QStringLiteral(" (К%1)").arg(d))});
            }
        }
        done(discipline);

        Inserter standard(
            db, "uch_plan",
            columns("id_speciality, id_semester, id_kafedra, id_discipline, id_examination, "
                    "krdt, isSelect, p51, p52, p53, seminar, rzr"));
        for (const Speciality &sp : specialities) {
            std::vector<int> own;
            for (int d = 1; d <= departments; ++d)
                if (facultyOfDepartment[std::size_t(d)] == sp.faculty)
                    own.push_back(d);
            for (int semester = 1; semester <= 8; ++semester) {
                std::vector<int> taken;
                for (int k = 0; k < 12; ++k) {
                    int kafedra;
                    int discipline;
                    do {
                        kafedra =
                            random.chance(0.6) ? random.pick(own) : random.uniform(1, departments);
                        discipline = (kafedra - 1) * disciplinesPerDepartment +
                                     random.uniform(1, disciplinesPerDepartment);
                    } while (std::find(taken.begin(), taken.end(), discipline) != taken.end());
                    taken.push_back(discipline);
                    const int credits = random.uniform(2, 6);
                    const double lectures = 2.0 * credits * random.uniform(3, 6);
                    PlanRow row{sp.id,
                                semester,
                                kafedra,
                                discipline,
                                random.uniform(1, 3),
                                credits,
                                semester >= 3 && k >= 10,
                                lectures,
                                random.chance(0.5) ? lectures : 0.0,
                                random.chance(0.7) ? lectures / 2 : 0.0,
                                random.chance(0.2) ? lectures / 2 : 0.0};
                    plan.push_back(row);
                    standard.row({number(row.speciality), number(row.semester), number(row.kafedra),
                                  number(row.discipline), number(row.examination), number(row.krdt),
                                  number(row.elective ? 1 : 0), real(row.lectures), real(row.labs),
                                  real(row.practicals), real(row.seminars), real(0)});
                }
            }
        }
        done(standard);
    }

    // The working curricula of every year, and the rows of each year with the groups that
    // study by them.
    struct YearRow
    {
        qint64 educSh;
        int year;
        const PlanRow *row;
        std::vector<int> groups; // indexes
    };
    std::vector<YearRow> yearRows;
    {
        Inserter working(
            db, "educ_sh",
            columns("id_a_year, id_semester, id_speciality, id_kafedra, id_discipline, "
                    "id_examination, krdt, isSelect, p51, p52, p53, seminar, srs, "
                    "interactive, ind_z, rzr, p54"));
        for (int y = kFirstYear; y <= kLastYear; ++y) {
            for (const PlanRow &row : plan) {
                const int admitted = calendarYear(y) - courseOf(row.semester) + 1;
                const auto found = groupsByAdmission.find({row.speciality, admitted});
                if (found == groupsByAdmission.end())
                    continue;
                const double classes = row.lectures + row.labs + row.practicals + row.seminars;
                const double independent = 36.0 * row.krdt - classes;
                const qint64 id = working.row(
                    {number(y), number(row.semester), number(row.speciality), number(row.kafedra),
                     number(row.discipline), number(row.examination), number(row.krdt),
                     number(row.elective ? 1 : 0), real(row.lectures), real(row.labs),
                     real(row.practicals), real(row.seminars), real(std::max(0.0, independent)),
                     real(row.lectures / 4), real(0), real(0), number(36 * row.krdt)});
                yearRows.push_back({id, y, &row, found->second});
            }
        }
        done(working);
    }

    // -- load of fixed disciplines: a lecturer for the stream of all groups of a row, and
    // for each group shares for practicals and laboratory work by other teachers
    {
        qint64 groupRows = 0;
        qint64 pastStudents = 0;
        for (const YearRow &yr : yearRows) {
            if (yr.row->elective)
                continue;
            groupRows += qint64(yr.groups.size());
            if (yr.year < kLastYear - 1)
                for (int g : yr.groups)
                    pastStudents += qint64(groups[std::size_t(g)].students.size());
        }
        const double sharesPerGroup = groupRows > 0 ? targetLoad / double(groupRows) : 0;
        const double markChance =
            pastStudents > 0 ? std::min(1.0, targetMarks / double(pastStudents)) : 0;

        Inserter load(
            db, "ZELK",
            columns(
                "id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, n_sem, manual_kp, gr_kons, "
                "ind_zan, ind_kons, prov_reyt, irs, prochie, indivKonsult, groupKonsult, "
                "srsPriemKontrol, interactive, online, offline, isKPV, id_type_chasov, "
                "plan_fakt, id_ebe_var, beg_nedel, end_nedel, Vedomost, OLM_user, OLM_update"));
        Inserter marks(db, "st_ocenka",
                       columns("id_student, id_a_year, id_semester, id_discipline, id_examination, "
                               "kredit, id_teacher, ocenka, date_ocenka"));
        for (const YearRow &yr : yearRows) {
            if (yr.row->elective)
                continue;
            const PlanRow &row = *yr.row;
            const auto found = staff.find({yr.year, row.kafedra});
            if (found == staff.end())
                continue;
            const std::vector<int> &teachers = found->second;
            const int lecturer = random.pick(teachers);
            const QString user = QStringLiteral("kaf%1").arg(row.kafedra);
            const QString updated =
                date(calendarYear(yr.year), random.uniform(6, 12), random.uniform(1, 28));
            const int planFakt = yr.year < kLastYear - 1 && random.chance(0.5) ? 1 : 0;
            for (int gi : yr.groups) {
                const Group &g = groups[std::size_t(gi)];
                const int shares = std::max(1, random.around(sharesPerGroup));
                for (int s = 0; s < shares; ++s) {
                    const int teacher = s == 0 ? lecturer : random.pick(teachers);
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
                              number(random.chance(0.9) ? 1 : random.uniform(2, 3)),
                              number(planFakt),
                              number(1),
                              number(1),
                              number(18),
                              number(0),
                              text(user),
                              text(updated)});
                }
                if (yr.year < kLastYear - 1 && random.chance(markChance)) {
                    const QString when =
                        date(calendarYear(yr.year) + (halfOf(row.semester) == 1 ? 1 : 1),
                             halfOf(row.semester) == 1 ? 1 : 6, 20);
                    for (std::size_t st = 0; st < g.students.size(); ++st)
                        marks.row({number(g.students[st]), number(yr.year), number(row.semester),
                                   number(row.discipline), number(row.examination),
                                   number(row.krdt), number(lecturer),
                                   g.studying[st] ? number(random.uniform(2, 5)) : Value(null),
                                   text(when)});
                }
            }
        }
        done(load);
        done(marks);
    }

    // -- elective registrations, their streams and the streams' load records
    {
        // The elective rows of each year, speciality and semester: a student picks one of them.
        std::map<std::tuple<int, int, int>, std::vector<const YearRow *>> choices;
        for (const YearRow &yr : yearRows)
            if (yr.row->elective)
                choices[{yr.year, yr.row->speciality, yr.row->semester}].push_back(&yr);
        qint64 candidates = 0;
        for (const auto &[key, rows] : choices)
            for (int g : rows.front()->groups)
                candidates += qint64(groups[std::size_t(g)].students.size());
        const double registerChance =
            candidates > 0 ? std::min(1.0, targetRegistrations / double(candidates)) : 0;

        Inserter registration(db, "DisciplineForStudent",
                              columns("id_student, id_discipline, id_kafedra, id_teacher, "
                                      "id_examination, kredit, subgroup, id_ins_year, "
                                      "id_ins_semester, reg_date"));
        // A stream: (year, half-year, form of study, department, teacher, discipline, credits,
        // control form, number).
        using Stream = std::tuple<int, int, int, int, int, int, int, int, int>;
        std::map<Stream, std::pair<int, int>> streams; // → (faculty, students)
        for (const auto &[key, rows] : choices) {
            const auto [year, specialityId, semester] = key;
            const Speciality &sp = specialities[std::size_t(specialityId - 1)];
            const QString when =
                date(calendarYear(year), halfOf(semester) == 1 ? 6 : 12, random.uniform(1, 28));
            for (int gi : rows.front()->groups) {
                const Group &g = groups[std::size_t(gi)];
                for (std::size_t st = 0; st < g.students.size(); ++st) {
                    if (!random.chance(registerChance))
                        continue;
                    const PlanRow &row = *random.pick(rows)->row;
                    const auto found = staff.find({year, row.kafedra});
                    if (found == staff.end())
                        continue;
                    // Two teachers offer each elective discipline of a year: the first a stream
                    // per group, the second one stream for everybody.
                    const std::vector<int> &teachers = found->second;
                    const bool withFirst = random.chance(0.6);
                    const int teacher = teachers[std::size_t(row.discipline * (withFirst ? 7 : 3) +
                                                             year + (withFirst ? 0 : 1)) %
                                                 teachers.size()];
                    const int stream = withFirst ? g.order : 1;
                    registration.row({number(g.students[st]), number(row.discipline),
                                      number(row.kafedra), number(teacher), number(row.examination),
                                      number(row.krdt), number(stream), number(year),
                                      number(row.semester), text(when)});
                    auto &entry =
                        streams[{year, halfOf(row.semester), sp.fEduc, row.kafedra, teacher,
                                 row.discipline, row.krdt, row.examination, stream}];
                    entry.first = sp.faculty;
                    ++entry.second;
                }
            }
        }
        done(registration);

        Inserter records(
            db, "ZELKkrdt",
            columns("id_disciplineName, id_a_year, id_kafedra, id_teacher, id_discipline, "
                    "id_semester, subgroup, n_lk, n_lb, n_pr, n_sem, prov_reyt, OLM_user, "
                    "OLM_update, id_type_chasov, id_examination, id_w_s, plan_fakt, id_o_z, "
                    "id_ebe_var, id_vid_zaniatiy, id_f_educ, kredit, tempUpdated, "
                    "dop_potokname, Vedomost"));
        Inserter counted(db, "ZELK_krdt_kolst",
                         columns("id_zelkkrdt, id_a_year, id_w_s, id_faculty, id_kafedra, "
                                 "id_discipline, id_examination, id_vid_zaniatiy, id_teacher, "
                                 "subgroup, kol_b, kol_k"));
        for (const auto &[key, entry] : streams) {
            const auto [year, half, fEduc, kafedra, teacher, discipline, credits, examination,
                        stream] = key;
            for (int kind : {1, 3}) {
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
                const int contract = entry.second / 4;
                counted.row({number(id), number(year), number(half), number(entry.first),
                             number(kafedra), number(discipline), number(examination), number(kind),
                             number(teacher), number(stream), number(entry.second - contract),
                             number(contract)});
            }
        }
        done(records);
        done(counted);
    }

    // -- additional load and the filling schedule
    {
        Inserter extra(
            db, "ZELKDop",
            columns("id_a_year, id_ws, id_kafedra, id_bk, id_teacher, id_type_chasov, hour, "
                    "forWhat, plan_fakt, id_kassa, id_ZELK_naznachenie"));
        Inserter permiss(db, "zelkPermiss",
                         columns("id_a_year, id_kafedra, id_ws, begDate, endDate, OLM_update"));
        for (int y = kFirstYear; y <= kLastYear; ++y) {
            for (int d = 1; d <= departments; ++d) {
                const auto found = staff.find({y, d});
                for (int half = 1; half <= 2; ++half) {
                    if (found != staff.end())
                        for (int k = 0; k < 2; ++k)
                            extra.row({number(y), number(half), number(d),
                                       number(random.uniform(1, 2)),
                                       number(random.pick(found->second)), number(1),
                                       real(random.uniform(5, 60)),
                                       text(QStringLiteral("Дополнительная работа %1").arg(k + 1)),
                                       number(0), number(1), number(random.uniform(1, 4))});
                    // Windows of past years are closed; of the later ones some run to the end
                    // of the year, some closed in the autumn and some have no dates yet.
                    const int kind = y < kLastYear - 1 ? 1 : d % 3;
                    const int start = calendarYear(y) + (half == 1 ? 0 : 1);
                    const Value begin =
                        kind == 2 ? Value(null) : text(date(start, half == 1 ? 6 : 1, 1));
                    const Value end = kind == 2   ? Value(null)
                                      : kind == 0 ? text(date(calendarYear(y) + 1, 8, 31))
                                                  : text(date(start, half == 1 ? 10 : 3, 1));
                    permiss.row({number(y), number(d), number(half), begin, end,
                                 text(date(calendarYear(y), 5, 15))});
                }
            }
        }
        done(extra);
        done(permiss);
    }

    // -- users: one per department and the administrator of all of them
    QStringList serverLogins{
        QStringLiteral("CREATE LOGIN olm_connect WITH PASSWORD = 'Olm6Connect'")};
    {
        Inserter users(
            db, "OLMLogin",
            columns("id_olm_login, login, pass_md5, password_state, work_login, work_password, "
                    "blocked, pass_changed"));
        Inserter teachers(db, "OLMTeacher", columns("id_olm_login, id_teacher"));
        Inserter userDepartments(db, "User_Kafedra", columns("id_login, id_kafedra"));
        Inserter rights(db, "user_prog", columns("id_olm_user, id_prog_list, securitys"));
        auto addUser = [&](int id, const QString &login, const QString &password,
                           const QString &workLogin, const QString &workPassword, int teacher) {
            users.row({number(id), text(login), text(md5Upper(password)), number(100),
                       text(lowered(workLogin)), text(lowered(workPassword)), number(0),
                       text(date(calendarYear(kLastYear - 1), 8, 25))});
            teachers.row({number(id), number(teacher)});
            serverLogins.append(QStringLiteral("CREATE LOGIN %1 WITH PASSWORD = '%2'")
                                    .arg(workLogin, workPassword));
        };
        addUser(1, QStringLiteral("admin"), QStringLiteral("Admin2026"),
                QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26"), 1);
        for (int d = 1; d <= departments; ++d) {
            userDepartments.row({number(1), number(d)});
            addUser(d + 1, QStringLiteral("kaf%1").arg(d),
                    QStringLiteral("Kaf%1").arg(d) + QStringLiteral("2026"),
                    QStringLiteral("zelk_kaf%1").arg(d), QStringLiteral("Kaf%1Pass26").arg(d),
                    (d - 1) * teachersPerDepartment + 1);
            userDepartments.row({number(d + 1), number(d)});
            rights.row({number(d + 1), number(20), number(1)});
        }
        rights.row({number(1), number(29), number(1)});
        rights.row({number(1), number(20), number(1)});
        done(users);
        done(userDepartments);
    }

    execRaw(db, "COMMIT");
    // Rights as in the demo: the technical login runs the user check only, the department
    // logins read and write the data, the administrator's login owns the database.
    serverLogins << QStringLiteral("GRANT EXECUTE ON GET_USER TO olm_connect")
                 << QStringLiteral("CREATE ROLE zelk_user")
                 << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON SCHEMA::dbo TO zelk_user")
                 << QStringLiteral("DENY SELECT, INSERT, UPDATE, DELETE ON OLMLogin TO zelk_user")
                 << QStringLiteral("DENY SELECT, INSERT, UPDATE, DELETE ON OLMLoginLog TO zelk_user")
                 << QStringLiteral("ALTER ROLE db_owner ADD MEMBER zelk_admin");
    for (int d = 1; d <= departments; ++d)
        serverLogins << QStringLiteral("ALTER ROLE zelk_user ADD MEMBER zelk_kaf%1").arg(d);
    for (const QString &login : serverLogins)
        engine->exec(login);
    execRaw(db, "ANALYZE");
    return counts;
}
