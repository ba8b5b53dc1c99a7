/*
 * Holds the display options of one grid column and hands them out through getters. Each setter
 * stores its value, then calls changed(), which tells the owning ResultSetModel through
 * columnOptionsChanged, and returns the column so that calls can be chained.
 */
#include "gridcolumn.h"

#include "resultsetmodel.h"

#include <QMenu>

GridColumn::GridColumn(ResultSetModel *model, QString fieldName, QString title)
    : mModel(model), mFieldName(std::move(fieldName)), mTitle(std::move(title))
{
}

GridColumn &GridColumn::changed()
{
    // A column built with a null model only stores the value.
    if (mModel)
        mModel->columnOptionsChanged(this);
    return *this;
}

GridColumn &GridColumn::setTitle(const QString &title)
{
    mTitle = title;
    return changed();
}

GridColumn &GridColumn::setWidth(int pixels)
{
    mWidth = pixels;
    return changed();
}

GridColumn &GridColumn::setBackground(const QColor &color)
{
    mBackground = color;
    return changed();
}

GridColumn &GridColumn::setFooterAlignment(Qt::Alignment alignment)
{
    mFooterAlignment = alignment;
    return changed();
}

GridColumn &GridColumn::setBold(bool bold)
{
    mBold = bold;
    return changed();
}

GridColumn &GridColumn::setReadOnly(bool readOnly)
{
    mReadOnly = readOnly;
    return changed();
}

GridColumn &GridColumn::setAlignment(Qt::Alignment alignment)
{
    mAlignment = alignment;
    return changed();
}

GridColumn &GridColumn::setFooterSum()
{
    mFooter = Footer::Sum;
    return changed();
}

GridColumn &GridColumn::setFooterCount()
{
    mFooter = Footer::Count;
    return changed();
}

// A fixed text replaces any sum or count chosen before, because the last footer setter wins.
GridColumn &GridColumn::setFooterText(const QString &text)
{
    mFooter = Footer::Text;
    mFooterText = text;
    return changed();
}

GridColumn &GridColumn::setButton(const QIcon &icon)
{
    mButtonIcon = icon;
    mButton = true; // a missing picture still leaves a button
    return changed();
}

// The menu is kept as a QPointer, so contextMenu() returns null once the menu is deleted.
GridColumn &GridColumn::setContextMenu(QMenu *menu)
{
    mContextMenu = menu;
    return changed();
}

QMenu *GridColumn::contextMenu() const
{
    return mContextMenu.data();
}

GridColumn &GridColumn::setEmptyText(const QString &text)
{
    mEmptyText = text;
    return changed();
}

GridColumn &GridColumn::setValueRange(double minimum, double maximum)
{
    mMinimum = minimum;
    mMaximum = maximum;
    // This setter returns without calling changed(), so the model is not told of a new range.
    return *this;
}
