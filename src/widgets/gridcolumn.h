#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <optional>

class QMenu;
class ResultSetModel;

// One column of a grid: the field it shows and how. Setters return the column so a window can
// declare it in one statement:
//   grid.addColumn("hours", "Часы").setFooterSum().setBackground(yellow);
// A column without a field shows nothing and is used for buttons.
class GridColumn
{
public:
    enum class Footer
    {
        None,
        Sum,
        Count,
        Text
    };

    GridColumn(ResultSetModel *model, QString fieldName, QString title);

    const QString &fieldName() const { return mFieldName; }
    const QString &title() const { return mTitle; }
    GridColumn &setTitle(const QString &title);

    // Initial width in pixels; 0 leaves it to the header.
    GridColumn &setWidth(int pixels);
    int width() const { return mWidth; }

    GridColumn &setBackground(const QColor &color);
    const QColor &background() const { return mBackground; }
    GridColumn &setBold(bool bold = true);
    bool isBold() const { return mBold; }
    GridColumn &setReadOnly(bool readOnly = true);
    bool isReadOnly() const { return mReadOnly; }
    // 0: by the field's type (numbers right, yes/no centred, text left).
    GridColumn &setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return mAlignment; }

    GridColumn &setFooterSum();
    GridColumn &setFooterCount();
    GridColumn &setFooterText(const QString &text);
    Footer footer() const { return mFooter; }
    // Where the footer's text sits in its cell; right by default.
    GridColumn &setFooterAlignment(Qt::Alignment alignment);
    Qt::Alignment footerAlignment() const { return mFooterAlignment; }
    const QString &footerText() const { return mFooterText; }

    // A button with this picture in every row; clicking it reports the row and column.
    GridColumn &setButton(const QIcon &icon);
    bool hasButton() const { return mButton; }
    const QIcon &buttonIcon() const { return mButtonIcon; }

    // The least and greatest number a user may type into this column; by default the field
    // type's own range. A value outside is refused with a message naming the column's title.
    GridColumn &setValueRange(double minimum, double maximum);
    const std::optional<double> &minimumValue() const { return mMinimum; }
    const std::optional<double> &maximumValue() const { return mMaximum; }

    // What a cell shows when it holds nothing (an hour never typed reads as 0, like the
    // footer's sum); empty by default.
    GridColumn &setEmptyText(const QString &text);
    const QString &emptyText() const { return mEmptyText; }

    // The window's menu for this column, shown on a right click on its cells.
    GridColumn &setContextMenu(QMenu *menu);
    QMenu *contextMenu() const;

private:
    GridColumn &changed();

    ResultSetModel *mModel;
    QString mFieldName;
    QString mTitle;
    int mWidth = 0;
    QColor mBackground;
    bool mBold = false;
    bool mReadOnly = false;
    Qt::Alignment mAlignment;
    Footer mFooter = Footer::None;
    Qt::Alignment mFooterAlignment = Qt::AlignRight;
    QString mFooterText;
    QString mEmptyText;
    QIcon mButtonIcon;
    bool mButton = false;
    QPointer<QMenu> mContextMenu;
    std::optional<double> mMinimum;
    std::optional<double> mMaximum;
};
