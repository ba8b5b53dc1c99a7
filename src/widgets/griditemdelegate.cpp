/*
 * Decides per cell how a grid over a ResultSetModel edits and draws. Cells of other models fall
 * back to the stock delegate. Button and yes/no cells get no editor, lookup columns get a combo
 * box over a LookupListModel, and all other cells get a frameless line edit. setEditorData and
 * setModelData tell the editors apart by their type, so a combo box carries keys through KeyRole
 * while a line edit carries text. A button cell is drawn as the item background plus a push button
 * in buttonRect, and a left release inside that same rectangle emits buttonClicked.
 */
#include "griditemdelegate.h"

#include "db/resultset.h"
#include "gridcolumn.h"
#include "lookuplistmodel.h"
#include "resultsetmodel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Null when the index is invalid or belongs to another model, since the cast then fails; callers
// use this to fall back to the base delegate.
const ResultSetModel *gridModel(const QModelIndex &index)
{
    return qobject_cast<const ResultSetModel *>(index.model());
}

// The model is checked first, so column() is only asked of a grid model for a valid index.
bool isButtonCell(const QModelIndex &index)
{
    const ResultSetModel *model = gridModel(index);
    return model && index.isValid() && model->column(index.column()).hasButton();
}

} // namespace

GridItemDelegate::GridItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The side is two pixels under the cell height, clamped to 8..24, and the width is the side plus 8
// but no wider than the cell less 2. A 100x20 cell gives an 26x18 button; a 100x40 cell gives
// 32x24, centred.
QRect GridItemDelegate::buttonRect(const QRect &cell)
{
    const int side = qMax(8, qMin(cell.height() - 2, 24));
    QRect button(0, 0, qMin(side + 8, cell.width() - 2), side);
    button.moveCenter(cell.center());
    return button;
}

QWidget *GridItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const ResultSetModel *model = gridModel(index);
    if (!model)
        return QStyledItemDelegate::createEditor(parent, option, index);
    // Returning null means the view opens no editor for these cells.
    if (isButtonCell(index) || model->isBooleanColumn(index.column()))
        return nullptr;
    if (model->isLookupColumn(index.column())) {
        const FieldDef *def = model->fieldDefOf(index.column());
        auto *combo = new QComboBox(parent);
        auto *list = new LookupListModel(combo);
        list->setSource(def->lookupDataSet, def->lookupKeyField, def->lookupResultField);
        combo->setModel(list);
        combo->setFrame(false);
        // A pick is the edit: the key is written as soon as the user chooses.
        auto *self = const_cast<GridItemDelegate *>(this);
        // Signals cannot be emitted through the const this, hence self; with self as context the
        // connection ends with the delegate.
        connect(combo, &QComboBox::activated, self,
                [self, combo] { emit self->commitData(combo); });
        return combo;
    }
    auto *line = new QLineEdit(parent);
    line->setFrame(false);
    // Only text fields with a positive declared size cap the typed length; other fields take any
    // length.
    if (const FieldDef *def = model->fieldDefOf(index.column());
        def && def->size > 0 && isTextType(def->type))
        line->setMaxLength(def->size);
    return line;
}

void GridItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (auto *list = qobject_cast<LookupListModel *>(combo->model())) {
            // A key with no row in the list gives -1, which leaves the combo box with no current
            // row.
            combo->setCurrentIndex(list->rowForKey(index.data(ResultSetModel::KeyRole)));
            return;
        }
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The text as shown, so that confirming it unchanged changes nothing.
        line->setText(index.data(Qt::DisplayRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (auto *list = qobject_cast<LookupListModel *>(combo->model())) {
            // The key is written, not the shown text; with no current row keyAt gives an invalid
            // value.
            model->setData(index, list->keyAt(combo->currentIndex()), ResultSetModel::KeyRole);
            return;
        }
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (!isButtonCell(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background and selection are drawn from a copy with its text cleared, so no cell text
    // shows under the button.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);

    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.icon = gridModel(index)->column(index.column()).buttonIcon();
    // The icon is six pixels smaller than the button, at least 8: an 18-pixel button gets a
    // 12-pixel icon.
    const int side = qMax(8, button.rect.height() - 6);
    button.iconSize = QSize(side, side);
    // Only the cell's enabled state is carried over, so the button is always drawn raised, never
    // pressed or focused.
    button.state = QStyle::State_Raised | (option.state & QStyle::State_Enabled);
    button.palette = option.palette;
    style->drawControl(QStyle::CE_PushButton, &button, painter, cell.widget);
}

bool GridItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Button cells never reach the base handler, so no event on them starts an edit or toggles a
    // check state; only a left release inside the button is consumed.
    if (isButtonCell(index)) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton &&
                buttonRect(option.rect).contains(mouse->position().toPoint())) {
                emit buttonClicked(index);
                return true;
            }
        }
        return false;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
