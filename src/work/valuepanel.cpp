#include "valuepanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

QGroupBox *valuePanel(QWidget *parent, const QString &title, const QStringList &captions,
                      QLabel **values, const QString &initial, int minimumWidth)
{
    auto *box = new QGroupBox(title, parent);
    box->setAccessibleName(title);
    auto *grid = new QGridLayout(box);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < captions.size(); ++i) {
        auto *caption = new QLabel(captions[i], box);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, i);
        auto *value = new QLabel(initial, box);
        value->setAlignment(Qt::AlignCenter);
        // A screen reader reads the value as the label's text and its caption through the
        // caption's buddy relation.
        caption->setBuddy(value);
        value->setMinimumWidth(minimumWidth);
        value->setFrameShape(QFrame::StyledPanel);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, 1, i);
        values[i] = value;
    }
    return box;
}
