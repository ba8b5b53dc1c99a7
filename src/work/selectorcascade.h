#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class DataGrid;
class DataModule;
class LookupBox;
class QFormLayout;
class QVBoxLayout;
class QWidget;
class ResultSet;

// The drop-downs of a work window that narrow its choice step by step, in the order the steps
// run. Each selector's change rule is the window's; the cascade knows the order, which
// selectors are set, clears those below a change and asks the window before a user's pick takes
// effect (a load window posts the record being typed into while the old choice still names it).
class SelectorCascade
{
public:
    // Selectors are made as children of `owner`; a row height other than 0 is their drop-downs'.
    explicit SelectorCascade(QWidget *owner, int rowHeight = 0);

    // Adds the next selector of the cascade, showing `shown` of `list` for the key `key`; its
    // change rule runs whenever its value changes (see LookupBox).
    LookupBox *add(const QString &caption, ResultSet &list, const char *key, const char *shown,
                   std::function<void()> onChange);

    // Asked before a user's pick takes effect, while the old value still holds; false or a throw
    // keeps the old value. Values set from code are not asked about.
    std::function<bool()> beforeUserChange;
    // Runs before every change rule, while the new value already holds.
    std::function<void()> beforeChange;

    // The selectors over the shared lists of the data module, captioned alike in every window.
    LookupBox *addDepartment(DataModule &dm, std::function<void()> onChange = {});
    LookupBox *addYear(DataModule &dm, std::function<void()> onChange = {});
    LookupBox *addHalfYear(DataModule &dm, std::function<void()> onChange = {});

    const std::vector<LookupBox *> &selectors() const { return mSelectors; }

    // The choice as a user reads it, for the head of a printout or an export: each selector
    // that holds a value, its caption and its text, in the cascade's order
    // ("Кафедра: Информатики; Учебный год: 2025-2026").
    QString choiceText() const;
    // The grid's heading follows this cascade's choice.
    void headGrid(DataGrid &grid) const;

    // Fills the selector's list anew from `statement` (close, new text, open) and makes the
    // automatic choice (see LookupBox::autoChoose).
    static void fill(LookupBox *selector, const QString &statement);

    // True when each of `selectors` holds a value.
    static bool allSet(std::initializer_list<const LookupBox *> selectors);
    // True when every selector from the first down to `last` holds a value.
    bool setDownTo(const LookupBox *last) const;
    // Clears every selector below `changed`, top-down, except those in `keep`. Each cleared
    // selector runs its change rule, as when a user empties it.
    void clearBelow(const LookupBox *changed, std::initializer_list<const LookupBox *> keep = {});

    // The selector under its caption, the caption being its label for the keyboard and for
    // screen readers.
    static QVBoxLayout *captioned(LookupBox *selector);
    // The selectors one under another, each caption to the left of its selector.
    static QFormLayout *form(std::initializer_list<LookupBox *> selectors);

private:
    QWidget *mOwner;
    int mRowHeight;
    std::vector<LookupBox *> mSelectors;
};
