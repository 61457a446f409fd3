/*
 * Keeps a payment's amounts as doubles but does its sums in whole hundredths, so 0.10 and 0.20 add
 * up to exactly 0.30. A split starts as two halves, the setters replace one line at a time, and
 * submit hands the lines out only when splitValid accepts them. Line indexes out of range are
 * ignored. The free functions at the end read typed amounts and quantities and pick an icon from a
 * method's name.
 */
#include "features/sales/presentation/balance_payment.h"

#include "core/utils/money_units.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr qint64 kMaxLineMinor = 100'000'000'000'000; // 1,000,000,000,000.00

double roundedToHundredths(double amount) {
    return fromMinorUnits(toMinorUnits(amount));
}

} // namespace

// m_selected is initialised from m_methods, so m_methods must stay declared before it in the
// class.
BalancePayment::BalancePayment(double amount, QStringList methods)
    : m_amount(amount)
    , m_methods(methods.isEmpty() ? QStringList{QStringLiteral("cash")} : std::move(methods))
    , m_selected(m_methods.first()) {
    // Half each, the odd hundredth to the first line: 10.01 gives 5.01 and 5.00.
    const qint64 total = toMinorUnits(amount);
    // Rounds away from zero on both sides: 1001 gives 501 and 500, -1001 gives -501 and -500. The
    // second line is what remains, so the two add up to the total.
    const qint64 half = total >= 0 ? (total + 1) / 2 : -((-total + 1) / 2);
    const QString second = m_methods.size() >= 2 ? m_methods.at(1) : m_methods.first();
    m_lines = {{m_methods.first(), fromMinorUnits(half)}, {second, fromMinorUnits(total - half)}};
}

void BalancePayment::setSplitMode(bool split) {
    if (split && !canSplit()) return;
    m_split = split;
}

void BalancePayment::setLineMethod(int index, const QString& method) {
    if (index < 0 || index >= m_lines.size()) return;
    m_lines[index] = {method, m_lines.at(index).amount};
}

void BalancePayment::setLineAmount(int index, double amount) {
    if (index < 0 || index >= m_lines.size()) return;
    m_lines[index] = {m_lines.at(index).methodName, roundedToHundredths(amount)};
}

void BalancePayment::addLine() {
    m_lines.append({m_methods.first(), 0});
}

void BalancePayment::removeLine(int index) {
    if (!canRemoveLines() || index < 0 || index >= m_lines.size()) return;
    m_lines.removeAt(index);
}

// With 10.00 owed and 7.50 on the other lines the last becomes 2.50. With 12.00 on the others it
// stops at 0, which splitValid then refuses.
void BalancePayment::balanceLastLine() {
    if (m_lines.isEmpty()) return;
    qint64 others = 0;
    for (qsizetype i = 0; i + 1 < m_lines.size(); ++i)
        others += toMinorUnits(m_lines.at(i).amount);
    const qint64 rest = std::clamp<qint64>(toMinorUnits(m_amount) - others, 0, kMaxLineMinor);
    m_lines.last() = {m_lines.last().methodName, fromMinorUnits(rest)};
}

qint64 BalancePayment::splitTotalMinor() const {
    qint64 sum = 0;
    for (const SalePaymentSplitInput& line : m_lines)
        sum += toMinorUnits(line.amount);
    return sum;
}

qint64 BalancePayment::differenceMinor() const {
    return splitTotalMinor() - toMinorUnits(m_amount);
}

bool BalancePayment::splitValid() const {
    if (m_lines.size() < 2) return false;
    for (const SalePaymentSplitInput& line : m_lines) {
        // Written as a negation so that NaN is refused along with 0 and negative amounts.
        if (!(line.amount > 0)) return false;
    }
    return differenceMinor() == 0;
}

std::optional<QList<SalePaymentSplitInput>> BalancePayment::submit() const {
    if (!m_split) return QList<SalePaymentSplitInput>{{m_selected, m_amount}};
    if (!splitValid()) return std::nullopt;
    return m_lines;
}

QString filterBalanceAmountText(const QString& text) {
    // ASCII digits only: other scripts' digits would not read as an amount.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]*\\.?[0-9]{0,2}"));
    // Each part of the pattern is optional, so it matches at the start of whatever is typed; "a12"
    // gives an empty text.
    return pattern.match(text).captured(0);
}

std::optional<double> parseBalanceAmount(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::optional<qint64> parseItemQuantity(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value <= 0) return std::nullopt;
    return value;
}

// The first matching group wins, so the order matters: "Mobile bank" gets the bank icon because
// "bank" is tested before "mobile".
AppIconKind paymentMethodIcon(const QString& name) {
    const QString lower = name.toLower();
    auto has = [&](std::initializer_list<const char*> parts) {
        return std::any_of(parts.begin(), parts.end(),
                           [&](const char* part) { return lower.contains(QLatin1String(part)); });
    };
    if (has({"cash"})) return AppIconKind::money;
    if (has({"card", "credit", "debit"})) return AppIconKind::payments;
    if (has({"transfer", "bank"})) return AppIconKind::bank;
    if (has({"mobile", "momo", "phone"})) return AppIconKind::phone;
    if (has({"pos", "terminal"})) return AppIconKind::pointOfSale;
    return AppIconKind::wallet;
}

} // namespace quorvane
