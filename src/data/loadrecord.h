#pragma once

#include <QString>

#include <array>

class ResultSet;

// The load record (table ZELK) and the elective load record (table ZELKkrdt) share 29 hour
// columns; their total, vsegoChasov, adds them in this order.
namespace LoadRecord {

struct HourColumn
{
    const char *name;
    const char *title;  // design title in the fixed-discipline grid; empty when never shown
    bool summed = true; // the grids total it in their footer
};

inline constexpr std::array<HourColumn, 29> kHourColumns = {{
    {"n_lk", "Лекционные"},
    {"n_lb", "Лабораторные"},
    {"n_pr", "Практические"},
    {"n_sem", "Семинарские"},
    {"manual_kp", "Курсовая работа"},
    {"gr_kons", ""},
    {"ind_zan", "Индивид. занятия"},
    {"ind_kons", ""},
    {"prov_reyt", "Прием зачета"},
    {"recenth_reyt", ""},
    {"recenth_kr", "Рецензирование КР", false},
    {"rukov_uch_pr", "Учебная практика"},
    {"rukov_pr_pr", "Производ. практика"},
    {"rukov_pd_pr", "Пред дипл. практика"},
    {"rukov_d_proj", ""},
    {"konsul_dl", "Консультации ДП/ДР"},
    {"recenth_dp", ""},
    {"uchastie_v_gak", "Участие в ГАК и ГЭК"},
    {"irs", "ИРС"},
    {"prochie", "Прочие"},
    {"recenth", "Рецензирование ДП/ДР"},
    {"rucov", "Руководство ДП/ДР"},
    {"indivKonsult", "Индивид. консультации"},
    {"groupKonsult", "Групповые консультации"},
    {"srsPriemKontrol", "СРС приём и контроль"},
    {"interactive", "Интерактивные"},
    {"online", "Онлайн"},
    {"offline", "Офлайн"},
    {"rec_ruk_kontrrab", "Рецен. и контр. работы"},
}};

// More hours than one record of a year's load could ever hold: a larger number is a typing error.
inline constexpr double kMostHours = 9999;

inline constexpr const char *kTotalField = "vsegoChasov";
inline constexpr const char *kTotalTitle = " Всего часов";

// Sum of the hour columns of the record being calculated; a null column counts as 0.
double totalHours(ResultSet &record);

// Sets vsegoChasov of the record being calculated (the calculate-fields rule of both records).
void calculateTotal(ResultSet &record);

} // namespace LoadRecord
