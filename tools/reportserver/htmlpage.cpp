/*
 * Builds report pages as HTML text. HtmlPage collects fragments in call order: facts go to a
 * definition list under the heading, and everything else goes to the body. toUtf8() wraps them
 * with the head, the inline style sheet, the title and a footer stamped with the current time.
 * Plain text always passes through htmlText(), while charts, addHtml and htmlColumns cells go in
 * as given.
 */
#include "htmlpage.h"

#include <QDateTime>
#include <QLocale>

namespace {

// Placed into every page's style element by toUtf8(). The print rules repeat table heads on each
// printed page and keep rows and figures from splitting across pages.
const char kStyle[] = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 11pt; color: #1b1b1b; margin: 24px; }
header { color: #1f4e8c; font-size: 9pt; border-bottom: 2px solid #1f4e8c; padding-bottom: 4px; }
h1 { font-size: 16pt; margin: 14px 0 6px; }
h2 { font-size: 12.5pt; margin: 20px 0 6px; color: #1f4e8c; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 2px 12px; margin: 0 0 10px; }
dl.facts dt { color: #555; } dl.facts dd { margin: 0; font-weight: bold; }
.figures { display: flex; flex-wrap: wrap; gap: 10px; margin: 8px 0; }
.figure { border: 1px solid #c9d6e8; background: #f3f7fc; padding: 6px 12px; border-radius: 4px; }
.figure span { font-weight: bold; font-size: 13pt; }
table { border-collapse: collapse; margin: 6px 0 12px; font-size: 10pt; }
th, td { border: 1px solid #9aa8b8; padding: 3px 6px; vertical-align: top; }
th { background: #e3ecf4; font-weight: bold; }
td.num { text-align: right; white-space: nowrap; }
tr.total td { font-weight: bold; background: #f1f4ec; }
tbody tr:nth-child(even) td { background: #fafbfd; }
figure { margin: 8px 0 14px; break-inside: avoid; }
figure svg { max-width: 100%; height: auto; }
figcaption { font-size: 9pt; color: #555; }
p.note { color: #555; font-size: 9.5pt; }
footer { margin-top: 24px; font-size: 8.5pt; color: #777; border-top: 1px solid #ccc; padding-top: 4px; }
a { color: #1f4e8c; }
@page { size: A4 landscape; margin: 12mm; }
@media print { body { margin: 0; } thead { display: table-header-group; } tr { break-inside: avoid; } a { color: inherit; text-decoration: none; } }
)";

} // namespace

QString htmlText(const QString &text)
{
    // Escaping runs first and only adds ASCII entities, so the scan below still sees every control
    // character of the input and never meets one that escaping introduced.
    QString html = text.toHtmlEscaped();
    for (QChar &c : html) {
        const char16_t u = c.unicode();
        // Tab, LF and CR are kept as HTML whitespace. Other C0 controls, DEL and the C1 range up
        // to 0x9f become U+FFFD, so a NUL between two letters shows as a replacement mark.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || (u >= 0x7f && u <= 0x9f))
            c = QChar::ReplacementCharacter;
    }
    return html;
}

HtmlPage::HtmlPage(const QString &title) : mTitle(title) {}

void HtmlPage::addFact(const QString &caption, const QString &value)
{
    // Facts are kept apart from the body so that toUtf8() can put them all, joined with no
    // separator, into one list directly under the heading.
    mFacts << QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(htmlText(caption), htmlText(value));
}

void HtmlPage::addHeading(const QString &text)
{
    mBody << QStringLiteral("<h2>%1</h2>").arg(htmlText(text));
}

void HtmlPage::addParagraph(const QString &text, const QString &cssClass)
{
    mBody << (cssClass.isEmpty()
                  ? QStringLiteral("<p>%1</p>").arg(htmlText(text))
                  : QStringLiteral("<p class=\"%1\">%2</p>").arg(cssClass, htmlText(text)));
}

void HtmlPage::addFigure(const QString &caption, const QString &id, const QString &value)
{
    const QString html = QStringLiteral("<div class=\"figure\">%1: <span id=\"%2\">%3</span></div>")
                             .arg(htmlText(caption), id, htmlText(value));
    // Figures given one after another share one row.
    if (!mBody.isEmpty() && mBody.last().startsWith(QLatin1String("<div class=\"figures\">"))) {
        // Inserts before the row's closing div: sizeof counts the terminator, hence the minus one,
        // giving 6. A figure that follows another therefore lands inside the same flex row rather
        // than starting a new one.
        mBody.last().insert(mBody.last().size() - int(sizeof("</div>") - 1), html);
        return;
    }
    mBody << QStringLiteral("<div class=\"figures\">%1</div>").arg(html);
}

void HtmlPage::addChart(const QString &svg, const QString &caption)
{
    mBody << QStringLiteral("<figure>%1<figcaption>%2</figcaption></figure>")
                 .arg(svg, htmlText(caption));
}

void HtmlPage::addTable(const QStringList &headers, const QList<QStringList> &rows,
                        bool lastRowIsTotal, const QList<int> &numericColumns,
                        const QList<int> &htmlColumns)
{
    QString html = QStringLiteral("<table><thead><tr>");
    for (const QString &header : headers)
        html += QStringLiteral("<th>%1</th>").arg(htmlText(header));
    html += QStringLiteral("</tr></thead><tbody>");
    for (int r = 0; r < rows.size(); ++r) {
        // Only the last row can be the total, and only when asked. An empty rows list gives a
        // table with just its header row.
        const bool total = lastRowIsTotal && r == rows.size() - 1;
        html += total ? QStringLiteral("<tr class=\"total\">") : QStringLiteral("<tr>");
        for (int c = 0; c < rows[r].size(); ++c) {
            // Each row gets as many cells as it holds, not as many as there are headers. Cells in
            // htmlColumns are inserted raw and the rest are escaped; numericColumns only adds the
            // right-aligned num class.
            const QString text = htmlColumns.contains(c) ? rows[r][c] : htmlText(rows[r][c]);
            html += numericColumns.contains(c)
                        ? QStringLiteral("<td class=\"num\">%1</td>").arg(text)
                        : QStringLiteral("<td>%1</td>").arg(text);
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table>");
    mBody << html;
}

void HtmlPage::addHtml(const QString &html)
{
    mBody << html;
}

QByteArray HtmlPage::toUtf8() const
{
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>%1</title><style>%2</style></head><body>")
            .arg(htmlText(mTitle), QLatin1String(kStyle));
    html +=
        QStringLiteral("<header>ZELK · отчёты кафедры</header><h1>%1</h1>").arg(htmlText(mTitle));
    if (!mFacts.isEmpty())
        html += QStringLiteral("<dl class=\"facts\">%1</dl>").arg(mFacts.join(QString()));
    html += mBody.join(QLatin1Char('\n'));
    // The footer carries the local time at the moment of rendering, so two calls to toUtf8() on
    // the same page can differ.
    html += QStringLiteral(
                "<footer>Сформировано %1 сервером отчётов демонстрационной базы ZELK.</footer>"
                "</body></html>\n")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    return html.toUtf8();
}

QString hoursText(double hours)
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    QString text = russian.toString(hours, 'f', 2);
    // Zeros are stripped only when a decimal point is present, so 100 stays "100". For example,
    // 7.5 gives "7,50" then "7,5", and 8 gives "8,00", then "8,", then "8".
    if (text.contains(russian.decimalPoint())) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(russian.decimalPoint()))
            text.chop(russian.decimalPoint().size());
    }
    return text;
}

QByteArray errorPage(const QString &title, const QString &text, const QStringList &details)
{
    HtmlPage page(title);
    page.addParagraph(text);
    if (!details.isEmpty()) {
        QString list = QStringLiteral("<ul>");
        for (const QString &detail : details)
            list += QStringLiteral("<li>%1</li>").arg(htmlText(detail));
        // Each detail is escaped on its own. The finished list then goes through addHtml, which
        // does not escape it a second time.
        page.addHtml(list + QStringLiteral("</ul>"));
    }
    return page.toUtf8();
}
