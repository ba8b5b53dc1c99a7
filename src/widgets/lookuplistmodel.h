#pragma once

#include <QAbstractListModel>
#include <QPointer>

class ResultSet;

// The rows of a lookup list as key/text pairs for drop-downs: one row per record of the list,
// DisplayRole the shown field, KeyRole the key field. It follows the list's resets, inserts,
// removals and row changes; a closed (or destroyed) list has no rows.
class LookupListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        KeyRole = Qt::UserRole + 1
    };

    explicit LookupListModel(QObject *parent = nullptr);

    void setSource(ResultSet *list, const QString &keyField, const QString &listField);
    ResultSet *source() const;
    const QString &keyField() const { return mKeyField; }
    const QString &listField() const { return mListField; }

    // The row whose key equals key (numbers compare by value), -1 when there is none.
    int rowForKey(const QVariant &key) const;
    QVariant keyAt(int row) const;
    QString textAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void resolveFields();
    void beginReset();
    void endReset();

    QPointer<ResultSet> mList;
    QString mKeyField;
    QString mListField;
    int mKeyIndex = -1;
    int mListIndex = -1;
    bool mResetting = false;
};
