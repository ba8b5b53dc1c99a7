// Fault injection over the elective load window, its stream window and the stream window's two
// dialogs: every user action is run once to count its statements, then once more for each of
// them with that statement failing. Each time nothing escapes the action's guard, the standard
// error box shows the server's text, the hours or names typed are still there (in the record,
// the dialog's box, or written to the server), and a deleted record goes with its planned
// students per faculty or not at all.

#include "faultinjection.h"
#include "electivewindowfixture.h"

#include "elective/addstreamdialog.h"
#include "elective/editstreamdialog.h"
#include "elective/electivestreamswindow.h"
#include "widgets/datagrid.h"
#include "widgets/griditemdelegate.h"
#include "widgets/lookupbox.h"
#include "widgets/resultsetmodel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <iostream>

namespace {

constexpr int kVolkov = ElectiveWindowTest::kVolkov;
constexpr int kExam = ElectiveWindowTest::kExam;
constexpr double kTypedHours = 17;
const QString kTypedName = QStringLiteral("ИВТ-24-9 O'Neil");

// The elective load window open on a fresh copy of the demo university; the stream window,
// when an action needs it, on its own over the stream of Волков's exam.
struct World : FaultyDemo
{
    explicit World(std::shared_ptr<FaultPlan> plan)
        : FaultyDemo(std::move(plan), Demo::kAdmin), elective(dm)
    {
        elective.classKinds.open();
        window = std::make_unique<ElectiveLoadWindow>(dm, elective, session);
        window->resize(1400, 860);
        window->show();
    }

    // Informatics, the first half-year, Волков, full-time, Машинное обучение (chosen by
    // itself), the exam and the stream, whose record is then in the grid.
    void chooseStream(int stream)
    {
        window->departmentBox->setKeyValue(Demo::kInformatics);
        window->halfYearBox->setKeyValue(Demo::kFirstHalf);
        window->teacherBox->setKeyValue(kVolkov);
        window->formOfStudyBox->setKeyValue(1);
        window->controlFormBox->setKeyValue(kExam);
        window->streamBox->setKeyValue(stream);
    }

    // ... and hours typed into the stream's record, not yet posted.
    void typeHours()
    {
        chooseStream(1);
        ResultSetModel *model = window->loadGrid->model();
        model->setData(model->index(0, 1), kTypedHours);
    }

    bool recordsMatchChoice()
    {
        return rowsMatchChoice(elective.electiveLoadRecords, {{"id_kafedra", window->departmentBox},
                                                              {"id_a_year", window->yearBox},
                                                              {"id_teacher", window->teacherBox},
                                                              {"subgroup", window->streamBox}});
    }

    bool hoursKept()
    {
        ResultSet &records = elective.electiveLoadRecords;
        const bool inRecord = records.isActive() && records.isModified() &&
                              records.field(QStringLiteral("n_lb")).asFloat() == kTypedHours;
        return inRecord || value(QStringLiteral("SELECT n_lb FROM ZELKkrdt WHERE id_zelkKrdt = 1"))
                                   .toDouble() == kTypedHours;
    }

    // The stream window over stream 1 of Волков's exam (record 1), shown; its dialogs go to
    // inDialog.
    void openStreamWindow()
    {
        StreamSetting setting = volkovExamSetting();
        setting.recordId = QStringLiteral("1");
        streams = std::make_unique<ElectiveStreamsWindow>(dm, elective, setting);
        streams->show();
    }

    // A new faculty row typed into the stream window, not yet posted.
    void typeFacultyRow()
    {
        openStreamWindow();
        streams->addButton->click();
        ResultSet &counts = streams->facultyCounts;
        counts.field(QStringLiteral("id_faculty")).setValue(1);
        counts.field(QStringLiteral("kol_b")).setValue(kTypedStudents);
        counts.field(QStringLiteral("kol_k")).setValue(1);
    }

    bool facultyRowKept()
    {
        ResultSet &counts = streams->facultyCounts;
        const bool inRecord = counts.isActive() && counts.isModified() &&
                              counts.field(QStringLiteral("kol_b")).asInteger() == kTypedStudents;
        return inRecord ||
               value(
                   QStringLiteral(
                       "SELECT COUNT(*) FROM ZELK_krdt_kolst WHERE id_zelkkrdt = 1 AND kol_b = %1")
                       .arg(kTypedStudents))
                       .toInt() == 1;
    }

    // Keeps what a stream dialog shows after its button: the typed name still in its box, and
    // accepted only with the name written. Then the user leaves it as Escape would.
    void checkStreamDialog(QDialog &dialog, QLineEdit *name, const QString &sql)
    {
        const bool accepted = dialog.result() == QDialog::Accepted && !dialog.isVisible();
        typedKept =
            name->text() == kTypedName && (!accepted || value(sql).toString() == kTypedName);
        if (dialog.isVisible())
            dialog.reject();
    }

    static constexpr int kTypedStudents = 23;

    ElectiveDataModule elective;
    std::unique_ptr<ElectiveLoadWindow> window;
    std::unique_ptr<ElectiveStreamsWindow> streams;
    bool typedKept = true;
    int emptyRecord = 0;
    QVariant disciplineKey;
};

using Action = UserAction<World>;

// A stream window button that opens a stream dialog: the user picks the kind of class, types
// a name and clicks the dialog's button; `stored` reads the name the server holds.
template <class Dialog>
Action streamDialogAction(const char *name, QPushButton *ElectiveStreamsWindow::*opener,
                          QPushButton *Dialog::*button, const QString &stored)
{
    return {name,
            [button, stored](World &w) {
                w.openStreamWindow();
                w.inDialog = [&w, button, stored](QDialog &dialog) {
                    auto *shown = qobject_cast<Dialog *>(&dialog);
                    ASSERT_NE(shown, nullptr);
                    shown->classKindBox->setKeyValue(3);
                    shown->nameField->setText(kTypedName);
                    (shown->*button)->click();
                    w.checkStreamDialog(dialog, shown->nameField, stored);
                };
            },
            [opener](World &w) { (w.streams.get()->*opener)->click(); },
            [](World &w) { return w.typedKept; }};
}

QList<Action> actions()
{
    QList<Action> list;
    const auto hoursKept = [](World &w) { return w.hoursKept(); };
    const auto hoursKeptUnderTheChoice = [](World &w) {
        return w.hoursKept() && w.recordsMatchChoice();
    };

    // Each selector changed with hours still being typed: they are posted first, then the rule
    // of the selector runs.
    appendPicks<World, ElectiveLoadWindow>(
        list,
        {
            {"Кафедра", &ElectiveLoadWindow::departmentBox, Demo::kMathematics},
            {"Учебный год", &ElectiveLoadWindow::yearBox, Demo::kPastYear},
            {"Полугодие", &ElectiveLoadWindow::halfYearBox, Demo::kSecondHalf},
            {"Преподаватель", &ElectiveLoadWindow::teacherBox, ElectiveWindowTest::kSokolova},
            {"Форма контроля", &ElectiveLoadWindow::controlFormBox, ElectiveWindowTest::kCredit},
            {"Поток", &ElectiveLoadWindow::streamBox, 2},
        },
        [](World &w) { w.typeHours(); }, hoursKeptUnderTheChoice);
    // The form of study and the discipline have a single choice here: they are picked afresh.
    list.append({"Форма обучения",
                 [](World &w) {
                     w.window->departmentBox->setKeyValue(Demo::kInformatics);
                     w.window->halfYearBox->setKeyValue(Demo::kFirstHalf);
                     w.window->teacherBox->setKeyValue(kVolkov);
                 },
                 [](World &w) { userPicks(w.window->formOfStudyBox, 1); }});
    list.append({"Дисциплина",
                 [](World &w) {
                     w.chooseStream(1);
                     w.disciplineKey = w.window->disciplineBox->keyValue();
                     w.window->disciplineBox->clear();
                 },
                 [](World &w) { userPicks(w.window->disciplineBox, w.disciplineKey); }});

    list.append({"Сохранить данные", [](World &w) { w.typeHours(); },
                 [](World &w) { w.window->saveButton->click(); }, hoursKept});
    list.append({"Обновить", [](World &w) { w.chooseStream(1); },
                 [](World &w) { w.window->refreshButton->click(); }});
    list.append({"Потоки", [](World &w) { w.typeHours(); },
                 [](World &w) {
                     w.inDialog = [](QDialog &dialog) {
                         auto *streams = qobject_cast<ElectiveStreamsWindow *>(&dialog);
                         ASSERT_NE(streams, nullptr);
                         streams->closeButton->click();
                         if (streams->isVisible())
                             streams->done(QDialog::Rejected);
                     };
                     w.window->streamsButton->click();
                 },
                 hoursKept});
    // "Закрыть" posts the hours first; a refused post keeps the window open with them.
    list.append({"Закрыть",
                 [](World &w) {
                     w.typeHours();
                     w.window->setAttribute(Qt::WA_DeleteOnClose, false); // the world owns it
                 },
                 [](World &w) { w.window->closeButton->click(); },
                 [](World &w) {
                     return w.hoursKept() &&
                            (w.window->isVisible() || !w.elective.electiveLoadRecords.isModified());
                 }});
    // The record and its planned students per faculty go together or not at all.
    list.append(
        {"Удалить запись",
         [](World &w) {
             w.emptyRecord = addEmptyElectiveStream(w.dm.connection);
             w.chooseStream(5);
         },
         [](World &w) {
             w.messages.script(QMessageBox::Ok);
             DataGrid *grid = w.window->loadGrid;
             auto *delegate = qobject_cast<GridItemDelegate *>(grid->view()->itemDelegate());
             ASSERT_NE(delegate, nullptr);
             emit delegate->buttonClicked(grid->model()->index(0, 29));
         },
         [](World &w) {
             const int records =
                 w.value(QStringLiteral("SELECT COUNT(*) FROM ZELKkrdt WHERE id_zelkKrdt = %1")
                             .arg(w.emptyRecord))
                     .toInt();
             const int counts =
                 w.value(
                      QStringLiteral("SELECT COUNT(*) FROM ZELK_krdt_kolst WHERE id_zelkkrdt = %1")
                          .arg(w.emptyRecord))
                     .toInt();
             return (records == 1 && counts == 2) || (records == 0 && counts == 0);
         }});

    // The stream window and its dialogs.
    list.append(
        streamDialogAction("Поток: Новый поток", &ElectiveStreamsWindow::newStreamButton,
                           &AddStreamDialog::createButton,
                           QStringLiteral("SELECT dop_potokname FROM ZELKkrdt WHERE id_zelkKrdt = "
                                          "(SELECT MAX(id_zelkKrdt) FROM ZELKkrdt)")));
    list.append(streamDialogAction(
        "Поток: Изменить поток", &ElectiveStreamsWindow::editStreamButton,
        &EditStreamDialog::saveButton,
        QStringLiteral("SELECT dop_potokname FROM ZELKkrdt WHERE id_zelkKrdt = 1")));
    const auto facultyRowKept = [](World &w) { return w.facultyRowKept(); };
    list.append({"Поток: Сохранить", [](World &w) { w.typeFacultyRow(); },
                 [](World &w) { w.streams->saveButton->click(); }, facultyRowKept});
    list.append({"Поток: Закрыть", [](World &w) { w.typeFacultyRow(); },
                 [](World &w) { w.streams->closeButton->click(); },
                 [](World &w) {
                     return w.facultyRowKept() &&
                            (w.streams->isVisible() || !w.streams->facultyCounts.isModified());
                 }});
    // The grid shows the rows the server holds.
    list.append({"Поток: Удалить", [](World &w) { w.openStreamWindow(); },
                 [](World &w) {
                     w.messages.script(QMessageBox::Ok);
                     w.streams->deleteButton->click();
                 },
                 [](World &w) {
                     return w
                                .value(QStringLiteral(
                                    "SELECT COUNT(*) FROM ZELK_krdt_kolst WHERE id_zelkkrdt = 1"))
                                .toInt() == w.streams->facultyCounts.recordCount();
                 }});
    list.append({"Поток: Обновить", [](World &w) { w.openStreamWindow(); },
                 [](World &w) { w.streams->refreshButton->click(); }});
    return list;
}

TEST(ElectiveFaultInjectionTest, EveryStatementOfEveryElectiveWindowActionFailsCleanly)
{
    injectActions("elective load window", actions());
}

} // namespace
