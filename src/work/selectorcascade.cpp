#include "selectorcascade.h"

#include "widgets/lookupbox.h"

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
    selector->onChange = [this, onChange = std::move(onChange)] {
        if (beforeChange)
            beforeChange();
        onChange();
    };
    selector->beforeUserChange = [this] { return !beforeUserChange || beforeUserChange(); };
    mSelectors.push_back(selector);
    return selector;
}

bool SelectorCascade::allSet(std::initializer_list<const LookupBox *> selectors)
{
    return std::none_of(selectors.begin(), selectors.end(),
                        [](const LookupBox *box) { return box->isEmpty(); });
}

bool SelectorCascade::setDownTo(const LookupBox *last) const
{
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
