#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// One series of a bar chart: a name for the legend, a colour and one value per category.
struct ChartSeries
{
    QString name;
    QColor color;
    QList<double> values;
};

// A horizontal bar chart as SVG text, drawn with QPainter on Qt's SVG generator so that it
// scales and prints sharply: one row per category, one bar per series in the row, the value
// at the end of each bar, a legend on top. Ready to be put into an HTML page as it is.
QString svgBarChart(const QString &title, const QStringList &categories,
                    const QList<ChartSeries> &series);
