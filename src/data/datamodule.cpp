#include "datamodule.h"

#include "fixedselection.h"
#include "loadrecord.h"

#include "db/dberror.h"

#include <QDateTime>

TDM *DM = nullptr;

namespace {

QString keyText(const QVariant &key, const char *what)
{
    if (key.isNull())
        throw DbError(QStringLiteral("Не выбран %1.").arg(QLatin1String(what)));
    return QString::number(key.toLongLong());
}

} // namespace

TDM::TDM(QObject *parent)
    : QObject(parent),
      ADOQ_Exec(ADOCon, QStringLiteral("ADOQ_Exec"), this),
      ADOQ_year(ADOCon, QStringLiteral("ADOQ_year"), this),
      ADOQ_Kafedra(ADOCon, QStringLiteral("ADOQ_Kafedra"), this),
      ADOQ_WS(ADOCon, QStringLiteral("ADOQ_WS"), this),
      ADOQ_semestr(ADOCon, QStringLiteral("ADOQ_semestr"), this),
      ADOQ_faculty(ADOCon, QStringLiteral("ADOQ_faculty"), this),
      ADOQ_discipline(ADOCon, QStringLiteral("ADOQ_discipline"), this),
      ADOQ_examination(ADOCon, QStringLiteral("ADOQ_examination"), this),
      ADOQ_group(ADOCon, QStringLiteral("ADOQ_group"), this),
      ADOQ_t_fio(ADOCon, QStringLiteral("ADOQ_t_fio"), this),
      ADOQ_ZELK(ADOCon, QStringLiteral("ADOQ_ZELK"), this),
      ADOQ_plan_fakt(ADOCon, QStringLiteral("ADOQ_plan_fakt"), this),
      ADOQ_TypeChasov(ADOCon, QStringLiteral("ADOQ_TypeChasov"), this),
      ADOQ_bk(ADOCon, QStringLiteral("ADOQ_bk"), this),
      ADOQ_zelk_elements_full(ADOCon, QStringLiteral("ADOQ_zelk_elements_full"), this),
      ADOQ_Temp(ADOCon, QStringLiteral("ADOQ_Temp"), this)
{
    ADOCon.setObjectName(QStringLiteral("ADOCon"));

    ADOQ_year.setSql(QStringLiteral("SELECT  id_a_year, p32, sh_year, u_god\nFROM  a_year"));
    ADOQ_WS.setSql(QStringLiteral("SELECT id_w_s, p42\nFROM w_s\nORDER BY ws_sort"));
    ADOQ_ZELK.setSql(QStringLiteral("SELECT *\nFROM   ZELK"));
    ADOQ_plan_fakt.setSql(QStringLiteral("Select 0 As id_plan_fakt, 'План' As plan_fakt\nUnion\n"
                                         "Select 1 As id_plan_fakt, 'Факт' As plan_fakt"));
    ADOQ_TypeChasov.setSql(QStringLiteral("SELECT id_type_chasov, n_type_chasov\nFROM TypeChasov"));
    ADOQ_bk.setSql(QStringLiteral("SELECT   id_bk, name FROM   dbo.bk"));
    ADOQ_zelk_elements_full.setSql(
        QStringLiteral("SELECT *\nFROM  zelk_elements\nORDER BY order_pole"));

    declareFields();

    ADOQ_ZELK.afterInsert = [this](ResultSet &r) { ADOQ_ZELKAfterInsert(r); };
    ADOQ_ZELK.beforePost = [this](ResultSet &r) { ADOQ_ZELKBeforePost(r); };
    ADOQ_ZELK.calcFields = [this](ResultSet &r) { ADOQ_ZELKCalcFields(r); };
}

TDM::~TDM()
{
    closeAll();
    ADOCon.close();
    if (DM == this)
        DM = nullptr;
}

void TDM::declareFields()
{
    ADOQ_year.addField(QStringLiteral("id_a_year"), FieldType::Integer);
    ADOQ_year.addField(QStringLiteral("p32"), FieldType::String, 10);
    ADOQ_year.addField(QStringLiteral("sh_year"), FieldType::Integer);
    ADOQ_year.addField(QStringLiteral("u_god"), FieldType::Integer);

    ADOQ_Kafedra.addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    ADOQ_Kafedra.addField(QStringLiteral("f1"), FieldType::WideString, 300);

    ADOQ_WS.addField(QStringLiteral("id_w_s"), FieldType::Integer);
    ADOQ_WS.addField(QStringLiteral("p42"), FieldType::String, 25);

    ADOQ_semestr.addField(QStringLiteral("id_semester"), FieldType::Integer);
    ADOQ_semestr.addField(QStringLiteral("p43"), FieldType::String, 15);

    ADOQ_faculty.addField(QStringLiteral("id_faculty"), FieldType::Integer);
    ADOQ_faculty.addField(QStringLiteral("Faculty"), FieldType::WideString, 250);

    ADOQ_examination.addField(QStringLiteral("id_examination"), FieldType::Integer);
    ADOQ_examination.addField(QStringLiteral("examination"), FieldType::WideString);

    ADOQ_group.addField(QStringLiteral("id_group"), FieldType::Integer);
    ADOQ_group.addField(QStringLiteral("p20"), FieldType::String, 20);
    ADOQ_group.addField(QStringLiteral("id_educ_sh"), FieldType::Integer);
    ADOQ_group.addField(QStringLiteral("o_z"), FieldType::Integer);
    ADOQ_group.addField(QStringLiteral("all_st"), FieldType::Integer);
    ADOQ_group.addField(QStringLiteral("b_st"), FieldType::Integer);
    ADOQ_group.addField(QStringLiteral("k_st"), FieldType::Integer);
    ADOQ_group.addField(QStringLiteral("p51"), FieldType::Float);
    ADOQ_group.addField(QStringLiteral("p52"), FieldType::Float);
    ADOQ_group.addField(QStringLiteral("p53"), FieldType::Float);
    ADOQ_group.addField(QStringLiteral("srs"), FieldType::Float);
    ADOQ_group.addField(QStringLiteral("p54"), FieldType::Integer);
    ADOQ_group.addField(QStringLiteral("seminar"), FieldType::Float);
    ADOQ_group.addField(QStringLiteral("interactive"), FieldType::Float);

    ADOQ_t_fio.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    ADOQ_t_fio.addField(QStringLiteral("t_fio"), FieldType::WideString, 50);

    ADOQ_plan_fakt.addField(QStringLiteral("id_plan_fakt"), FieldType::Integer).readOnly = true;
    ADOQ_plan_fakt.addField(QStringLiteral("plan_fakt"), FieldType::String, 4).readOnly = true;

    ADOQ_TypeChasov.addField(QStringLiteral("id_type_chasov"), FieldType::AutoInc);
    ADOQ_TypeChasov.addField(QStringLiteral("n_type_chasov"), FieldType::WideString, 50);

    ADOQ_bk.addField(QStringLiteral("id_bk"), FieldType::Integer);
    ADOQ_bk.addField(QStringLiteral("name"), FieldType::WideString, 20);

    ADOQ_zelk_elements_full.addField(QStringLiteral("id_zelk_elements"), FieldType::AutoInc);
    ADOQ_zelk_elements_full.addField(QStringLiteral("r_element"), FieldType::WideString, 50);
    ADOQ_zelk_elements_full.addField(QStringLiteral("n_element"), FieldType::WideString, 50);
    ADOQ_zelk_elements_full.addField(QStringLiteral("visible"), FieldType::Boolean);
    ADOQ_zelk_elements_full.addField(QStringLiteral("order_pole"), FieldType::Integer);
    ADOQ_zelk_elements_full.addField(QStringLiteral("formula"), FieldType::WideString, 100);
    ADOQ_zelk_elements_full.addField(QStringLiteral("short_n_element"), FieldType::WideString, 50);

    // The load record.
    ResultSet &z = ADOQ_ZELK;
    z.addField(QStringLiteral("id_zelk"), FieldType::AutoInc);
    z.addField(QStringLiteral("id_educ_sh"), FieldType::Integer);
    z.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    z.addLookupField(QStringLiteral("tfio"), FieldType::WideString, 50, QStringLiteral("id_teacher"),
                     &ADOQ_t_fio, QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
    z.addField(QStringLiteral("id_group"), FieldType::Integer);
    for (const LoadRecord::HourColumn &column : LoadRecord::kHourColumns)
        z.addField(QLatin1String(column.name), FieldType::Float);
    z.addField(QStringLiteral("isKPV"), FieldType::Boolean);
    z.addField(QStringLiteral("id_type_chasov"), FieldType::Integer);
    z.addLookupField(QStringLiteral("TypeChasov"), FieldType::String, 50,
                     QStringLiteral("id_type_chasov"), &ADOQ_TypeChasov,
                     QStringLiteral("id_type_chasov"), QStringLiteral("n_type_chasov"));
    z.addField(QStringLiteral("plan_fakt"), FieldType::Word);
    z.addLookupField(QStringLiteral("plan_fakt_st"), FieldType::String, 20, QStringLiteral("plan_fakt"),
                     &ADOQ_plan_fakt, QStringLiteral("id_plan_fakt"), QStringLiteral("plan_fakt"));
    z.addField(QStringLiteral("id_ebe_var"), FieldType::Integer);
    z.addField(QStringLiteral("beg_nedel"), FieldType::Integer);
    z.addField(QStringLiteral("end_nedel"), FieldType::Integer);
    z.addField(QStringLiteral("Vedomost"), FieldType::Boolean);
    z.addField(QStringLiteral("OLM_user"), FieldType::WideString, 20);
    z.addField(QStringLiteral("OLM_update"), FieldType::DateTime);
    z.addCalculatedField(QLatin1String(LoadRecord::kTotalField), FieldType::Float);
}

void TDM::closeAll()
{
    for (ResultSet *set : findChildren<ResultSet *>(Qt::FindDirectChildrenOnly))
        set->close();
}

void TDM::ADOQ_ZELKAfterInsert(ResultSet &dataSet)
{
    const QString year = keyText(mSelection ? mSelection->yearKey() : QVariant(), "учебный год");
    const QString dept = keyText(mSelection ? mSelection->departmentKey() : QVariant(), "кафедра");
    ADOQ_Exec.close();
    ADOQ_Exec.setSql(QStringLiteral("SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss "
                                    "WHERE id_a_year = %1 AND id_kafedra = %2 AND endDate >= GETDATE()")
                         .arg(year, dept));
    ADOQ_Exec.open();
    const int open = ADOQ_Exec.field(QStringLiteral("zelkPermiss")).asInteger();
    dataSet.field(QStringLiteral("plan_fakt")).setValue(open == 0 ? 1 : 0);
    dataSet.field(QStringLiteral("id_type_chasov")).setValue(1);
}

void TDM::ADOQ_ZELKBeforePost(ResultSet &dataSet)
{
    const QVariant group = mSelection ? mSelection->groupKey() : QVariant();
    Field ebeVar = dataSet.field(QStringLiteral("id_ebe_var"));
    if (ebeVar.isNull()) {
        if (group.isNull())
            return;
        ADOQ_Exec.close();
        ADOQ_Exec.setSql(QStringLiteral("SELECT id_ebe_var FROM dbo.g_s WHERE id_group = %1")
                             .arg(QString::number(group.toLongLong())));
        ADOQ_Exec.open();
        const QVariant scale = ADOQ_Exec.isEmpty()
                                   ? QVariant()
                                   : ADOQ_Exec.field(QStringLiteral("id_ebe_var")).value();
        ebeVar.setValue(scale.isNull() ? QVariant(1) : scale);
    }
    dataSet.field(QStringLiteral("id_educ_sh"))
        .setValue(ADOQ_group.field(QStringLiteral("id_educ_sh")).value());
    dataSet.field(QStringLiteral("id_group")).setValue(group);
    dataSet.field(QStringLiteral("OLM_user")).setValue(mSession ? mSession->olmUser() : QString());
    dataSet.field(QStringLiteral("OLM_update")).setValue(QDateTime::currentDateTime());
}

void TDM::ADOQ_ZELKCalcFields(ResultSet &dataSet)
{
    LoadRecord::calculateTotal(dataSet);
}
