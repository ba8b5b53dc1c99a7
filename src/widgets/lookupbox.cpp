#include "lookupbox.h"

#include "actionguard.h"
#include "cellformat.h"
#include "db/resultset.h"
#include "lookuplistmodel.h"
#include "lookuprowdelegate.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>

LookupBox::LookupBox(QWidget *parent)
    : QComboBox(parent), mModel(new LookupListModel(this)), mDelegate(new LookupRowDelegate(this))
{
    setEditable(false);
    setModel(mModel);
    setItemDelegate(mDelegate);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    watchPopup();

    // The combo box picks a row by itself when its rows change; the value here is the truth,
    // so the shown row is put back after the combo box's own handling (connected after it).
    connect(mModel, &QAbstractItemModel::modelReset, this, &LookupBox::showKey);
    connect(mModel, &QAbstractItemModel::rowsInserted, this, &LookupBox::showKey);
    connect(mModel, &QAbstractItemModel::rowsRemoved, this, &LookupBox::showKey);
    // activated: the user chose a row with the mouse, the arrow keys or the wheel; code that
    // sets the combo box's index does not emit it.
    connect(this, &QComboBox::activated, this, &LookupBox::pick);
    showKey();
}

LookupBox::~LookupBox()
{
    if (mPopup)
        mPopup->removeEventFilter(this);
}

void LookupBox::watchPopup()
{
    // The drop-down's frame is the view's window; it is created with the view.
    QWidget *popup = view() ? view()->window() : nullptr;
    if (popup == mPopup)
        return;
    if (mPopup)
        mPopup->removeEventFilter(this);
    mPopup = popup;
    if (mPopup)
        mPopup->installEventFilter(this);
}

bool LookupBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mPopup && event->type() == QEvent::Show)
        emit popupShown();
    return QComboBox::eventFilter(watched, event);
}

void LookupBox::keyPressEvent(QKeyEvent *event)
{
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (mPopupOnTyping && typed && !isPopupVisible() && mModel->rowCount() > 0) {
        showPopup();
        view()->keyboardSearch(event->text());
        return;
    }
    QComboBox::keyPressEvent(event);
}

void LookupBox::setListSource(ResultSet *list, const QString &keyField, const QString &listField)
{
    mModel->setSource(list, keyField, listField);
    showKey();
}

ResultSet *LookupBox::listSource() const
{
    return mModel->source();
}

void LookupBox::setKeyValue(const QVariant &key)
{
    const QVariant value = normalizedCellValue(key);
    if (sameCellValue(value, mKey))
        return;
    mKey = value;
    showKey();
    ResultSet *list = mModel->source();
    if (value.isValid() && list && list->isActive() && mModel->rowForKey(value) >= 0)
        list->locate(mModel->keyField(), value);
    emit changed();
    if (onChange)
        onChange();
}

void LookupBox::pick(int row)
{
    const QVariant key = mModel->keyAt(row);
    if (beforeUserChange && !sameCellValue(normalizedCellValue(key), mKey)) {
        bool allowed = false;
        if (!guarded(this, [&] { allowed = beforeUserChange(); }) || !allowed) {
            showKey();
            return;
        }
    }
    guarded(this, [&] { setKeyValue(key); });
    // A failed rule leaves the value as chosen; a failed move leaves it as it was. Either way
    // the combo box shows the value held.
    showKey();
}

void LookupBox::showKey()
{
    const int row = mModel->rowForKey(mKey);
    if (currentIndex() != row) {
        const QSignalBlocker block(this);
        setCurrentIndex(row);
    }
}

QString LookupBox::text() const
{
    return mModel->textAt(mModel->rowForKey(mKey));
}

void LookupBox::autoChoose()
{
    const int rows = mModel->rowCount();
    if (rows == 1) {
        setKeyValue(mModel->keyAt(0));
        setFocus(Qt::OtherFocusReason);
    } else if (rows > 1) {
        showPopup();
    }
}

void LookupBox::showPopup()
{
    if (mModel->rowCount() == 0)
        return;
    watchPopup();
    QComboBox::showPopup();
}

bool LookupBox::isPopupVisible() const
{
    return mPopup && mPopup->isVisible();
}

void LookupBox::setCaption(const QString &caption)
{
    mCaption = caption;
    setToolTip(caption);
    // Qt on Linux names a combo box by its chosen text and its caption by the label relation;
    // elsewhere the accessible name is its caption.
    setAccessibleName(caption);
    // The list that opens is read out under the same caption.
    view()->setAccessibleName(caption);
}

void LookupBox::setRowHeight(int pixels)
{
    mDelegate->setRowHeight(pixels);
    view()->doItemsLayout();
}

int LookupBox::rowHeight() const
{
    return mDelegate->rowHeight();
}

void LookupBox::setTwoLineRows(bool on)
{
    mDelegate->setTwoLines(on);
    view()->doItemsLayout();
}

bool LookupBox::twoLineRows() const
{
    return mDelegate->twoLines();
}

void LookupBox::setVisibleRows(int rows)
{
    setMaxVisibleItems(rows);
}

int LookupBox::visibleRows() const
{
    return maxVisibleItems();
}

void LookupBox::setPopupOnTyping(bool on)
{
    mPopupOnTyping = on;
}

void LookupBox::setHandCursor(bool on)
{
    if (on) {
        setCursor(Qt::PointingHandCursor);
        view()->viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
        view()->viewport()->unsetCursor();
    }
}
