/*
 * Creates LookupBox drop-downs in the owner widget, in the order add() is called, and keeps them
 * in mSelectors as the cascade's top-down order, which choiceText, setDownTo and clearBelow walk.
 * Each selector's change callback is wrapped so the cascade's beforeChange runs first, and a
 * user's pick is first put to beforeUserChange. The static helpers fill a selector's list, test
 * several selectors at once and lay selectors out under or beside captions that serve as their
 * keyboard buddies.
 */
#include "selectorcascade.h"

#include "data/datamodule.h"
#include "widgets/datagrid.h"
#include "widgets/lookupbox.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

SelectorCascade::SelectorCascade(QWidget *owner, int rowHeight)
    : mOwner(owner), mRowHeight(rowHeight)
{
}

LookupBox *SelectorCascade::add(const QString &caption, ResultSet &list, const char *key,
                                const char *shown, std::function<void()> onChange)
{
    auto *selector = new LookupBox(mOwner);
    selector->setCaption(caption);
    selector->setListSource(&list, QLatin1String(key), QLatin1String(shown));
    if (mRowHeight > 0)
        selector->setRowHeight(mRowHeight);
    // The hook is read when the change happens, not when the selector is added, so it may be set
    // afterwards; the lambda holds this, so the cascade must outlive its selectors' changes.
    selector->onChange = [this, onChange = std::move(onChange)] {
        if (beforeChange)
            beforeChange();
        if (onChange)
            onChange();
    };
    // With no hook set, every user pick is accepted.
    selector->beforeUserChange = [this] { return !beforeUserChange || beforeUserChange(); };
    mSelectors.push_back(selector);
    return selector;
}

LookupBox *SelectorCascade::addDepartment(DataModule &dm, std::function<void()> onChange)
{
    return add(QStringLiteral("Кафедра:"), dm.departments, "id_kafedra", "f1", std::move(onChange));
}

LookupBox *SelectorCascade::addYear(DataModule &dm, std::function<void()> onChange)
{
    return add(QStringLiteral("Учебный год:"), dm.years, "id_a_year", "p32", std::move(onChange));
}

LookupBox *SelectorCascade::addHalfYear(DataModule &dm, std::function<void()> onChange)
{
    return add(QStringLiteral("Полугодие:"), dm.halfYears, "id_w_s", "p42", std::move(onChange));
}

QString SelectorCascade::choiceText() const
{
    QStringList parts;
    for (const LookupBox *selector : mSelectors) {
        // simplified() makes an all-blank text empty, so it is skipped like an empty selector.
        // Caption "Учебный год:" and text "2025-2026" give "Учебный год: 2025-2026"; with nothing
        // chosen the result is an empty string.
        const QString text = selector->text().simplified();
        if (selector->isEmpty() || text.isEmpty())
            continue;
        QString caption = selector->caption().simplified();
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        parts << (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
    }
    return parts.join(QStringLiteral("; "));
}

void SelectorCascade::headGrid(DataGrid &grid) const
{
    grid.heading = [this] { return choiceText(); };
}

void SelectorCascade::fill(LookupBox *selector, const QString &statement)
{
    selector->listSource()->reopen(statement);
    selector->autoChoose();
}

bool SelectorCascade::allSet(std::initializer_list<const LookupBox *> selectors)
{
    return std::none_of(selectors.begin(), selectors.end(),
                        [](const LookupBox *box) { return box->isEmpty(); });
}

bool SelectorCascade::setDownTo(const LookupBox *last) const
{
    // Stops at the first empty selector: with the department set, the year empty and last the
    // half-year, the answer is false at the year. A last that is not in the cascade gives false
    // after the full walk.
    for (const LookupBox *selector : mSelectors) {
        if (selector->isEmpty())
            return false;
        if (selector == last)
            return true;
    }
    return false;
}

void SelectorCascade::clearBelow(const LookupBox *changed,
                                 std::initializer_list<const LookupBox *> keep)
{
    // A selector that is not in this cascade clears nothing.
    const auto at = std::find(mSelectors.begin(), mSelectors.end(), changed);
    if (at == mSelectors.end())
        return;
    for (auto it = std::next(at); it != mSelectors.end(); ++it) {
        if (std::find(keep.begin(), keep.end(), *it) == keep.end())
            (*it)->clear();
    }
}

QVBoxLayout *SelectorCascade::captioned(LookupBox *selector)
{
    auto *box = new QVBoxLayout;
    box->setSpacing(2);
    auto *label = new QLabel(selector->caption(), selector->parentWidget());
    label->setBuddy(selector);
    box->addWidget(label);
    box->addWidget(selector);
    return box;
}

QFormLayout *SelectorCascade::form(std::initializer_list<LookupBox *> selectors)
{
    auto *form = new QFormLayout;
    for (LookupBox *selector : selectors) {
        auto *label = new QLabel(selector->caption(), selector->parentWidget());
        label->setBuddy(selector);
        form->addRow(label, selector);
    }
    return form;
}
