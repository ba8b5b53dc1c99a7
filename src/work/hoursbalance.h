#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class LoadGrid;
class ResultSet;

// The two rows a load window shows under its curriculum hours: "Распределено", what the grid's
// records give to each kind of work, and "Осталось", the curriculum's hours less that. Only the
// records of the chosen kind count, plan or fact ("Учитывать:"), never both together. The
// figures follow every change of the grid at once (a value being typed, a new row, a deletion,
// a record turned from plan to fact) and need nothing more from the server than the records and
// the curriculum hours the window has already read.
//
// A remainder is coloured and says so in words as well, for those who do not see the colour:
// green when nothing is left, amber while hours remain, red when more is given than planned.
class HoursBalance : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Unknown, // no records to count (nothing chosen yet)
        Done,    // distributed in full
        Left,    // hours remain
        Over,    // more distributed than the curriculum holds
    };

    // Adds the rows to `panel`, a value panel of the curriculum hours (see valuePanel) with
    // `fields.size()` values, captioned `captions`. `fields` names the load-record field summed
    // under each value; an empty name leaves that value without figures. The grid's records are
    // counted.
    HoursBalance(QGroupBox *panel, const QStringList &captions, std::vector<QString> fields,
                 LoadGrid *grid, ResultSet &records);

    // The curriculum's hours under value `i`; null reads as 0.
    void setPlan(int i, const QVariant &hours);
    void clearPlan();

    // Whether fact records are counted rather than plan records.
    bool countsFact() const;
    void setCountsFact(bool fact);

    double distributed(int i) const { return mDistributed[std::size_t(i)]; }
    double remaining(int i) const { return mPlan[std::size_t(i)] - distributed(i); }
    State state(int i) const;

    // Counts the records anew; runs by itself on every change of the grid.
    void recompute();

    QComboBox *planFactBox = nullptr;        // "Учитывать:" План / Факт
    std::vector<QLabel *> distributedLabels; // "Распределено"
    std::vector<QLabel *> remainingLabels;   // "Осталось"

    // The colour a state is shown in, and its words.
    static QColor colour(State state);
    static QString stateText(State state);

private:
    void show();

    ResultSet &mRecords;
    std::vector<QString> mFields;
    std::vector<double> mPlan;
    std::vector<double> mDistributed;
    bool mCounting = false;
};
