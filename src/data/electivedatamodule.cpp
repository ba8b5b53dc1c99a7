/*
 * Holds the elective load records and their related sets, all built on the shared module's
 * connection and parented to this object. The constructor gives three sets fixed statements and
 * declares fields. Their lookups point into dm's hourTypes and planFactStates and into this
 * module's classKinds. It then sends subgroups' edits to ZELKkrdt and hooks two rules into
 * electiveLoadRecords. Unlike the shared module's load records, these have no after-insert rule
 * and stamp neither user nor time.
 */
#include "electivedatamodule.h"

#include "datamodule.h"
#include "loadrecord.h"

// Members are initialised in their declaration order in the class, each handed dm's connection.
ElectiveDataModule::ElectiveDataModule(DataModule &dm, QObject *parent)
    : QObject(parent),
      electiveLoadRecords(dm.connection, QStringLiteral("electiveLoadRecords"), this),
      subgroups(dm.connection, QStringLiteral("subgroups"), this),
      classKinds(dm.connection, QStringLiteral("classKinds"), this),
      curriculumClassKinds(dm.connection, QStringLiteral("curriculumClassKinds"), this),
      loadElements(dm.connection, QStringLiteral("loadElements"), this)
{
    // subgroups and curriculumClassKinds get no statement here.
    electiveLoadRecords.setSql(QStringLiteral("SELECT   *\nFROM     dbo.ZELKkrdt"));
    classKinds.setSql(
        QStringLiteral("SELECT  id_vid_zaniatiy, name_vid_zaniatiy\nFROM  vid_zaniatiy"));
    // The same statement and fields as the shared module's loadElements, but a separate set with
    // its own rows and position.
    loadElements.setSql(QStringLiteral("SELECT *\nFROM  zelk_elements\nORDER BY order_pole"));

    declareFields(dm);
    // The stream record is one record's stream columns; its edits go back to that record.
    subgroups.setUpdateTable(QStringLiteral("ZELKkrdt"), QStringLiteral("id_zelkKrdt"));

    electiveLoadRecords.beforePost = [this](ResultSet &r) { electiveRecordBeforePost(r); };
    electiveLoadRecords.calcFields = [this](ResultSet &r) { electiveRecordCalcFields(r); };
}

ElectiveDataModule::~ElectiveDataModule()
{
    // Closes only this module's own sets; the connection belongs to dm and stays open.
    for (ResultSet *set : findChildren<ResultSet *>(Qt::FindDirectChildrenOnly))
        set->close();
}

void ElectiveDataModule::declareFields(DataModule &dm)
{
    ResultSet &k = electiveLoadRecords;
    // Declares one Float hour column by name.
    const auto hour = [&k](const char *name) { k.addField(QLatin1String(name), FieldType::Float); };
    k.addField(QStringLiteral("id_zelkKrdt"), FieldType::AutoInc);
    k.addField(QStringLiteral("id_disciplineName"), FieldType::Integer);
    k.addField(QStringLiteral("id_a_year"), FieldType::Integer);
    k.addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    k.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    k.addField(QStringLiteral("id_discipline"), FieldType::Integer);
    k.addField(QStringLiteral("id_semester"), FieldType::Integer);
    k.addField(QStringLiteral("subgroup"), FieldType::Integer);
    // Twenty of the 29 hour columns; the other nine are declared below at their own positions.
    // This order differs from kHourColumns, which leaves the total unchanged because totalHours
    // finds each column by name.
    for (const char *name :
         {"n_lk",       "n_lb",         "n_pr",           "n_sem",       "manual_kp",
          "gr_kons",    "ind_zan",      "ind_kons",       "prov_reyt",   "recenth_reyt",
          "recenth_kr", "rukov_uch_pr", "rukov_pr_pr",    "rukov_pd_pr", "rukov_d_proj",
          "konsul_dl",  "recenth_dp",   "uchastie_v_gak", "irs",         "prochie"})
        hour(name);
    k.addField(QStringLiteral("OLM_user"), FieldType::WideString, 20);
    k.addField(QStringLiteral("OLM_update"), FieldType::DateTime);
    hour("rec_ruk_kontrrab");
    k.addField(QStringLiteral("id_type_chasov"), FieldType::Integer);
    // The lookup target is dm.hourTypes, the shared module's set of hour types.
    k.addLookupField(QStringLiteral("TypeChasov"), FieldType::WideString, 50,
                     QStringLiteral("id_type_chasov"), &dm.hourTypes,
                     QStringLiteral("id_type_chasov"), QStringLiteral("n_type_chasov"));
    hour("recenth");
    hour("rucov");
    k.addField(QStringLiteral("id_examination"), FieldType::Integer);
    k.addField(QStringLiteral("id_w_s"), FieldType::Integer);
    k.addField(QStringLiteral("plan_fakt"), FieldType::Word);
    k.addLookupField(QStringLiteral("plan_fakt_st"), FieldType::WideString, 0,
                     QStringLiteral("plan_fakt"), &dm.planFactStates,
                     QStringLiteral("id_plan_fakt"), QStringLiteral("plan_fakt"));
    k.addField(QStringLiteral("id_o_z"), FieldType::Integer);
    hour("indivKonsult");
    hour("groupKonsult");
    hour("srsPriemKontrol");
    k.addField(QStringLiteral("id_ebe_var"), FieldType::Integer);
    hour("interactive");
    k.addField(QStringLiteral("id_vid_zaniatiy"), FieldType::Integer);
    k.addField(QStringLiteral("id_f_educ"), FieldType::Integer);
    k.addField(QStringLiteral("kredit"), FieldType::Integer);
    k.addField(QStringLiteral("tempUpdated"), FieldType::Boolean);
    k.addField(QStringLiteral("dop_potokname"), FieldType::WideString, 300);
    hour("online");
    hour("offline");
    k.addField(QStringLiteral("praktika_rasp"), FieldType::Word);
    k.addField(QStringLiteral("beg_nedel"), FieldType::Integer);
    k.addField(QStringLiteral("end_nedel"), FieldType::Integer);
    // The calculated total sits before Vedomost here, whereas the shared record declares it last.
    k.addCalculatedField(QLatin1String(LoadRecord::kTotalField), FieldType::Float);
    k.addField(QStringLiteral("Vedomost"), FieldType::Boolean);

    ResultSet &s = subgroups;
    s.addField(QStringLiteral("subgroup"), FieldType::Integer);
    s.addField(QStringLiteral("id_zelkKrdt"), FieldType::Integer);
    s.addField(QStringLiteral("id_vid_zaniatiy"), FieldType::Integer);
    // vid_zaniatiy shows the name_vid_zaniatiy of the classKinds row matching the stream record's
    // id_vid_zaniatiy.
    s.addLookupField(QStringLiteral("vid_zaniatiy"), FieldType::WideString, 100,
                     QStringLiteral("id_vid_zaniatiy"), &classKinds,
                     QStringLiteral("id_vid_zaniatiy"), QStringLiteral("name_vid_zaniatiy"));
    s.addField(QStringLiteral("id_ebe_var"), FieldType::Integer);
    s.addField(QStringLiteral("dop_potokname"), FieldType::WideString, 250);

    classKinds.addField(QStringLiteral("id_vid_zaniatiy"), FieldType::Integer);
    classKinds.addField(QStringLiteral("name_vid_zaniatiy"), FieldType::WideString, 150);

    curriculumClassKinds.addField(QStringLiteral("id_vid_zaniatiy"), FieldType::Integer);
    // The same columns as classKinds, with a shorter name width.
    curriculumClassKinds.addField(QStringLiteral("name_vid_zaniatiy"), FieldType::WideString, 50);

    ResultSet &e = loadElements;
    e.addField(QStringLiteral("id_zelk_elements"), FieldType::AutoInc);
    e.addField(QStringLiteral("r_element"), FieldType::WideString, 50);
    e.addField(QStringLiteral("n_element"), FieldType::WideString, 50);
    e.addField(QStringLiteral("visible"), FieldType::Boolean);
    e.addField(QStringLiteral("order_pole"), FieldType::Integer);
    e.addField(QStringLiteral("formula"), FieldType::WideString, 100);
    e.addField(QStringLiteral("short_n_element"), FieldType::WideString, 50);
}

void ElectiveDataModule::electiveRecordBeforePost(ResultSet &dataSet)
{
    // A null scale becomes 1 and a value already set is kept; unlike the shared module's rule,
    // there is no lookup by group.
    Field scale = dataSet.field(QStringLiteral("id_ebe_var"));
    if (scale.isNull())
        scale.setValue(1);
}

void ElectiveDataModule::electiveRecordCalcFields(ResultSet &dataSet)
{
    LoadRecord::calculateTotal(dataSet);
}
