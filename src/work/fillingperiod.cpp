#include "fillingperiod.h"

#include "db/resultset.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>

namespace {

// A date as the department reads it: day first, the time only when there is one. Anything else
// is shown as its text.
QString shownDate(const Field &field)
{
    const QVariant value = field.value();
    if (value.typeId() != QMetaType::QDateTime)
        return field.asString();
    const QDateTime moment = value.toDateTime();
    return moment.time() == QTime(0, 0) ? moment.toString(QStringLiteral("dd.MM.yyyy"))
                                        : moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

QGridLayout *FillingPeriod::create(QWidget *parent)
{
    auto *title = new QLabel(QStringLiteral("График заполнения:"), parent);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    title->setFont(titleFont);
    from = new QLabel(parent);
    to = new QLabel(parent);
    // The dates are read as the labels' text, their captions through the buddy relation.
    auto *fromCaption = new QLabel(QStringLiteral("С:"), parent);
    fromCaption->setBuddy(from);
    auto *toCaption = new QLabel(QStringLiteral("До:"), parent);
    toCaption->setBuddy(to);

    // A date is never squeezed into its caption: both dates start where the other does.
    for (QLabel *date : {from, to})
        date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 ")));

    auto *block = new QGridLayout;
    block->setHorizontalSpacing(6);
    block->addWidget(title, 0, 0, 1, 2);
    block->addWidget(fromCaption, 1, 0);
    block->addWidget(from, 1, 1);
    block->addWidget(toCaption, 2, 0);
    block->addWidget(to, 2, 1);
    block->setColumnStretch(1, 1);
    return block;
}

int FillingPeriod::show(ResultSet &reading)
{
    from->setText(shownDate(reading.field(QStringLiteral("begDate"))));
    to->setText(shownDate(reading.field(QStringLiteral("endDate"))));
    return reading.field(QStringLiteral("active")).asInteger();
}

void FillingPeriod::clear()
{
    from->clear();
    to->clear();
}
