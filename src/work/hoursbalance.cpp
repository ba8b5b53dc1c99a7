/*
 * Keeps two rows of labels on a value panel in step with the grid's records. For each named hour
 * field, recompute sums the field over the records of the chosen kind, plan or fact; remaining
 * subtracts that sum from the curriculum hours set through setPlan. show then writes the figures,
 * the remainder's colour and its words. setPlan and clearPlan call only show, since the sums do
 * not change. Both the plan/fact box and the footer totals' changed signal call recompute, so the
 * figures follow every edit without a call from the window.
 */
#include "hoursbalance.h"

#include "loadgrid.h"
#include "valuepanel.h"

#include "db/resultset.h"
#include "widgets/cellformat.h"
#include "widgets/footertotals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include <cmath>

namespace {

// Hours are typed to a tenth at most; a smaller difference is a rounding of the sums.
constexpr double kNothing = 0.005;

// A plan_fakt of 0 marks a plan record and 1 a fact record; recompute reads a null as plan.
const QString kPlanField = QStringLiteral("plan_fakt");

} // namespace

HoursBalance::HoursBalance(QGroupBox *panel, const QStringList &captions,
                           std::vector<QString> fields, LoadGrid *grid, ResultSet &records)
    : QObject(panel), mRecords(records), mFields(std::move(fields)), mPlan(mFields.size(), 0.0),
      mDistributed(mFields.size(), 0.0)
{
    // Each value's labels, field and plan slot share one index, so captions and fields must be the
    // same length.
    Q_ASSERT(captions.size() == qsizetype(mFields.size()));
    distributedLabels.assign(mFields.size(), nullptr);
    remainingLabels.assign(mFields.size(), nullptr);
    const int minimumWidth = 44;
    // The label vectors are sized before their data() is handed over for the row's labels.
    addValueRow(panel, QStringLiteral("Распределено"), captions, distributedLabels.data(),
                minimumWidth);
    addValueRow(panel, QStringLiteral("Осталось"), captions, remainingLabels.data(), minimumWidth);
    // Auto fill lets the Window colour that show sets paint the remainder's background.
    for (QLabel *label : remainingLabels)
        label->setAutoFillBackground(true);

    // The panel's layout must be a QGridLayout; the selector takes a new row below the existing
    // ones.
    auto *layout = qobject_cast<QGridLayout *>(panel->layout());
    const int row = layout->rowCount();
    auto *caption = new QLabel(QStringLiteral("Учитывать:"), panel);
    planFactBox = new QComboBox(panel);
    planFactBox->addItems({QStringLiteral("План"), QStringLiteral("Факт")});
    planFactBox->setAccessibleName(caption->text());
    caption->setBuddy(planFactBox);
    layout->addWidget(caption, row, 0);
    layout->addWidget(planFactBox, row, 1, 1, 2);
    connect(planFactBox, &QComboBox::currentIndexChanged, this, [this] { recompute(); });

    // The footer's totals are recomputed on every change of the records, an edit being typed
    // included; the figures follow them.
    connect(grid->footerTotals(), &FooterTotals::changed, this, [this] { recompute(); });
    // The first recompute fills the labels before any signal arrives.
    recompute();
}

void HoursBalance::setPlan(int i, const QVariant &hours)
{
    // i must be a valid value index. A null plan reads as 0, so every distributed hour then shows
    // as over.
    mPlan[std::size_t(i)] = hours.isNull() ? 0.0 : hours.toDouble();
    show();
}

void HoursBalance::clearPlan()
{
    std::fill(mPlan.begin(), mPlan.end(), 0.0);
    show();
}

bool HoursBalance::countsFact() const
{
    return planFactBox->currentIndex() == 1;
}

void HoursBalance::setCountsFact(bool fact)
{
    planFactBox->setCurrentIndex(fact ? 1 : 0);
}

HoursBalance::State HoursBalance::state(int i) const
{
    // Unknown covers closed records and values without a field; show leaves their labels blank.
    if (!mRecords.isActive() || mFields[std::size_t(i)].isEmpty())
        return State::Unknown;
    const double left = remaining(i);
    // With a plan of 36: 35.999 distributed leaves 0.001, under kNothing, so Done; 35.9 leaves
    // 0.1, so Left; 36.5 leaves -0.5, so Over.
    if (std::abs(left) < kNothing)
        return State::Done;
    return left > 0 ? State::Left : State::Over;
}

QColor HoursBalance::colour(State state)
{
    switch (state) {
    case State::Done:
        return QColor(166, 226, 166);
    case State::Left:
        return QColor(255, 208, 112);
    case State::Over:
        return QColor(240, 128, 128);
    case State::Unknown:
        break;
    }
    // Unknown has no colour; show resets the palette for it instead.
    return {};
}

QString HoursBalance::stateText(State state)
{
    switch (state) {
    case State::Done:
        return QStringLiteral("распределено полностью");
    case State::Left:
        return QStringLiteral("остались нераспределённые часы");
    case State::Over:
        return QStringLiteral("распределено больше, чем по плану");
    case State::Unknown:
        break;
    }
    return {};
}

void HoursBalance::recompute()
{
    std::fill(mDistributed.begin(), mDistributed.end(), 0.0);
    if (mRecords.isActive()) {
        // A window's grid holds the few records of one curriculum row: a pass over them costs
        // nothing beside the footer's own.
        const int planFact = mRecords.fieldIndex(kPlanField);
        // The combo box's index is compared directly with plan_fakt: index 0 counts plan records,
        // index 1 fact records.
        const int wanted = countsFact() ? 1 : 0;
        std::vector<int> indexes;
        for (const QString &field : mFields)
            indexes.push_back(field.isEmpty() ? -1 : mRecords.fieldIndex(field));
        for (qsizetype p = 0; p < mRecords.recordCount(); ++p) {
            // value is read rather than the stored value, so hours being typed count at once.
            const QVariant state = mRecords.value(p, planFact);
            // A record of the other kind is skipped whole, none of its hours counted.
            if ((state.isNull() ? 0 : state.toInt()) != wanted)
                continue;
            for (std::size_t i = 0; i < indexes.size(); ++i) {
                if (indexes[i] < 0)
                    continue;
                const QVariant hours = mRecords.value(p, indexes[i]);
                if (!hours.isNull())
                    mDistributed[i] += hours.toDouble();
            }
        }
    }
    show();
}

void HoursBalance::show()
{
    const QString kind = countsFact() ? QStringLiteral("факт") : QStringLiteral("план");
    for (std::size_t i = 0; i < mFields.size(); ++i) {
        const State s = state(int(i));
        QLabel *given = distributedLabels[i];
        QLabel *left = remainingLabels[i];
        if (s == State::Unknown) {
            given->clear();
            left->clear();
            left->setToolTip(QString());
            left->setAccessibleDescription(QString());
            // The palette is reset so that no colour from an earlier state remains.
            left->setPalette(QPalette());
            continue;
        }
        given->setText(formatNumber(distributed(int(i))));
        // Done shows a plain 0 rather than a rounding residue such as 0.003.
        left->setText(s == State::Done ? QStringLiteral("0") : formatNumber(remaining(int(i))));
        const QString says = stateText(s) + QStringLiteral(" (") + kind + QLatin1Char(')');
        left->setToolTip(says);
        left->setAccessibleDescription(says);
        QPalette palette = left->palette();
        palette.setColor(QPalette::Window, colour(s));
        left->setPalette(palette);
    }
}
