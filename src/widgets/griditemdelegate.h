#pragma once

#include <QStyledItemDelegate>

// Cells of a grid over a ResultSetModel: a line editor for text and numbers, a drop-down of
// the lookup list for lookup columns (choosing commits the key at once), and a button with a
// picture for button columns. Yes/no columns are check boxes through the model's check state.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Where the button of a button column sits in a cell.
    static QRect buttonRect(const QRect &cell);

signals:
    void buttonClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
