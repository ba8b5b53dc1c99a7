#pragma once

#include <QComboBox>
#include <QPointer>
#include <QVariant>

#include <functional>

class LookupListModel;
class LookupRowDelegate;
class ResultSet;

// A lookup drop-down bound to a list result set: it holds a key of the list (keyValue(), null
// when empty) and shows the list's text for it. A key with no row in the list is kept but shows
// as empty text. A closed list offers nothing.
//
// The change rule (onChange and the changed() signal) runs whenever the value changes — when
// the user picks a row and when code sets or clears it — at once, before setKeyValue returns,
// and never when the value set is the one already held. Choosing a value first moves the list's
// current record to it, so the rule can read the chosen record from the list. A user's pick runs
// under guarded(): a database error in the rule shows the standard error box.
//
// It is Qt's own combo box, so that screen readers get Qt's combo-box accessibility: the chosen
// text, and the list's rows while it is open. Its caption is the label whose buddy it is.
class LookupBox : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupBox(QWidget *parent = nullptr);
    ~LookupBox() override;

    void setListSource(ResultSet *list, const QString &keyField, const QString &listField);
    ResultSet *listSource() const;
    LookupListModel *listModel() const { return mModel; }
    QComboBox *comboBox() { return this; }

    QVariant keyValue() const { return mKey; }
    void setKeyValue(const QVariant &key);
    void clear() { setKeyValue(QVariant()); }
    bool isEmpty() const { return !mKey.isValid(); }
    // The text shown: the list's text for the key, empty when the key has no row.
    QString text() const;

    // The choice made after the list is filled: exactly one row takes its key and the keyboard
    // focus; two or more open the drop-down; none does nothing.
    void autoChoose();

    void showPopup() override;
    bool isPopupVisible() const;

    // Also the tooltip. The label showing it should name this box as its buddy.
    void setCaption(const QString &caption);
    QString caption() const { return mCaption; }
    void setRowHeight(int pixels);
    int rowHeight() const;
    void setTwoLineRows(bool on);
    bool twoLineRows() const;
    void setVisibleRows(int rows);
    int visibleRows() const;
    void setHandCursor(bool on);
    // Typing a letter opens the drop-down and looks for the typed text among its rows, rather
    // than choosing the first match at once (which would run the change rule at every key).
    void setPopupOnTyping(bool on);

    std::function<void()> onChange;
    // Asked before a user's pick takes effect, while the old value still holds; false (or a
    // throw, shown in the standard error box) keeps the old value and runs no change rule.
    // Values set from code are not asked about.
    std::function<bool()> beforeUserChange;

signals:
    void changed();
    void popupShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(int row);
    void showKey();
    void watchPopup();

    LookupListModel *mModel;
    LookupRowDelegate *mDelegate;
    QPointer<QWidget> mPopup;
    QVariant mKey;
    QString mCaption;
    bool mPopupOnTyping = false;
};
