#pragma once

#include "widgets/datagrid.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QWidget;
class ResultSet;

// The load grid of the fixed-discipline and elective windows: one row a load record, its hour
// columns from the one table of them (LoadRecord::kHourColumns) in the window's order, then the
// columns both records share: the total, the grade sheet, the type of hours, plan or fact, the
// grading scale and the row's deletion button. Titles come from the table of load elements
// (zelk_elements), which may rename a column or hide it.
class LoadGrid : public DataGrid
{
    Q_OBJECT
public:
    struct Layout
    {
        // "ФИО" first: the teacher of each record (the fixed-discipline grid).
        bool teacherColumn = false;
        // The hour columns shown, by field name, left to right.
        std::vector<const char *> hourOrder;
        // Titles that differ from the hour table's.
        QHash<QString, QString> titles;
        // Width of an hour column before fitting.
        int hourWidth = 34;
    };

    LoadGrid(ResultSet &records, const QString &caption, const Layout &layout,
             QWidget *parent = nullptr);

    // The column showing `field`; -1 when none does.
    int columnOf(const QString &field) const;
    int totalColumn() const { return mTotalColumn; }
    int sheetColumn() const { return mTotalColumn + 1; }
    int hourTypeColumn() const { return mTotalColumn + 2; }
    int planFactColumn() const { return mTotalColumn + 3; }
    int scaleColumn() const { return mTotalColumn + 4; }
    int deleteColumn() const { return mTotalColumn + 5; }

    // Titles each column whose field a load element names with the element's n_element, or
    // hides it when the element is not visible. Reads and closes `elements`.
    void retitle(ResultSet &elements);

    // Who saved a record last and when (OLM_user, OLM_update), as its row's tooltip tells it:
    // "Изменил: petrova, 18.06.2026 11:30"; empty when the record does not say.
    QString changedByText(int row) const;
    // "Кто изменил": shows the two columns of who saved each record last and when, after the
    // others; they are made when first shown and hidden again when the box is cleared.
    QCheckBox *changedByBox = nullptr;
    void showChangedBy(bool shown);
    // The columns of who and when; -1 until they are first shown.
    int changedByColumn() const { return mChangedByColumn; }

    // The deletion button of a row was pressed; that row is current by then.
    std::function<void()> onDeleteRow;

    // Posts the record being typed into when it holds changes; throws when the post fails.
    // Always true otherwise, so that a selector's question can use it.
    bool postPendingEdit();
    // "Сохранить": posts the record being typed into and says "Сохранено"; nothing when there
    // is nothing to save.
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ResultSet &mRecords;
    int mTotalColumn = 0;
    int mChangedByColumn = -1;
};
