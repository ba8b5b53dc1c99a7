#pragma once

#include <QLabel>

class QTimer;

// A label whose text alternates between its normal colour and red, one second each, as the
// sign-in dialog's status line does.
class BlinkingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit BlinkingLabel(QWidget *parent = nullptr);

    bool isRed() const { return mRed; }

private:
    void toggle();

    QTimer *mTimer;
    bool mRed = false;
};
