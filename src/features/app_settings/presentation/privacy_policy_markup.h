#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvane {

// The policy text's own small mark-up, read line by line: three heading
// levels, bullet lists, tables, rules and paragraphs. Nothing else is
// recognised, so the shipped text cannot smuggle in richer formatting.
enum class PolicyBlockKind { h1, h2, h3, paragraph, bullet, table, divider };

struct PolicyBlock {
    PolicyBlockKind kind = PolicyBlockKind::paragraph;
    // One text for headings and paragraphs, one per item for a list, one per
    // row for a table (header first, separator rows gone), none for a rule.
    QStringList texts;

    bool operator==(const PolicyBlock&) const = default;
};

QList<PolicyBlock> parsePolicyBlocks(const QString& text);

// The non-empty, trimmed cells of one table row.
QStringList policyTableCells(const QString& row);

enum class PolicySpanKind { plain, bold, link };

struct PolicySpan {
    PolicySpanKind kind = PolicySpanKind::plain;
    QString text;
    QString target; // links only

    bool operator==(const PolicySpan&) const = default;
};

// Bold runs between double asterisks and [label](target) links; marks do not nest.
QList<PolicySpan> parsePolicyInline(const QString& text);

// Only web addresses leave the application; any other target is shown as text.
bool isOpenablePolicyLink(const QString& target);

// The spans as label markup, every text escaped; links that may not open are plain text.
QString policySpansToHtml(const QList<PolicySpan>& spans, const QString& linkColour = {});

} // namespace quorvane
