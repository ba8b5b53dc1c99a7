#include "lookupbox.h"

#include "actionguard.h"
#include "cellformat.h"
#include "db/resultset.h"
#include "lookuplistmodel.h"
#include "lookuprowdelegate.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace {

const char kLookupComboProperty[] = "zelkLookupCombo";

// What a screen reader is told of the drop-down: its caption as its name and the chosen text
// as its value. Qt's own combo-box interface names it by its current text on Linux, so a user
// would hear "Кафедра информатики" where the control is "Кафедра".
class LookupComboAccessible : public QAccessibleWidget
{
public:
    explicit LookupComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return combo()->accessibleName();
        case QAccessible::Value:
            return combo()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }

    void doAction(const QString &name) override
    {
        if (name == showMenuAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *lookupComboAccessible(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(kLookupComboProperty).toBool())
        if (auto *combo = qobject_cast<QComboBox *>(object))
            return new LookupComboAccessible(combo);
    return nullptr;
}

} // namespace

LookupBox::LookupBox(QWidget *parent)
    : QWidget(parent), mCombo(new QComboBox(this)), mModel(new LookupListModel(this)),
      mDelegate(new LookupRowDelegate(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mCombo);
    setFocusProxy(mCombo);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(mCombo->sizePolicy());

    // Installed once; the last factory installed is asked first, before Qt's own.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(lookupComboAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    mCombo->setProperty(kLookupComboProperty, true);
    mCombo->setEditable(false);
    mCombo->setModel(mModel);
    mCombo->setItemDelegate(mDelegate);
    mCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mCombo->setMinimumContentsLength(8);
    watchPopup();

    // The combo box picks a row by itself when its rows change; the value here is the truth,
    // so the shown row is put back after the combo box's own handling (connected after it).
    connect(mModel, &QAbstractItemModel::modelReset, this, &LookupBox::showKey);
    connect(mModel, &QAbstractItemModel::rowsInserted, this, &LookupBox::showKey);
    connect(mModel, &QAbstractItemModel::rowsRemoved, this, &LookupBox::showKey);
    // activated: the user chose a row with the mouse, the arrow keys or the wheel; code that
    // sets the combo box's index does not emit it.
    connect(mCombo, &QComboBox::activated, this, &LookupBox::pick);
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
    QWidget *popup = mCombo->view() ? mCombo->view()->window() : nullptr;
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
    if (watched == mCombo && mPopupOnTyping && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint()
                           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typed && !isPopupVisible() && mModel->rowCount() > 0) {
            showPopup();
            mCombo->view()->keyboardSearch(key->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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
    if (mCombo->currentIndex() != row) {
        const QSignalBlocker block(mCombo);
        mCombo->setCurrentIndex(row);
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
    mCombo->showPopup();
}

void LookupBox::hidePopup()
{
    mCombo->hidePopup();
}

bool LookupBox::isPopupVisible() const
{
    return mPopup && mPopup->isVisible();
}

void LookupBox::setCaption(const QString &caption)
{
    mCaption = caption;
    setAccessibleName(caption);
    mCombo->setAccessibleName(caption);
    mCombo->setToolTip(caption);
}

void LookupBox::setRowHeight(int pixels)
{
    mDelegate->setRowHeight(pixels);
    mCombo->view()->doItemsLayout();
}

int LookupBox::rowHeight() const
{
    return mDelegate->rowHeight();
}

void LookupBox::setTwoLineRows(bool on)
{
    mDelegate->setTwoLines(on);
    mCombo->view()->doItemsLayout();
}

bool LookupBox::twoLineRows() const
{
    return mDelegate->twoLines();
}

void LookupBox::setVisibleRows(int rows)
{
    mCombo->setMaxVisibleItems(rows);
}

int LookupBox::visibleRows() const
{
    return mCombo->maxVisibleItems();
}

void LookupBox::setPopupOnTyping(bool on)
{
    mPopupOnTyping = on;
    if (on)
        mCombo->installEventFilter(this);
    else
        mCombo->removeEventFilter(this);
}

void LookupBox::setHandCursor(bool on)
{
    if (on) {
        mCombo->setCursor(Qt::PointingHandCursor);
        mCombo->view()->viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        mCombo->unsetCursor();
        mCombo->view()->viewport()->unsetCursor();
    }
}
