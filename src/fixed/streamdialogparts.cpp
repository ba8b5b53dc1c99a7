/*
 * Helpers the stream dialogs use to build and fill themselves: window look and centring, header
 * rows, check and name lists, and the shared scratch query. fillCheckList appends one item and one
 * id per row, so the item at index i and the id at index i belong to the same row, and
 * tickedGroups relies on that pairing. The query helpers reuse the data module's single scratch
 * result set, so the rows one call opens are gone once the next call runs.
 */
#include "streamdialogparts.h"

#include "chosenloadrecord.h"

#include "data/datamodule.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

namespace StreamGroups {

void setUpWindow(QDialog &dialog, const QString &caption)
{
    dialog.setWindowTitle(caption);
    // Only the title and close box are shown: with CustomizeWindowHint, buttons not listed, such
    // as minimise and maximise, are left out.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, Qt::white);
    dialog.setPalette(palette);
    // Without background filling, the white Window colour of the palette would not be painted for
    // this widget.
    dialog.setAutoFillBackground(true);
}

void centreOnScreen(QDialog &dialog)
{
    // With no screen yet, the dialog stays where it is.
    const QScreen *screen = dialog.screen();
    if (!screen)
        return;
    // The dialog is sized to its contents first, so the frame being centred is the size it will
    // show at.
    dialog.adjustSize();
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

QLabel *boldCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *addHeaderRow(QGridLayout &grid, const QString &caption, QWidget *parent)
{
    // Every header row adds two widgets, caption and value, so half the widget count is the next
    // free row: after three rows the count is 6 and the new row is 3. This holds only while the
    // grid holds nothing else.
    const int row = grid.count() / 2;
    QLabel *captionLabel = boldCaption(caption, parent);
    auto *value = new QLabel(parent);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleName(caption);
    grid.addWidget(captionLabel, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid.addWidget(value, row, 1);
    return value;
}

QListWidget *createCheckList(const QString &accessibleName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy(Qt::StrongFocus);
    return list;
}

QListWidget *createNameList(const QString &accessibleName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

void fillCheckList(ResultSet &rows, QListWidget &checkList, QStringList &groupsFromList,
                   bool ticked)
{
    // Starts from the first row whatever the cursor was, and walks to the end.
    for (rows.first(); !rows.eof(); rows.next()) {
        auto *item = new QListWidgetItem(rows.field(QStringLiteral("p20")).asString());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        checkList.addItem(item);
        // Ids are appended, not replaced: the caller empties the list and the ids beforehand to
        // keep them in step.
        groupsFromList.append(rows.field(QStringLiteral("id_group")).asString());
    }
    // Puts the cursor on the first group so the keyboard starts there; an empty list is left with
    // no current row.
    if (checkList.count() > 0)
        checkList.setCurrentRow(0);
}

void fillNameList(ResultSet &rows, QListWidget &list)
{
    for (rows.first(); !rows.eof(); rows.next())
        list.addItem(rows.field(QStringLiteral("p20")).asString());
}

QStringList tickedGroups(const QListWidget &checkList, const QStringList &groupsFromList)
{
    QStringList groups;
    for (int i = 0; i < checkList.count(); ++i)
        if (checkList.item(i)->checkState() == Qt::Checked)
            groups.append(groupsFromList.value(i));
    return groups;
}

void setAllTicked(QListWidget &checkList, bool ticked)
{
    for (int i = 0; i < checkList.count(); ++i)
        checkList.item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

ResultSet &openScratch(DataModule &dm, const QString &sql)
{
    // Every call shares dm.scratch, so the returned rows stay valid only until the next scratch
    // statement.
    ResultSet &exec = dm.scratch;
    exec.reopen(sql);
    return exec;
}

void execScratch(DataModule &dm, const QString &sql)
{
    ResultSet &exec = dm.scratch;
    // Closing first drops any rows left open; the statement is then run without opening a result.
    exec.close();
    exec.setSql(sql);
    exec.execSql();
}

void fillStreamHeader(const ChosenLoadRecord &chosen, QLabel *kafedra, QLabel *year,
                      QLabel *faculty, QLabel *discipline, QLabel *teacher)
{
    kafedra->setText(chosen.department);
    // Year and semester share one label, five spaces apart.
    year->setText(chosen.year + QStringLiteral("     ") + chosen.semester);
    faculty->setText(chosen.faculty);
    discipline->setText(chosen.discipline);
    teacher->setText(chosen.teacherName);
}

} // namespace StreamGroups
