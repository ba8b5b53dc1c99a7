/*
 * A one-second timer started at construction calls toggle, which flips mRed and sets or clears a
 * red style.
 */
#include "blinkinglabel.h"

#include <QTimer>

BlinkingLabel::BlinkingLabel(QWidget *parent) : QLabel(parent), mTimer(new QTimer(this))
{
    mTimer->setInterval(1000);
    connect(mTimer, &QTimer::timeout, this, &BlinkingLabel::toggle);
    mTimer->start();
}

void BlinkingLabel::toggle()
{
    mRed = !mRed;
    setStyleSheet(mRed ? QStringLiteral("color: red;") : QString());
}
