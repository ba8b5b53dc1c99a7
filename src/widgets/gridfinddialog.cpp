/*
 * A non-modal find box with a text field and a column list. Each press of the default button emits
 * findRequested with the text and the chosen column index. Closing only hides the box, so the text
 * and the column remain for its next showing.
 */
#include "gridfinddialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GridFindDialog::GridFindDialog(QWidget *parent)
    : QDialog(parent), mText(new QLineEdit(this)), mColumn(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Поиск"));
    setModal(false);
    setAccessibleName(QStringLiteral("Поиск"));
    mText->setAccessibleName(QStringLiteral("Найти"));
    mColumn->setAccessibleName(QStringLiteral("В столбце"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Найти:"), mText);
    form->addRow(QStringLiteral("В &столбце:"), mColumn);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *next =
        buttons->addButton(QStringLiteral("Найти &далее"), QDialogButtonBox::AcceptRole);
    QPushButton *close =
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    // As the default button, the search button also answers Enter in the text field.
    next->setDefault(true);
    // Accepting would hide the box; a search keeps it open for the next match.
    connect(next, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void GridFindDialog::setColumns(const QStringList &titles, int current)
{
    mColumn->clear();
    mColumn->addItems(titles);
    // current is an index into titles. With -1 no column is chosen, and column() then returns -1.
    mColumn->setCurrentIndex(current);
}

QString GridFindDialog::text() const
{
    return mText->text();
}

void GridFindDialog::setText(const QString &text)
{
    mText->setText(text);
}

int GridFindDialog::column() const
{
    return mColumn->currentIndex();
}

void GridFindDialog::setColumn(int column)
{
    mColumn->setCurrentIndex(column);
}

void GridFindDialog::findNext()
{
    // An empty text requests nothing.
    if (!mText->text().isEmpty())
        emit findRequested(mText->text(), column());
}
