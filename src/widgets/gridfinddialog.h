#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

// The grid's search box (Ctrl+F): a small window beside the grid, never modal, that asks for a
// text and a column and requests the next match each time «Найти далее» is pressed.
class GridFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridFindDialog(QWidget *parent = nullptr);

    void setColumns(const QStringList &titles, int current);
    QString text() const;
    void setText(const QString &text);
    int column() const;
    void setColumn(int column);
    QLineEdit *textEdit() const { return mText; }

    // Requests the next match of the text in the column.
    void findNext();

signals:
    void findRequested(const QString &text, int column);

private:
    QLineEdit *mText;
    QComboBox *mColumn;
};
