/*
 * Turns a small Markdown dialect into blocks, spans and finally HTML. parsePolicyBlocks() works
 * line by line and leaves inline marks and table bars in the texts; policyTableCells() and
 * parsePolicyInline() take those apart, and policySpansToHtml() renders the spans. Text is escaped
 * only in that last step, so the earlier results hold the raw characters.
 */
#include "features/app_settings/presentation/privacy_policy_markup.h"

#include <QRegularExpression>
#include <QUrl>

namespace quorvane {

namespace {

// Matches rows made up only of bars, dashes, colons and blanks: "|---|:-:|" does, "| a |" does
// not.
bool isTableSeparator(const QString& line) {
    static const QRegularExpression separator(QStringLiteral("^\\|[-: |]+\\|$"));
    return separator.match(line.trimmed()).hasMatch();
}

} // namespace

// Every branch must move i forward or the loop would not end. Heading marks need the blank after
// them, so "#Title" and "#### Title" become paragraphs.
QList<PolicyBlock> parsePolicyBlocks(const QString& text) {
    const QStringList lines = text.split(u'\n');
    QList<PolicyBlock> blocks;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i];
        if (line.isEmpty()) {
            ++i;
        } else if (line.startsWith(QLatin1String("# "))) {
            blocks.append({PolicyBlockKind::h1, {line.mid(2).trimmed()}});
            ++i;
        } else if (line.startsWith(QLatin1String("## "))) {
            blocks.append({PolicyBlockKind::h2, {line.mid(3).trimmed()}});
            ++i;
        } else if (line.startsWith(QLatin1String("### "))) {
            blocks.append({PolicyBlockKind::h3, {line.mid(4).trimmed()}});
            ++i;
        } else if (line.trimmed() == QLatin1String("---")) {
            blocks.append({PolicyBlockKind::divider, {}});
            ++i;
        } else if (line.startsWith(QLatin1String("- "))) {
            PolicyBlock list{PolicyBlockKind::bullet, {}};
            // Consecutive items form one block: "- a" and "- b" give the texts "a" and "b". The
            // loop stops on the first line that is not an item, which the outer loop then reads.
            for (; i < lines.size() && lines[i].startsWith(QLatin1String("- ")); ++i)
                list.texts.append(lines[i].mid(2));
            blocks.append(list);
        } else if (line.startsWith(u'|')) {
            PolicyBlock table{PolicyBlockKind::table, {}};
            for (; i < lines.size() && lines[i].startsWith(u'|'); ++i) {
                if (!isTableSeparator(lines[i])) table.texts.append(lines[i]);
            }
            // A table with nothing but separator rows yields no block.
            if (!table.texts.isEmpty()) blocks.append(table);
        } else {
            blocks.append({PolicyBlockKind::paragraph, {line}});
            ++i;
        }
    }
    return blocks;
}

// The outer bars produce empty pieces, which are dropped: "| A | B |" gives "A" and "B". Blank
// cells go as well, so rows may differ in length.
QStringList policyTableCells(const QString& row) {
    QStringList cells;
    for (const QString& piece : row.split(u'|')) {
        const QString cell = piece.trimmed();
        if (!cell.isEmpty()) cells.append(cell);
    }
    return cells;
}

QList<PolicySpan> parsePolicyInline(const QString& text) {
    // The lazy groups end at the nearest closing mark, keeping two bold parts on one line
    // separate. Group 1 is bold text, groups 2 and 3 are a link's text and target.
    static const QRegularExpression marks(QStringLiteral("\\*\\*(.+?)\\*\\*|\\[(.+?)\\]\\((.+?)\\)"));
    QList<PolicySpan> spans;
    qsizetype at = 0;
    auto it = marks.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // In "See **a** now" the match covers 4 to 9, giving plain "See ", bold "a" and, after the
        // loop, plain " now".
        if (match.capturedStart() > at)
            spans.append({PolicySpanKind::plain, text.mid(at, match.capturedStart() - at), {}});
        if (match.captured(0).startsWith(QLatin1String("**")))
            spans.append({PolicySpanKind::bold, match.captured(1), {}});
        else
            spans.append({PolicySpanKind::link, match.captured(2), match.captured(3)});
        at = match.capturedEnd();
    }
    if (at < text.size()) spans.append({PolicySpanKind::plain, text.mid(at), {}});
    return spans;
}

// Only web addresses with a host pass; "/terms" and "mailto:" targets are refused and appear as
// plain text.
bool isOpenablePolicyLink(const QString& target) {
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QString policySpansToHtml(const QList<PolicySpan>& spans, const QString& linkColour) {
    QString html;
    for (const PolicySpan& span : spans) {
        const QString text = span.text.toHtmlEscaped();
        switch (span.kind) {
        case PolicySpanKind::plain:
            html += text;
            break;
        case PolicySpanKind::bold:
            html += QStringLiteral("<b>") + text + QStringLiteral("</b>");
            break;
        case PolicySpanKind::link:
            if (isOpenablePolicyLink(span.target)) {
                // Encoded for the URL first, then escaped for the attribute, so "&" in a query
                // becomes "&amp;".
                const QString href =
                    QString::fromLatin1(QUrl(span.target.trimmed()).toEncoded()).toHtmlEscaped();
                const QString style =
                    linkColour.isEmpty() ? QString() : QStringLiteral(" style=\"color:%1\"").arg(linkColour);
                html +=
                    QStringLiteral("<a href=\"") + href + u'"' + style + u'>' + text + QStringLiteral("</a>");
            } else {
                html += text;
            }
            break;
        }
    }
    // Keep runs of blanks as written.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + html + QStringLiteral("</span>");
}

} // namespace quorvane
