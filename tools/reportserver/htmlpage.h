#pragma once

#include <QString>
#include <QStringList>

// A report page as HTML: a heading, a line of what the report is about, and sections of tables
// and charts, with a style sheet that reads well on screen and prints on A4 landscape (table
// headings repeat on each printed page, charts are not split).
class HtmlPage
{
public:
    explicit HtmlPage(const QString &title);

    // A line under the heading, e.g. "Кафедра: ...".
    void addFact(const QString &caption, const QString &value);
    void addHeading(const QString &text);
    void addParagraph(const QString &text, const QString &cssClass = {});
    // A figure given in a way a test can find it: <span id="{id}">{value}</span>.
    void addFigure(const QString &caption, const QString &id, const QString &value);
    // Inline SVG, already made.
    void addChart(const QString &svg, const QString &caption);
    // A table; cells are plain text except those of htmlColumns, which are taken as they are.
    // A last row marked as total is set in bold.
    void addTable(const QStringList &headers, const QList<QStringList> &rows,
                  bool lastRowIsTotal = false, const QList<int> &numericColumns = {},
                  const QList<int> &htmlColumns = {});
    void addHtml(const QString &html);

    QByteArray toUtf8() const;

private:
    QString mTitle;
    QStringList mFacts;
    QStringList mBody;
};

// Text for a page: HTML's special characters escaped, and a control character (a NUL sent in an
// address, say) shown as U+FFFD rather than written into the page as it is.
QString htmlText(const QString &text);
// Hours as the department writes them: no trailing zeros, a comma for the decimal point.
QString hoursText(double hours);
// An error page: what was wrong and what would be right.
QByteArray errorPage(const QString &title, const QString &text, const QStringList &details = {});
