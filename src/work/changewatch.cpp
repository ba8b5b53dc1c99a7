/*
 * Watches the server for other users' changes to the records a window shows, and reloads the grid
 * when its rows fall behind. Both a timer and the application's focus signal call check. check
 * stands aside while the user is typing, filling in a new record or facing a modal dialog.
 * Otherwise changedOnServer runs the window's statement and compares its newest stamp and row
 * count with the rows held here. reload then reopens the records, finds the current record again,
 * puts the user's unsaved values back over the fresh ones, and says so when the edited record
 * changed or vanished meanwhile.
 */
#include "changewatch.h"

#include "base/error.h"
#include "base/rowstore.h"
#include "db/resultset.h"
#include "widgets/actionguard.h"
#include "widgets/cellformat.h"
#include "widgets/datagrid.h"
#include "widgets/messageservice.h"
#include "widgets/resultsetmodel.h"

#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <cstdlib>

namespace {

// A stamp may arrive as store text or as a date-time; null gives an invalid QDateTime, which
// sameValue treats as a value of its own.
QDateTime asDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString)
        return dateTimeFromStoreText(value.toString());
    return value.toDateTime();
}

// The server keeps a time to 1/300 s; the time a post sent is held to the millisecond.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Times count as equal within 3 ms: 12:00:00.005 held here against 12:00:00.007 from the
    // server differs by 2 and matches. Two nulls are equal; a null against a time is not.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = asDateTime(a);
        const QDateTime y = asDateTime(b);
        if (!x.isValid() || !y.isValid())
            return x.isValid() == y.isValid();
        return std::abs(x.msecsTo(y)) <= 3;
    }
    return sameCellValue(a, b);
}

// A null widget is never inside; the window itself counts as inside.
bool isInside(const QWidget *window, const QWidget *widget)
{
    return widget && (widget == window || window->isAncestorOf(widget));
}

} // namespace

ChangeWatch::ChangeWatch(QWidget *window, DataGrid &grid, ResultSet &records,
                         std::function<QString()> statement, const QString &stampField)
    : QObject(window), mWindow(window), mGrid(grid), mRecords(records),
      mStatement(std::move(statement)), mStampField(stampField), mTimer(new QTimer(this))
{
    mTimer->setInterval(kIntervalMs);
    // The timer keeps running while the window is hidden, but its ticks then send nothing to the
    // server.
    connect(mTimer, &QTimer::timeout, this, [this] {
        if (mWindow->isVisible())
            check();
    });
    mTimer->start();
    // Focus coming back from another window or program; moving within the window is no return.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (isInside(mWindow, now) && !isInside(mWindow, old))
            check();
    });
}

bool ChangeWatch::check()
{
    // Not under the user's hands: a cell being typed into, a new record being filled in, a
    // dialog open over the window.
    if (!mRecords.isActive() || mRecords.state() == ResultSet::State::Insert ||
        mGrid.view()->indexWidget(mGrid.view()->currentIndex()) ||
        QApplication::activeModalWidget())
        return false;
    try {
        if (!changedOnServer())
            return false;
    } catch (const Error &) {
        // The server is out of reach now: the user's next action will say so, and the next
        // check tries again.
        return false;
    }
    // The reload runs outside the try, so its failures are reported through guarded rather than
    // swallowed here.
    return reload();
}

bool ChangeWatch::changedOnServer()
{
    const QString statement = mStatement();
    // An empty statement means there is nothing to compare, so no query is sent.
    if (statement.isEmpty())
        return false;
    ResultSet server(mRecords.connection(), QStringLiteral("changeCheck"));
    server.setSql(statement);
    server.open();
    // The statement's single row gives the newest stamp in column 0 and the row count in column 1.
    const QVariant newest = server.value(0, 0);
    const qsizetype count = server.value(0, 1).toLongLong();

    const int stamp = mRecords.fieldIndex(mStampField);
    QVariant held;
    // held becomes the latest non-null stamp among the loaded rows, compared as times so that text
    // and date-time stamps order alike; it stays null when no row has one.
    for (qsizetype p = 0; p < mRecords.recordCount(); ++p) {
        const QVariant v = mRecords.storedValue(p, stamp);
        if (!v.isNull() && (held.isNull() || asDateTime(v) > asDateTime(held)))
            held = v;
    }
    // A row added elsewhere turns a count of 12 into 13 even when the stamps agree; a row changed
    // elsewhere keeps 12 but moves newest past held.
    return count != mRecords.recordCount() || !sameValue(newest, held);
}

bool ChangeWatch::reload()
{
    ResultSet &records = mRecords;
    const qsizetype current = records.recNo();
    const QStringList keys = records.keyFields();
    const int keyIndex = keys.isEmpty() ? -1 : records.fieldIndex(keys.first());
    const QVariant key = records.storedValue(current, keyIndex);
    const int column = mGrid.currentColumn();

    // The user's unsaved values, and the record as they were typed over.
    QHash<int, QVariant> pending;
    QVariantList before;
    // Only an edit in progress has pending values. before keeps the stored value of every data
    // field in field order; pending keeps only the fields whose typed value differs, keyed by
    // field index.
    if (records.state() == ResultSet::State::Edit) {
        for (int f = 0; f < records.fieldCount(); ++f) {
            if (records.fieldDef(f).kind != FieldDef::Kind::Data)
                continue;
            before << records.storedValue(current, f);
            if (!sameValue(records.value(current, f), before.last()))
                pending.insert(f, records.value(current, f));
        }
    }

    bool found = false;
    bool changedUnderEdit = false;
    // Every step that touches the server runs inside guarded; when one fails, nothing after it
    // here runs.
    const bool reloaded = guarded(mWindow, [&] {
        records.close();
        records.open();
        // A null key, or a key no longer in the records, leaves found false: the record was
        // deleted elsewhere, and its pending values are not reapplied.
        found = !key.isNull() && records.locate(keys.first(), key);
        if (found && !pending.isEmpty()) {
            // i walks before in the order it was filled, counting data fields only, so each fresh
            // value meets the one the user typed over.
            int i = 0;
            for (int f = 0; f < records.fieldCount(); ++f)
                if (records.fieldDef(f).kind == FieldDef::Kind::Data &&
                    !sameValue(records.storedValue(records.recNo(), f), before.value(i++)))
                    changedUnderEdit = true;
            // The user's values go back over the fresh record in edit state, so saving posts them
            // and cancelling drops them.
            records.edit();
            for (auto it = pending.cbegin(); it != pending.cend(); ++it)
                records.field(it.key()).setValue(it.value());
        }
        if (afterReload)
            afterReload();
    });
    if (!reloaded)
        return false;
    mGrid.setCurrentColumn(column);

    // No message is shown when nothing was pending, or when the record survived with nothing
    // changed under it.
    if (pending.isEmpty() || (found && !changedUnderEdit))
        return true;
    QString text;
    if (!found) {
        text = QStringLiteral("Запись, которую вы правили, удалил другой пользователь. Ваша "
                              "несохранённая правка пропала вместе с ней.");
    } else {
        // The record's position is the grid row, shown from 1: position 4 reads as record 5. The
        // first column's text names it unless that column is numeric.
        const int row = int(records.recNo());
        const QModelIndex first = mGrid.model()->index(row, 0);
        const QString name =
            mGrid.model()->isNumericColumn(0) ? QString() : first.data().toString().trimmed();
        text = QStringLiteral("Запись №%1%2 изменил другой пользователь. Показаны его значения, а "
                              "ваша несохранённая правка оставлена поверх них: сохраните её или "
                              "отмените клавишей Esc.")
                   .arg(row + 1)
                   .arg(name.isEmpty() ? QString() : QStringLiteral(" («%1»)").arg(name));
    }
    MessageService::instance().inform(mWindow, QStringLiteral("Изменения других пользователей"),
                                      text);
    return true;
}
