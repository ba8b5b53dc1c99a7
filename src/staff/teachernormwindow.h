#pragma once

#include "db/resultset.h"
#include "work/selectorcascade.h"
#include "work/windowlife.h"

#include <QString>

#include <functional>
#include <vector>

class DataModule;
class LookupBox;
class QChart;
class QChartView;
class QComboBox;
class QPrinter;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class Session;

// "Нагрузка преподавателей": for the chosen year and department, each teacher's yearly norm
// against the load given to them in fixed and elective disciplines and as additional load, plan
// and fact apart, in a table and in a bar chart beside it (one bar a teacher, split by kind of
// work, the norm as a line). A difference within the department's tolerance of the norm counts
// as the norm. A double-click on a teacher asks for that teacher's first record in the
// fixed-discipline window; whoever hosts the window opens it. It lives as a child window of the
// main window, at most once.
class TeacherNormWindow : public WorkWindow
{
    Q_OBJECT
public:
    TeacherNormWindow(DataModule &dm, Session &session, QWidget *parent = nullptr);
    ~TeacherNormWindow() override;

    // One teacher's figures; plan at [0], fact at [1].
    struct Teacher
    {
        int id = 0;
        QString name;
        double norm = 0;
        double fixed[2] = {};
        double elective[2] = {};
        double additional[2] = {};

        double total(int planFact) const
        {
            return fixed[planFact] + elective[planFact] + additional[planFact];
        }
    };
    enum class Standing
    {
        Under,
        AtNorm,
        Over,
    };

    LookupBox *departmentBox = nullptr;     // "Кафедра:"
    LookupBox *yearBox = nullptr;           // "Учебный год:"
    QComboBox *planFactBox = nullptr;       // "Нагрузка:" План / Факт
    QSpinBox *toleranceBox = nullptr;       // "Допуск, %:"
    QPushButton *printButton = nullptr;     // "Печать"
    QPushButton *saveChartButton = nullptr; // "Сохранить диаграмму"
    QTableView *table = nullptr;            // "Нагрузка преподавателей"
    QStandardItemModel *model = nullptr;
    QChartView *chartView = nullptr; // "Диаграмма нагрузки преподавателей"

    // The statements' rows, as read.
    ResultSet normRows;
    ResultSet loadRows;
    // The teachers of the choice, by name; empty until both selectors hold a value.
    std::vector<Teacher> teachers;

    // The printer the user chooses; false when the user cancels. The default asks with Qt's print
    // dialog; tests hand a printer of their own.
    std::function<bool(QPrinter &)> askPrinter;
    // The file the chart is saved to (.png or .svg); empty when the user cancels. The default asks
    // with Qt's file dialog.
    std::function<QString()> askChartFile;

    // 0 plan, 1 fact, as "Нагрузка:" says.
    int planFact() const;
    // The load less the norm, for the kind "Нагрузка:" chooses.
    double difference(const Teacher &teacher) const;
    Standing standing(const Teacher &teacher) const;
    static QString standingText(Standing standing);

    void onShow() override;
    // Reads the figures of the choice anew and shows them.
    void refresh();
    // "Печать": the chart and the table on the printer the user chooses.
    void print();
    void printTo(QPrinter &printer);
    // "Сохранить диаграмму": the chart as PNG or SVG, by the file's suffix; false after an error
    // box when the file cannot be written.
    void saveChart();
    bool saveChartTo(const QString &path);

signals:
    // A teacher's row was double-clicked (or Enter pressed on it).
    void teacherChosen(int year, int department, int teacher);

private:
    void createControls();
    void createLayout();
    void showFigures();
    void showChart();
    void chooseRow(int row);

    DataModule &mDM;
    Session &mSession;
    SelectorCascade mCascade;
    QChart *mChart = nullptr;
};
