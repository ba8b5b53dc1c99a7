/*
 * Draws a horizontal bar chart as SVG text by painting with QPainter on a QSvgGenerator that
 * writes into an in-memory buffer, then drops everything before the <svg> element. The height
 * grows with the number of categories and series, and every bar is scaled to the largest value of
 * all series, so that the longest bar fills the plot width.
 */
#include "svgchart.h"

#include "htmlpage.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>

QString svgBarChart(const QString &title, const QStringList &categories,
                    const QList<ChartSeries> &series)
{
    constexpr int kWidth = 960;
    constexpr int kBar = 14;
    constexpr int kGap = 10;
    constexpr int kTop = 48;
    const int labelWidth = 260;
    const int valueWidth = 70;
    // With 3 series a row is 3 × 14 + 10 = 52 pixels, and 5 categories make a chart 48 + 5 × 52 +
    // 16 = 324 high.
    const int rowHeight = int(series.size()) * kBar + kGap;
    const int height = kTop + int(categories.size()) * rowHeight + 16;

    double maximum = 0;
    for (const ChartSeries &s : series)
        for (double v : s.values)
            maximum = std::max(maximum, v);
    // With no values, or none above zero, the scale is 1, which avoids dividing by zero; such bars
    // get no width.
    if (maximum <= 0)
        maximum = 1;

    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // At the browser's 96 dots per inch the chart is as wide as its view box: 960 pixels.
    generator.setResolution(96);
    generator.setSize(QSize(kWidth, height));
    generator.setViewBox(QRect(0, 0, kWidth, height));
    generator.setTitle(title);

    QPainter painter(&generator);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(13);
    painter.setFont(bold);
    painter.setPen(QColor(0x1b, 0x1b, 0x1b));
    painter.drawText(QRect(0, 0, kWidth / 2, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(font);

    // The legend starts at the middle, beside the title in the left half; each entry advances by
    // its swatch, its text plus 8 and a 16-pixel gap, without wrapping.
    int legendX = kWidth / 2;
    for (const ChartSeries &s : series) {
        painter.fillRect(QRect(legendX, 6, 12, 12), s.color);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        const int textWidth = metrics.horizontalAdvance(s.name) + 8;
        painter.drawText(QRect(legendX + 16, 0, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
                         s.name);
        legendX += 16 + textWidth + 16;
    }

    const int plotLeft = labelWidth + 8;
    // 960 − 268 − 70 = 622 pixels remain for the bars.
    const int plotWidth = kWidth - plotLeft - valueWidth;
    painter.setPen(QColor(0xc8, 0xd0, 0xda));
    painter.drawLine(plotLeft, kTop - 6, plotLeft, height - 12);
    for (int c = 0; c < categories.size(); ++c) {
        const int y = kTop + c * rowHeight;
        painter.setPen(QColor(0x1b, 0x1b, 0x1b));
        const QString label = metrics.elidedText(categories[c], Qt::ElideRight, labelWidth);
        painter.drawText(QRect(0, y, labelWidth, int(series.size()) * kBar),
                         Qt::AlignRight | Qt::AlignVCenter, label);
        for (int s = 0; s < series.size(); ++s) {
            // A series shorter than the category list is drawn as 0 for the missing categories.
            const double v = c < series[s].values.size() ? series[s].values[c] : 0;
            // With a value of 5 and a maximum of 20 the bar is 5 / 20 × 622 + 0.5, i.e. 156
            // pixels.
            const int barWidth = int(v / maximum * plotWidth + 0.5);
            // A positive value keeps at least one pixel so it stays visible after rounding; zero
            // draws no bar.
            const QRect bar(plotLeft + 1, y + s * kBar + 1, std::max(barWidth, v > 0 ? 1 : 0),
                            kBar - 2);
            painter.fillRect(bar, series[s].color);
            painter.setPen(QColor(0x33, 0x33, 0x33));
            painter.drawText(QRect(bar.right() + 4, bar.top() - 2, valueWidth, kBar),
                             Qt::AlignLeft | Qt::AlignVCenter, hoursText(v));
        }
    }
    // The painter is ended before the buffer is read so the generator has written the whole
    // document.
    painter.end();

    // An inline SVG in HTML takes no XML declaration or doctype.
    QString svg = QString::fromUtf8(buffer.data());
    const qsizetype start = svg.indexOf(QLatin1String("<svg"));
    if (start > 0)
        svg.remove(0, start);
    return svg;
}
