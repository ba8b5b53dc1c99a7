// The lookup drop-down: its value and change rule, the automatic choice after a list is
// filled, a closed list, its key/text model and its options.

#include "widgets/lookupbox.h"
#include "base/dberror.h"
#include "gridfixture.h"
#include "widgets/lookuplistmodel.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Test fixture whose makeCombo builds a LookupBox inside window and installs a change rule. At
// each run the rule counts itself and records two things: the list's current display text and the
// box's key. Tests read rules, seenInList and seenValue afterwards; teachers() and recorder come
// from GridFixture.
class LookupComboTest : public GridFixture
{
protected:
    // A window holding the drop-down, so that focus has somewhere to be.
    LookupBox *makeCombo(ResultSet *list)
    {
        // The layout and both widgets are parented to window, so they live as long as the fixture
        // and every box made here shares one window.
        auto *layout = new QVBoxLayout(&window);
        auto *combo = new LookupBox(&window);
        layout->addWidget(combo);
        layout->addWidget(new QComboBox(&window)); // something else to hold the focus
        // Keys come from id_teacher and shown texts from t_fio, so each row of the box stands for
        // one record of list.
        combo->setListSource(list, QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
        // A test that later sets its own onChange replaces this recording rule, and from then on
        // rules, seenInList and seenValue stay as they were.
        combo->onChange = [this, combo, list] {
            ++rules;
            // The list's current record is already the chosen one when the rule runs.
            seenInList << (list->isActive() ? list->field(QStringLiteral("t_fio")).asString()
                                            : QString());
            seenValue << combo->keyValue();
        };
        return combo;
    }

    QWidget window;
    // Counts every run of the recording rule; a test may reset it to zero to count only what
    // follows.
    int rules = 0;
    // One entry per rule run, in run order; an inactive list adds an empty string.
    QStringList seenInList;
    QVariantList seenValue;
};

// Walks one box through eleven steps in order, each starting from the state the previous one left.
// After each step, the rule runs and the changed signals must both equal runs, and key, emptiness
// and shown text must match. The rows hold keys 7, 8 and 9 in that order, so from key 8 an arrow
// down gives 9 and an arrow up gives 8 again; activated(1) re-picks row 1, key 8, and runs
// nothing.
TEST_F(LookupComboTest, ChangeRuleRunsOnEveryChangeAtOnceAndNeverForTheSameValue)
{
    auto list = teachers();
    list->open();
    LookupBox *combo = makeCombo(list.get());
    QSignalSpy changed(combo, &LookupBox::changed);
    // Fatal mode stops the test at the first inconsistency the tester finds in the box's list
    // model during any step.
    QAbstractItemModelTester tester(combo->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Key clicks and activated go to the inner QComboBox, the part a user works with.
    QComboBox *box = combo->comboBox();

    const struct
    {
        const char *step;
        std::function<void()> act;
        int runs;     // change rules run by this step
        QVariant key; // value afterwards
        QString text; // what the user sees afterwards
    } steps[] = {
        {"empty at first", [] {}, 0, QVariant(), QString()},
        {"code sets", [&] { combo->setKeyValue(8); }, 1, 8, QStringLiteral("Петрова А. С.")},
        {"code sets the same", [&] { combo->setKeyValue(8); }, 0, 8,
         QStringLiteral("Петрова А. С.")},
        {"same key as a float", [&] { combo->setKeyValue(8.0); }, 0, 8,
         QStringLiteral("Петрова А. С.")},
        {"user: arrow down", [&] { QTest::keyClick(box, Qt::Key_Down); }, 1, 9,
         QStringLiteral("Сидоров П. П.")},
        {"user: arrow up", [&] { QTest::keyClick(box, Qt::Key_Up); }, 1, 8,
         QStringLiteral("Петрова А. С.")},
        {"user re-picks the shown row", [&] { emit box->activated(1); }, 0, 8,
         QStringLiteral("Петрова А. С.")},
        {"key with no row: kept, shown empty", [&] { combo->setKeyValue(99); }, 1, 99, QString()},
        {"clear", [&] { combo->clear(); }, 1, QVariant(), QString()},
        {"clear again", [&] { combo->clear(); }, 0, QVariant(), QString()},
        {"empty text is empty", [&] { combo->setKeyValue(QString()); }, 0, QVariant(), QString()},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        // Both counts are taken before each step, so every expectation measures only that step's
        // effect.
        const int before = rules;
        const qsizetype signalsBefore = changed.size();
        s.act();
        EXPECT_EQ(rules - before, s.runs);
        EXPECT_EQ(changed.size() - signalsBefore, s.runs);
        EXPECT_EQ(combo->keyValue(), s.key);
        // isEmpty must agree with the key: an invalid QVariant, as after clear or an empty string,
        // means empty.
        EXPECT_EQ(combo->isEmpty(), !s.key.isValid());
        EXPECT_EQ(combo->text(), s.text);
        EXPECT_EQ(box->currentText(), s.text);
        // Only steps that ran the rule and landed on a shown row are checked against what the rule
        // saw; for key 99 the box shows nothing, so that run's list text is not compared.
        if (s.runs > 0 && s.key.isValid() && !s.text.isEmpty()) {
            EXPECT_EQ(seenValue.last(), s.key);
            EXPECT_EQ(seenInList.last(), s.text);
        }
    }
    // None of the steps may have produced a message through the recorder.
    EXPECT_TRUE(recorder.messages().isEmpty());
}

// A rule that throws DbError after a user pick is caught by the box: the pick still stands, and
// the error's text is shown once as an error message. Starting empty, an arrow down picks the
// first row, key 7.
TEST_F(LookupComboTest, UserPickRunsTheRuleUnderTheGuard)
{
    auto list = teachers();
    list->open();
    LookupBox *combo = makeCombo(list.get());
    // This throwing rule replaces the recording one that makeCombo installed.
    combo->onChange = [] { throw DbError(QStringLiteral("Нарушение ограничения FK_Нагрузка")); };
    QTest::keyClick(combo->comboBox(), Qt::Key_Down);
    EXPECT_EQ(combo->keyValue(), 7);
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages().front().kind, MessageKind::Error);
    EXPECT_EQ(recorder.messages().front().text,
              QStringLiteral("Нарушение ограничения FK_Нагрузка"));
    // From code the error is the caller's to handle.
    EXPECT_THROW(combo->setKeyValue(8), DbError);
}

// autoChoose after the list has been opened: a single row is chosen at once, runs the rule and
// takes the focus. Several rows leave the value empty and open the drop-down, emitting popupShown
// once; no rows change nothing.
TEST_F(LookupComboTest, AutoChoiceAfterTheListIsFilled)
{
    const struct
    {
        const char *name;
        QString where;
        QVariant key; // taken
        int runs;
        bool focused;
        bool popup;
    } cases[] = {
        {"one row: taken, with focus", QStringLiteral("WHERE id_teacher = 8"), 8, 1, true, false},
        {"several rows: the drop-down opens", QStringLiteral("WHERE id_teacher > 7"), QVariant(), 0,
         false, true},
        {"no rows: nothing", QStringLiteral("WHERE id_teacher < 0"), QVariant(), 0, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own list, window and box, and rules starts from zero, so cases cannot
        // leak into one another.
        rules = 0;
        auto list = teachers(c.where);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *other = new QComboBox(&host);
        auto *combo = new LookupBox(&host);
        layout->addWidget(other);
        layout->addWidget(combo);
        combo->setListSource(list.get(), QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
        combo->onChange = [this] { ++rules; };
        host.show();
        // The other box holds the focus before autoChoose, so focus on the lookup's inner box
        // afterwards can only come from autoChoose.
        other->setFocus();
        QSignalSpy popup(combo, &LookupBox::popupShown);
        // The source was set on a closed list; opening it here fills the box just before
        // autoChoose.
        list->open();
        combo->autoChoose();
        EXPECT_EQ(combo->keyValue(), c.key);
        EXPECT_EQ(rules, c.runs);
        EXPECT_EQ(host.focusWidget() == combo->comboBox(), c.focused);
        EXPECT_EQ(popup.size(), c.popup ? 1 : 0);
        EXPECT_EQ(combo->isPopupVisible(), c.popup);
        // Closes any drop-down the case opened before host is destroyed at the end of the
        // iteration.
        combo->hidePopup();
    }
}

// Closing the list empties the box's rows and text but keeps key 9, and autoChoose and showPopup
// then do nothing. When the list is opened again, the same key finds its row and its text returns
// without running the rule, since the key did not change.
TEST_F(LookupComboTest, ClosedListOffersNothingAndTheValueOutlivesIt)
{
    auto list = teachers();
    list->open();
    LookupBox *combo = makeCombo(list.get());
    combo->setKeyValue(9);
    // Zeroed after setting 9, so only rule runs caused by the close and reopen would count.
    rules = 0;
    QSignalSpy popup(combo, &LookupBox::popupShown);

    list->close();
    EXPECT_EQ(combo->listModel()->rowCount(), 0);
    EXPECT_EQ(combo->comboBox()->count(), 0);
    EXPECT_EQ(combo->text(), QString());
    EXPECT_EQ(combo->keyValue(), 9);
    combo->autoChoose();
    combo->showPopup();
    EXPECT_EQ(popup.size(), 0);

    list->open();
    EXPECT_EQ(combo->text(), QStringLiteral("Сидоров П. П."));
    EXPECT_EQ(combo->keyValue(), 9);
    EXPECT_EQ(rules, 0);
}

// LookupListModel alone, attached before the list is open, must mirror the list's rows in order
// through each step. Appended rows come at the end, a cancelled insert leaves nothing, a removed
// row is gone, close gives no rows and reopen brings the list's rows back.
TEST_F(LookupComboTest, ListModelFollowsTheListThroughItsLife)
{
    auto list = teachers();
    LookupListModel model;
    // Attached before setSource, the tester also checks the model's signals as the source is set
    // and as each step changes it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSource(list.get(), QStringLiteral("id_teacher"), QStringLiteral("t_fio"));

    const struct
    {
        const char *step;
        std::function<void()> act;
        QStringList texts;
    } steps[] = {
        {"closed", [] {}, {}},
        {"open",
         [&] { list->open(); },
         {QStringLiteral("Иванов И. И."), QStringLiteral("Петрова А. С."),
          QStringLiteral("Сидоров П. П.")}},
        {"append and post",
         [&] {
             list->append();
             // The new record gets key 10; after post it is the fourth row.
             list->field(QStringLiteral("id_teacher")).setValue(10);
             list->field(QStringLiteral("t_fio")).setValue(QStringLiteral("Орлова Е. В."));
             list->post();
         },
         {QStringLiteral("Иванов И. И."), QStringLiteral("Петрова А. С."),
          QStringLiteral("Сидоров П. П."), QStringLiteral("Орлова Е. В.")}},
        {"insert and cancel",
         [&] {
             list->first();
             list->insert();
             // Cancelling the insert must leave the row count as it was before.
             list->cancel();
         },
         {QStringLiteral("Иванов И. И."), QStringLiteral("Петрова А. С."),
          QStringLiteral("Сидоров П. П."), QStringLiteral("Орлова Е. В.")}},
        {"remove",
         [&] {
             // Row 1 holds key 8; removing it moves key 10 from row 3 to row 2.
             list->moveTo(1);
             list->remove();
         },
         {QStringLiteral("Иванов И. И."), QStringLiteral("Сидоров П. П."),
          QStringLiteral("Орлова Е. В.")}},
        {"close", [&] { list->close(); }, {}},
        {"reopen",
         [&] { list->reopen(); },
         {QStringLiteral("Иванов И. И."), QStringLiteral("Сидоров П. П."),
          QStringLiteral("Орлова Е. В.")}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        QStringList texts;
        // Reads each row's display text through index(r), as a view would.
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.index(r).data().toString();
        EXPECT_EQ(texts, s.texts);
    }
    // After the remove, key 10 is found at row 2 and KeyRole gives back the key itself, while the
    // removed key 8 gives -1.
    EXPECT_EQ(model.rowForKey(10), 2);
    EXPECT_EQ(model.index(2).data(LookupListModel::KeyRole), 10);
    EXPECT_EQ(model.rowForKey(8), -1);

    // Destroying the list must leave the model with no rows.
    list.reset();
    EXPECT_EQ(model.rowCount(), 0);
}

// Each option must reach the inner QComboBox: the caption becomes the accessible name, and visible
// rows become maxVisibleItems. Two-line rows give a size hint of twice the row height, 24 × 2 =
// 48, and the hand cursor sets the box's cursor shape.
TEST_F(LookupComboTest, OptionsOfTheDisciplineList)
{
    auto list = teachers();
    list->open();
    LookupBox *combo = makeCombo(list.get());
    combo->setCaption(QStringLiteral("Дисциплина"));
    combo->setRowHeight(24);
    combo->setTwoLineRows(true);
    combo->setVisibleRows(10);
    combo->setHandCursor(true);
    EXPECT_EQ(combo->accessibleName(), QStringLiteral("Дисциплина"));
    EXPECT_EQ(combo->comboBox()->view()->sizeHintForRow(0), 48);
    EXPECT_EQ(combo->comboBox()->maxVisibleItems(), 10);
    EXPECT_EQ(combo->comboBox()->cursor().shape(), Qt::PointingHandCursor);

    combo->setTwoLineRows(false);
    // Turning two-line rows off brings the size hint back to the row height of 24.
    EXPECT_EQ(combo->comboBox()->view()->sizeHintForRow(0), 24);

    // Alt+Down opens the drop-down from the keyboard.
    window.show();
    QSignalSpy popup(combo, &LookupBox::popupShown);
    QTest::keyClick(combo->comboBox(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(popup.size(), 1);
    // Closed again, so no drop-down stays open when the fixture's window is destroyed.
    combo->hidePopup();
}

// Qt's own combo-box accessibility: the caption comes from the label whose buddy the box is,
// the value is the chosen text, and the open list's rows are the box's child.
TEST_F(LookupComboTest, AScreenReaderHearsTheCaptionTheChoiceAndTheOpenList)
{
    auto list = teachers();
    list->open();
    LookupBox *combo = makeCombo(list.get());
    combo->setCaption(QStringLiteral("Кафедра:"));
    // The label takes the box itself as buddy, and Qt then reports it as the box's Label relation,
    // which the next lines check.
    auto *caption = new QLabel(combo->caption(), &window);
    caption->setBuddy(combo);
    window.show();
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::ComboBox);
    const auto labels = reader->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), QStringLiteral("Кафедра:"));
    // Before any key is set, the box's accessible value is empty.
    EXPECT_EQ(reader->text(QAccessible::Value), QString());

    combo->setKeyValue(8);
    EXPECT_EQ(reader->text(QAccessible::Value), QStringLiteral("Петрова А. С."));

    combo->showPopup();
    // The open drop-down appears as the box's first accessible child, and that child's children
    // are the rows.
    ASSERT_GE(reader->childCount(), 1);
    QAccessibleInterface *rows = reader->child(0);
    ASSERT_NE(rows, nullptr);
    QStringList heard;
    for (int i = 0; i < rows->childCount(); ++i)
        heard << rows->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(heard.contains(QStringLiteral("Петрова А. С.")))
        << heard.join(QLatin1Char('|')).toStdString();
    // One spoken row per record of the list, no more and no fewer.
    EXPECT_EQ(heard.size(), list->recordCount()) << heard.join(QLatin1Char('|')).toStdString();
    combo->hidePopup();
}

} // namespace
