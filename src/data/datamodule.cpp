/*
 * Holds the program's one connection and sixteen result sets built on it, each named and parented
 * to the module. The constructor gives seven of them fixed statements, declares the fields of
 * most, then hooks the load-record rules into loadRecords. Those rules read the keys last stored
 * with setLoadRecordKeys at the moment they fire. The after-insert and before-post rules both
 * query through scratch, so its rows are replaced whenever a load record is inserted or posted.
 * Destruction closes the sets before the connection.
 */
#include "datamodule.h"

#include "loadrecord.h"

#include "base/dberror.h"
#include "db/sqltext.h"

#include <QDateTime>

namespace {

// A key the statement cannot do without: refused while nothing is chosen.
QString requiredKey(const QVariant &key, const char *refusal)
{
    // A null key throws DbError with the caller's message before any statement is built; otherwise
    // the key goes through sqlInteger into the statement text.
    if (key.isNull())
        throw DbError(QString::fromUtf8(refusal));
    return sqlInteger(key);
}

} // namespace

// The connection is declared before the result sets in the class, so it is already constructed
// when each set is given it; moving it below them would hand them an unbuilt object.
DataModule::DataModule(QObject *parent)
    : QObject(parent), scratch(connection, QStringLiteral("scratch"), this),
      years(connection, QStringLiteral("years"), this),
      departments(connection, QStringLiteral("departments"), this),
      halfYears(connection, QStringLiteral("halfYears"), this),
      semesters(connection, QStringLiteral("semesters"), this),
      faculties(connection, QStringLiteral("faculties"), this),
      disciplines(connection, QStringLiteral("disciplines"), this),
      controlForms(connection, QStringLiteral("controlForms"), this),
      groups(connection, QStringLiteral("groups"), this),
      teachers(connection, QStringLiteral("teachers"), this),
      loadRecords(connection, QStringLiteral("loadRecords"), this),
      planFactStates(connection, QStringLiteral("planFactStates"), this),
      hourTypes(connection, QStringLiteral("hourTypes"), this),
      paymentForms(connection, QStringLiteral("paymentForms"), this),
      loadElements(connection, QStringLiteral("loadElements"), this),
      secondScratch(connection, QStringLiteral("secondScratch"), this)
{
    connection.setObjectName(QStringLiteral("connection"));

    // scratch, departments, semesters, faculties, disciplines, controlForms, groups, teachers and
    // secondScratch get no statement here.
    years.setSql(QStringLiteral("SELECT  id_a_year, p32, sh_year, u_god\nFROM  a_year"));
    halfYears.setSql(QStringLiteral("SELECT id_w_s, p42\nFROM w_s\nORDER BY ws_sort"));
    loadRecords.setSql(QStringLiteral("SELECT *\nFROM   ZELK"));
    // Two constant rows with no table, 0 'План' and 1 'Факт'; the plan_fakt lookups read their
    // text from here.
    planFactStates.setSql(QStringLiteral("Select 0 As id_plan_fakt, 'План' As plan_fakt\nUnion\n"
                                         "Select 1 As id_plan_fakt, 'Факт' As plan_fakt"));
    hourTypes.setSql(QStringLiteral("SELECT id_type_chasov, n_type_chasov\nFROM TypeChasov"));
    paymentForms.setSql(QStringLiteral("SELECT   id_bk, name FROM   dbo.bk"));
    loadElements.setSql(QStringLiteral("SELECT *\nFROM  zelk_elements\nORDER BY order_pole"));

    declareFields();

    // The lambdas read mKeys when they run rather than now, so each call gets the keys as they
    // stand at that moment.
    loadRecords.afterInsert = [this](ResultSet &r) { loadRecordAfterInsert(r, mKeys); };
    loadRecords.beforePost = [this](ResultSet &r) { loadRecordBeforePost(r, mKeys); };
    loadRecords.calcFields = [this](ResultSet &r) { loadRecordCalcFields(r); };
}

DataModule::~DataModule()
{
    // The sets are closed first, then the connection; the members themselves are destroyed only
    // after this body.
    closeAll();
    connection.close();
}

void DataModule::declareFields()
{
    years.addField(QStringLiteral("id_a_year"), FieldType::Integer);
    years.addField(QStringLiteral("p32"), FieldType::String, 10);
    years.addField(QStringLiteral("sh_year"), FieldType::Integer);
    years.addField(QStringLiteral("u_god"), FieldType::Integer);

    departments.addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    departments.addField(QStringLiteral("f1"), FieldType::WideString, 300);

    halfYears.addField(QStringLiteral("id_w_s"), FieldType::Integer);
    halfYears.addField(QStringLiteral("p42"), FieldType::String, 25);

    semesters.addField(QStringLiteral("id_semester"), FieldType::Integer);
    semesters.addField(QStringLiteral("p43"), FieldType::String, 15);

    faculties.addField(QStringLiteral("id_faculty"), FieldType::Integer);
    faculties.addField(QStringLiteral("Faculty"), FieldType::WideString, 250);

    controlForms.addField(QStringLiteral("id_examination"), FieldType::Integer);
    controlForms.addField(QStringLiteral("examination"), FieldType::WideString);

    groups.addField(QStringLiteral("id_group"), FieldType::Integer);
    groups.addField(QStringLiteral("p20"), FieldType::String, 20);
    groups.addField(QStringLiteral("id_educ_sh"), FieldType::Integer);
    groups.addField(QStringLiteral("o_z"), FieldType::Integer);
    groups.addField(QStringLiteral("all_st"), FieldType::Integer);
    groups.addField(QStringLiteral("b_st"), FieldType::Integer);
    groups.addField(QStringLiteral("k_st"), FieldType::Integer);
    groups.addField(QStringLiteral("p51"), FieldType::Float);
    groups.addField(QStringLiteral("p52"), FieldType::Float);
    groups.addField(QStringLiteral("p53"), FieldType::Float);
    groups.addField(QStringLiteral("srs"), FieldType::Float);
    groups.addField(QStringLiteral("p54"), FieldType::Integer);
    groups.addField(QStringLiteral("seminar"), FieldType::Float);
    groups.addField(QStringLiteral("interactive"), FieldType::Float);

    teachers.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    teachers.addField(QStringLiteral("t_fio"), FieldType::WideString, 50);

    // Both fields are read-only, because the set's rows come from constants, not from a table.
    planFactStates.addField(QStringLiteral("id_plan_fakt"), FieldType::Integer).readOnly = true;
    planFactStates.addField(QStringLiteral("plan_fakt"), FieldType::String, 4).readOnly = true;

    hourTypes.addField(QStringLiteral("id_type_chasov"), FieldType::AutoInc);
    hourTypes.addField(QStringLiteral("n_type_chasov"), FieldType::WideString, 50);

    paymentForms.addField(QStringLiteral("id_bk"), FieldType::Integer);
    paymentForms.addField(QStringLiteral("name"), FieldType::WideString, 20);

    loadElements.addField(QStringLiteral("id_zelk_elements"), FieldType::AutoInc);
    loadElements.addField(QStringLiteral("r_element"), FieldType::WideString, 50);
    loadElements.addField(QStringLiteral("n_element"), FieldType::WideString, 50);
    loadElements.addField(QStringLiteral("visible"), FieldType::Boolean);
    loadElements.addField(QStringLiteral("order_pole"), FieldType::Integer);
    loadElements.addField(QStringLiteral("formula"), FieldType::WideString, 100);
    loadElements.addField(QStringLiteral("short_n_element"), FieldType::WideString, 50);

    // The load record.
    ResultSet &z = loadRecords;
    z.addField(QStringLiteral("id_zelk"), FieldType::AutoInc);
    z.addField(QStringLiteral("id_educ_sh"), FieldType::Integer);
    z.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    // tfio shows the t_fio of the teachers row whose id_teacher equals the record's id_teacher.
    z.addLookupField(QStringLiteral("tfio"), FieldType::WideString, 50,
                     QStringLiteral("id_teacher"), &teachers, QStringLiteral("id_teacher"),
                     QStringLiteral("t_fio"));
    z.addField(QStringLiteral("id_group"), FieldType::Integer);
    // One Float field per entry of kHourColumns, in its order, between id_group and isKPV; a
    // column added there is added to this record and to its total.
    for (const LoadRecord::HourColumn &column : LoadRecord::kHourColumns)
        z.addField(QLatin1String(column.name), FieldType::Float);
    z.addField(QStringLiteral("isKPV"), FieldType::Boolean);
    z.addField(QStringLiteral("id_type_chasov"), FieldType::Integer);
    z.addLookupField(QStringLiteral("TypeChasov"), FieldType::String, 50,
                     QStringLiteral("id_type_chasov"), &hourTypes, QStringLiteral("id_type_chasov"),
                     QStringLiteral("n_type_chasov"));
    // plan_fakt is a Word matched against the Integer id_plan_fakt of planFactStates, 0 or 1.
    z.addField(QStringLiteral("plan_fakt"), FieldType::Word);
    z.addLookupField(QStringLiteral("plan_fakt_st"), FieldType::String, 20,
                     QStringLiteral("plan_fakt"), &planFactStates, QStringLiteral("id_plan_fakt"),
                     QStringLiteral("plan_fakt"));
    z.addField(QStringLiteral("id_ebe_var"), FieldType::Integer);
    z.addField(QStringLiteral("beg_nedel"), FieldType::Integer);
    z.addField(QStringLiteral("end_nedel"), FieldType::Integer);
    z.addField(QStringLiteral("Vedomost"), FieldType::Boolean);
    z.addField(QStringLiteral("OLM_user"), FieldType::WideString, 20);
    z.addField(QStringLiteral("OLM_update"), FieldType::DateTime);
    z.addCalculatedField(QLatin1String(LoadRecord::kTotalField), FieldType::Float);
}

void DataModule::closeAll()
{
    // Only direct children are closed: the member sets, whose parent is this module; sets parented
    // elsewhere, such as those of the elective module, are not touched.
    for (ResultSet *set : findChildren<ResultSet *>(Qt::FindDirectChildrenOnly))
        set->close();
}

void DataModule::loadRecordAfterInsert(ResultSet &dataSet, const LoadRecordKeys &keys)
{
    // The year is checked before the department, so with both empty the year's refusal is thrown;
    // either throw comes before scratch is reopened or any field is set.
    const QString year = requiredKey(keys.year, "Не выбран учебный год.");
    const QString dept = requiredKey(keys.department, "Не выбрана кафедра.");
    scratch.reopen(
        QStringLiteral("SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss "
                       "WHERE id_a_year = %1 AND id_kafedra = %2 AND endDate >= GETDATE()")
            .arg(year, dept));
    // The count of permissions for that year and department whose endDate has not passed. None
    // gives plan_fakt 1 ('Факт'); one or more gives 0 ('План').
    const int open = scratch.field(QStringLiteral("zelkPermiss")).asInteger();
    dataSet.field(QStringLiteral("plan_fakt")).setValue(open == 0 ? 1 : 0);
    // Every new record starts with id_type_chasov 1, whatever was chosen before.
    dataSet.field(QStringLiteral("id_type_chasov")).setValue(1);
}

void DataModule::loadRecordBeforePost(ResultSet &dataSet, const LoadRecordKeys &keys)
{
    const QVariant &group = keys.group;
    Field ebeVar = dataSet.field(QStringLiteral("id_ebe_var"));
    // id_ebe_var is filled only when empty. When it is empty and no group is chosen, the rule
    // returns at once and leaves id_educ_sh, id_group, OLM_user and OLM_update as they were.
    if (ebeVar.isNull()) {
        if (group.isNull())
            return;
        scratch.reopen(QStringLiteral("SELECT id_ebe_var FROM dbo.g_s WHERE id_group = %1")
                           .arg(sqlInteger(group)));
        // No row, or a null id_ebe_var in it, gives 1; for example, a group with no g_s row is
        // posted with id_ebe_var 1.
        const QVariant scale =
            scratch.isEmpty() ? QVariant() : scratch.field(QStringLiteral("id_ebe_var")).value();
        ebeVar.setValue(scale.isNull() ? QVariant(1) : scale);
    }
    // id_educ_sh comes from the row groups currently stands on, not from a lookup by keys.group,
    // so the two agree only while groups stands on the chosen group.
    dataSet.field(QStringLiteral("id_educ_sh"))
        .setValue(groups.field(QStringLiteral("id_educ_sh")).value());
    dataSet.field(QStringLiteral("id_group")).setValue(group);
    dataSet.field(QStringLiteral("OLM_user")).setValue(keys.login);
    // The client's local clock, not the server's.
    dataSet.field(QStringLiteral("OLM_update")).setValue(QDateTime::currentDateTime());
}

void DataModule::loadRecordCalcFields(ResultSet &dataSet)
{
    LoadRecord::calculateTotal(dataSet);
}
