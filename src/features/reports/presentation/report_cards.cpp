/*
 * Turns a loaded report bundle into the widgets of the report page: the hero summary and the cards
 * with their charts, bars and tiles. The cards other than the profit card fall back to a one-line
 * message when they have nothing to show. Long lists go through rowList: a model turns an index
 * into a ReportRowView of finished texts, and a factory turns that view into a widget. The row
 * callbacks hold copies of their data, so they do not depend on the bundle staying alive. Texts
 * and label colours are fixed when a card is made, so a new language or theme needs new cards.
 */
#include "features/reports/presentation/report_cards.h"

#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "core/widgets/app_flow_layout.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"
#include "features/inventory/presentation/stock_adjustment_reason_localization.h"
#include "features/reports/presentation/report_charts.h"
#include "features/reports/presentation/report_hour_label.h"
#include "features/reports/presentation/report_row_list.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");
// The summary line of the best sellers spells out "Top 10", so the two have to change together.
constexpr int kTopRows = 10;
// Counted from the end of the list, so the newest months are the ones kept.
constexpr int kTrendMonths = 8;
constexpr int kPeakLines = 3;

// For totals in minor units only. Averages such as averageSale and profitPerUnit go to formatMoney
// as they stand; passing them through here would convert them a second time.
QString money(const QString& currency, qint64 minorUnits) {
    return formatMoney(currency, fromMinorUnits(minorUnits));
}

// One decimal with a point in every language: 33.333 becomes "33.3". The percent sign is added by
// the caller.
QString marginText(double margin) {
    return QString::number(margin, 'f', 1);
}

// A one-line label that is cut when it lacks room. With `bold` the weight of the text style is
// replaced by 700; otherwise the theme's own weight stays.
ElidedLabel* elided(const QString& text, AppTextStyle style, const QColor& color, QWidget* parent,
                    bool bold = true) {
    auto* label = new ElidedLabel(parent);
    label->setText(text);
    AppTextStyleSpec spec = appTheme().text(style);
    if (bold) spec.weight = 700;
    styleLabel(label, spec, color);
    return label;
}

// Figures hold no letters, so a right-to-left page would move their minus
// sign to the end; they read left to right in every language.
void keepSignFirst(QLabel* figure) {
    figure->setLayoutDirection(Qt::LeftToRight);
}

// Made without a parent; the ReportCard it is handed to takes it over.
QWidget* emptyInline(const QString& message) {
    auto* label = plainLabel(message, AppTextStyle::bodySmall, appTheme().colors.onSurfaceVariant, nullptr);
    label->setObjectName(QStringLiteral("reportEmptyInline"));
    label->setWordWrap(true);
    return label;
}

// A column of rows, each followed by `gap`.
class RowList : public QWidget {
public:
    explicit RowList(int gap)
        : m_column(new QVBoxLayout(this)) {
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(gap);
    }
    void add(QWidget* row) { m_column->addWidget(row); }
    void addLayout(QLayout* layout) { m_column->addLayout(layout); }
    void addSpacing(int size) { m_column->addSpacing(size); }

private:
    QVBoxLayout* m_column;
};

// A rounded tile with a thin outline, for payment, stock and low-stock rows.
class OutlinedTile : public QWidget {
public:
    // With the attribute off no style sheet background is drawn, so paintEvent alone gives the
    // tile its look.
    OutlinedTile() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(theme.colors.outline, 0.35), 1));
        p.setBrush(theme.colors.surface);
        // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp
        // and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The track and its gradient fill, from the start edge.
class BarTrack : public QWidget {
public:
    // Any fraction is accepted: -0.2 becomes 0 and 1.3 becomes 1. NaN and infinity are turned into
    // 0 first, because clamp would let NaN through to the painting.
    explicit BarTrack(double fraction)
        : m_fraction(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0)) {
        setFixedHeight(10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track = rect();
        p.setBrush(theme.colors.surfaceContainerHighest);
        p.drawRoundedRect(track, 5, 5);
        const double width = track.width() * m_fraction;
        // At a fraction of 0 the bare track stays.
        if (width <= 0) return;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Right to left, the fill hangs on the right edge: at 0.25 of a track 200 wide it is 50
        // wide and starts at 150.
        const QRectF fill(rtl ? track.right() - width : track.left(), track.top(), width, track.height());
        // Runs from the start edge to the end of the fill, so the primary colour is at the start
        // in both directions.
        QLinearGradient gradient(rtl ? fill.topRight() : fill.topLeft(),
                                 rtl ? fill.topLeft() : fill.topRight());
        gradient.setColorAt(0, theme.colors.primary);
        // A theme without a tertiary colour ends the gradient in the secondary one.
        gradient.setColorAt(1,
                            theme.colors.tertiary.isValid() ? theme.colors.tertiary : theme.colors.secondary);
        p.setBrush(gradient);
        p.drawRoundedRect(fill, 5, 5);
    }

private:
    double m_fraction;
};

// One figure: icon, label and value on a line while they fit; when a large
// amount leaves the label too little room, the value goes under it, so
// neither the label nor the amount is cut.
class KpiRow : public QWidget {
public:
    KpiRow(const QString& label, const QString& value, AppIconKind icon, bool emphasised) {
        const AppThemeData& theme = appTheme();
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(8);
        m_grid->setVerticalSpacing(2);
        // The label's column takes the spare width, which pushes the value to the end of the line.
        m_grid->setColumnStretch(1, 1);
        m_icon = new AppIconView(
            icon, 16,
            [emphasised](const AppThemeData& t) {
                return emphasised ? t.colors.primary : t.colors.onSurfaceVariant;
            },
            this);
        m_grid->addWidget(m_icon, 0, 0);
        m_label = elided(label, AppTextStyle::bodyMedium, theme.colors.onSurface, this, false);
        m_label->setObjectName(QStringLiteral("kpiLabel"));
        m_grid->addWidget(m_label, 0, 1);
        m_value = plainLabel(value, emphasised ? AppTextStyle::titleMedium : AppTextStyle::bodyMedium,
                             theme.colors.onSurface, this, 700);
        m_value->setObjectName(QStringLiteral("kpiValue"));
        keepSignFirst(m_value);
        // First placement. The value is not in the grid yet, so placeValue goes ahead although
        // m_under is already false.
        placeValue(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Adds up the widths the texts ask for, not those they have now, so the result does not
        // depend on where the value stands. With 16 for the icon, 90 for the label, 120 for the
        // value and two gaps of 8 it is 242, so a row 240 wide puts the value underneath.
        const int oneLine = m_icon->minimumWidth() + m_label->sizeHint().width() +
                            m_value->sizeHint().width() + 2 * m_grid->horizontalSpacing();
        placeValue(width() < oneLine);
    }

private:
    // Moves the value between the end of the first line and a line of its own. It returns early
    // when nothing changes, so most steps of a window resize leave the grid alone.
    void placeValue(bool under) {
        if (m_grid->indexOf(m_value) >= 0 && under == m_under) return;
        m_under = under;
        m_grid->removeWidget(m_value);
        if (under) {
            // Second row, across the label and value columns. The trailing alignment follows the
            // reading direction.
            m_grid->addWidget(m_value, 1, 1, 1, 2, Qt::AlignTrailing);
        } else {
            m_grid->addWidget(m_value, 0, 2);
        }
    }

    QGridLayout* m_grid = nullptr;
    AppIconView* m_icon = nullptr;
    ElidedLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    bool m_under = false;
};

// Gives "+5", "-3" and "0". figureLength must count the same characters, or the chips would come
// out too narrow.
QString signedValue(qint64 value) {
    return value > 0 ? QStringLiteral("+") + QString::number(value) : QString::number(value);
}

// The name becomes the card's object name, and the body passes to the card as its child.
ReportCard* card(const char* name, const QString& title, const QString& subtitle, QWidget* body) {
    auto* made = new ReportCard(title, subtitle, body);
    made->setObjectName(QLatin1String(name));
    return made;
}

// A figure bar: title, a rounded bar filled to a fraction, a detail line
// and a trailing label.
QWidget* barRow(const ReportRowView& view) {
    const AppThemeData& theme = appTheme();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("reportBarRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(elided(view.title, AppTextStyle::labelLarge, theme.colors.onSurface, row));
    column->addSpacing(4);
    // Made without a parent; the column gives it the row as one.
    column->addWidget(new BarTrack(view.fraction));
    column->addSpacing(5);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // The detail takes the spare width and is cut when there is too little, while the trailing
    // label keeps the width of its text.
    line->addWidget(elided(view.detail, AppTextStyle::bodySmall, theme.colors.onSurfaceVariant, row, false),
                    1);
    line->addWidget(plainLabel(view.trailing, AppTextStyle::labelSmall, theme.colors.onSurface, row, 700));
    column->addLayout(line);
    return row;
}

// An outlined tile: an icon, the name over a small line, a figure at the end.
QWidget* figureTile(const ReportRowView& view, const char* name, AppIconKind icon, bool warning) {
    const AppThemeData& theme = appTheme();
    auto* tile = new OutlinedTile;
    tile->setObjectName(QLatin1String(name));
    auto* line = new QHBoxLayout(tile);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    line->addWidget(new AppIconView(
        icon, 20, [warning](const AppThemeData& t) { return warning ? t.colors.error : t.colors.primary; },
        tile));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(elided(view.title, AppTextStyle::labelLarge, theme.colors.onSurface, tile));
    QLabel* detail = plainLabel(view.detail, AppTextStyle::bodySmall, theme.colors.onSurfaceVariant, tile);
    detail->setObjectName(QStringLiteral("tileDetail"));
    names->addWidget(detail);
    line->addLayout(names, 1);
    // The figure is a plain label, not an elided one, so an amount is not shortened; the title
    // beside it is cut instead.
    QLabel* figure = plainLabel(view.trailing, AppTextStyle::titleSmall,
                                warning ? theme.colors.error : theme.colors.onSurface, tile, 700);
    figure->setObjectName(QStringLiteral("tileFigure"));
    // For amounts below zero and for shortfalls such as "-6".
    keepSignFirst(figure);
    line->addWidget(figure);
    return tile;
}

// The name over a wrapping flow of chips, "label: value". Each chip is as
// wide as its widest value anywhere in the list, so every row wraps alike
// and the values stand in columns down the list.
QWidget* movementTile(const ReportRowView& view, const QStringList& labels, const QStringList& widest,
                      int emphasised) {
    const AppThemeData& theme = appTheme();
    auto* tile = new OutlinedTile;
    tile->setObjectName(QStringLiteral("inventoryMovementRow"));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addWidget(elided(view.title, AppTextStyle::labelLarge, theme.colors.onSurface, tile));
    auto* chips = new QWidget(tile);
    auto* flow = new AppFlowLayout(chips, 10);
    flow->setLineSpacing(6);
    // Labels, values and widest texts belong together by index. value(i) yields an empty string
    // for an index its list does not have.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* chip = new QWidget(chips);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        QLabel* label = plainLabel(labels[i] + QStringLiteral(": "), AppTextStyle::labelSmall,
                                   theme.colors.onSurfaceVariant, chip);
        QLabel* value =
            plainLabel(view.values.value(i), AppTextStyle::labelSmall,
                       i == emphasised ? theme.colors.primary : theme.colors.onSurface, chip, 700);
        value->setObjectName(QStringLiteral("movementChipValue"));
        keepSignFirst(value);
        row->addWidget(label);
        row->addWidget(value);
        row->addStretch(1);
        // The label's width plus the widest value, measured in the value's own bold font. The
        // stretch at the end takes up what a shorter value leaves over.
        chip->setFixedWidth(label->sizeHint().width() +
                            QFontMetrics(value->font()).horizontalAdvance(widest.value(i)));
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return tile;
}

// A card's rows in a list that makes widgets only for the rows on screen.
ReportRowList* rowList(const char* name, qsizetype count, std::function<ReportRowView(qsizetype)> row,
                       std::function<QWidget*(const ReportRowView&)> makeCard, int gap) {
    // The factory below keeps this pointer and asks the model for a row each time it makes a
    // widget, so the model has to live as long as the list.
    auto* rows = new ReportRowsModel(count, std::move(row));
    auto* list = new ReportRowList(
        rows, [rows, makeCard = std::move(makeCard)](int i) { return makeCard(rows->rowView(i)); }, gap);
    list->setObjectName(QLatin1String(name));
    return list;
}

// A list whose rows are figure bars, 10 apart; the caller supplies only the name, the count and
// the row texts.
ReportRowList* barRows(const char* name, qsizetype count, std::function<ReportRowView(qsizetype)> row) {
    return rowList(name, count, std::move(row), barRow, 10);
}

// 30 of 120 gives 0.25. A maximum of zero or less gives 0 and avoids the division. A negative
// value gives a negative fraction, which BarTrack draws as empty.
double fractionOf(qint64 value, qint64 max) {
    return max > 0 ? double(value) / double(max) : 0.0;
}

// How many characters a stock figure takes as a chip shows it.
int figureLength(qint64 value, bool plusSign) {
    // Starts at 1, so 0 counts as one digit. For 1234 the loop goes through 123, 12 and 1 and ends
    // at 4.
    int digits = 1;
    // The sign is removed in unsigned arithmetic, because negating the smallest qint64 as a signed
    // number would overflow.
    for (quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value); rest >= 10; rest /= 10)
        ++digits;
    // One more for the sign: -42 takes 3 characters, and 42 takes 3 with a plus sign and 2
    // without.
    return digits + (value < 0 || (plusSign && value > 0) ? 1 : 0);
}

} // namespace

// The card becomes the parent of the body, which must not be null because it is used without a
// check.
ReportCard::ReportCard(const QString& title, const QString& subtitle, QWidget* body, QWidget* parent)
    : QWidget(parent)
    , m_body(body) {
    const AppThemeData& theme = appTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(0);
    m_title = plainLabel(title, AppTextStyle::titleMedium, theme.colors.onSurface, this, 700);
    // Title and subtitle wrap rather than being cut, so a card grows taller in a narrow column or
    // a longer language.
    m_title->setWordWrap(true);
    QLabel* sub = plainLabel(subtitle, AppTextStyle::bodySmall, theme.colors.onSurfaceVariant, this);
    sub->setWordWrap(true);
    column->addWidget(m_title);
    column->addSpacing(2);
    column->addWidget(sub);
    column->addSpacing(12);
    body->setParent(this);
    column->addWidget(body);
}

QString ReportCard::title() const {
    return m_title->text();
}

void ReportCard::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the shadow at the bottom. In a card 100 high the box runs from 0.5 to 97.5,
    // and the shadow, moved down by 2, ends at 99.5.
    const QRectF box = QRectF(rect()).adjusted(1.5, 0.5, -1.5, -2.5);
    // A soft shadow under the card.
    p.setPen(Qt::NoPen);
    // A theme without a shadow colour gets black. The dark theme needs more opacity for the shadow
    // to show against its background.
    p.setBrush(withOpacity(theme.colors.shadow.isValid() ? theme.colors.shadow : QColor(Qt::black),
                           theme.isDark() ? 0.30 : 0.06));
    // Drawn before the card, which then covers all of it but the lower edge.
    p.drawRoundedRect(box.translated(0, 2), 18, 18);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, theme.colors.surfaceContainerLow);
    gradient.setColorAt(1, theme.colors.surface);
    p.setBrush(gradient);
    p.setPen(QPen(withOpacity(theme.colors.outlineVariant, 0.8), 1));
    p.drawRoundedRect(box, 18, 18);
}

// The trend card passes no parent; the tile then gets one from the layout it is added to. The
// value is cut when the tile is too narrow, the label is not.
QWidget* reportHeroStatTile(const QString& label, const QString& value, AppIconKind icon, QWidget* parent) {
    const AppThemeData& theme = appTheme();
    auto* tile = new OutlinedTile;
    tile->setParent(parent);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new AppIconView(
        icon, 18, [](const AppThemeData& t) { return t.colors.primary; }, tile));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(plainLabel(label, AppTextStyle::labelSmall, theme.colors.onSurfaceVariant, tile));
    ElidedLabel* shown = elided(value, AppTextStyle::titleSmall, theme.colors.onSurface, tile);
    shown->setObjectName(QStringLiteral("heroStatValue"));
    column->addWidget(shown);
    row->addLayout(column, 1);
    return tile;
}

QWidget* reportHeroSummary(const ReportBundle& bundle, const QString& currency,
                           const AppLocalizations& texts) {
    const AppThemeData& theme = appTheme();
    // Needs no signals or slots, so a local class without Q_OBJECT will do. It reads the theme at
    // each paint, unlike the labels below, whose colours are set once.
    class Hero : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            const AppThemeData& t = appTheme();
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            QLinearGradient gradient(box.topLeft(), box.bottomRight());
            gradient.setColorAt(0, t.colors.primaryContainer);
            gradient.setColorAt(1, t.colors.surface);
            p.setBrush(gradient);
            p.setPen(QPen(withOpacity(t.colors.outline, 0.2), 1));
            p.drawRoundedRect(box, 18, 18);
        }
    };
    auto* hero = new Hero;
    hero->setObjectName(QStringLiteral("reportHeroSummary"));
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    column->addWidget(
        plainLabel(texts.businessInsights(), AppTextStyle::titleMedium, theme.colors.onSurface, hero, 700));
    QLabel* sub = plainLabel(texts.modernAnalyticsSnapshotForYourSelectedFilters(), AppTextStyle::bodySmall,
                             theme.colors.onSurfaceVariant, hero);
    sub->setWordWrap(true);
    column->addWidget(sub);
    column->addSpacing(8);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // Both tiles have the same stretch, so they share the width evenly whatever their figures.
    tiles->addWidget(
        reportHeroStatTile(texts.sales(), QString::number(bundle.saleCount), AppIconKind::receipt, hero), 1);
    tiles->addWidget(
        reportHeroStatTile(texts.revenue(), money(currency, bundle.revenue), AppIconKind::payments, hero), 1);
    column->addLayout(tiles);
    return hero;
}

// Gross profit as a percentage of revenue: 25000 out of 100000 gives 25.0, and a loss gives a
// negative number. Revenue of zero or less gives 0, which avoids dividing by zero.
double reportMargin(const ReportBundle& bundle) {
    return bundle.revenue > 0 ? double(bundle.grossProfit) / double(bundle.revenue) * 100.0 : 0.0;
}

// The ring's centre, the bar and the sentence all use the gross margin; net profit appears only as
// a figure in the list. There is no empty message here: a bundle without sales shows zeros.
QWidget* profitCard(const ReportBundle& b, const QString& currency, const AppLocalizations& texts) {
    const AppThemeData& theme = appTheme();
    const double margin = reportMargin(b);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    // Teal for profit, orange for cost.
    const QList<QColor> colors{QColor(0x36, 0xCF, 0xC9), QColor(0xFF, 0xA9, 0x40)};
    // A slice cannot be negative, so a loss is drawn as 0 and the ring shows cost alone. The
    // centre still tells the loss: a gross profit of -20 on revenue of 80 reads "-25.0%".
    top->addWidget(new ReportDonutChart({b.grossProfit > 0 ? fromMinorUnits(b.grossProfit) : 0.0,
                                         fromMinorUnits(b.estimatedCost)},
                                        colors, marginText(margin) + QLatin1Char('%'), body),
                   0, Qt::AlignTop);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(8);
    figures->addWidget(new KpiRow(texts.revenue(), money(currency, b.revenue), AppIconKind::payments, false));
    figures->addWidget(
        new KpiRow(texts.estimatedCost(), money(currency, b.estimatedCost), AppIconKind::inventory, false));
    figures->addWidget(
        new KpiRow(texts.grossProfit(), money(currency, b.grossProfit), AppIconKind::insights, false));
    // Expenses are held as a positive amount, so the minus sign is put in front here. With none
    // the row is left out.
    if (b.expenses > 0)
        figures->addWidget(new KpiRow(texts.expenses2(), QStringLiteral("-") + money(currency, b.expenses),
                                      AppIconKind::minusCircle, false));
    // The only emphasised row: its icon has the primary colour and its value the larger text
    // style.
    figures->addWidget(
        new KpiRow(texts.netProfit(), money(currency, b.netProfit), AppIconKind::wallet, true));
    figures->addStretch(1);
    top->addLayout(figures, 1);
    column->addLayout(top);
    column->addSpacing(10);
    // From percent to a fraction: 40 fills 0.4 of the bar. A negative margin leaves it empty, as
    // BarTrack limits the value to 0.
    auto* bar = new BarTrack(margin / 100.0);
    bar->setObjectName(QStringLiteral("profitMarginBar"));
    // Replaces the height of 10 that the BarTrack constructor fixed.
    bar->setFixedHeight(9);
    column->addWidget(bar);
    column->addSpacing(6);
    // A margin of exactly 0 takes the first wording. At -12.5 the second one reads "Margin is
    // negative at -12.5%.", with the sign coming from the number itself.
    const QString sentence =
        margin >= 0 ? texts.marginIsPositive(marginText(margin))
                    : QStringLiteral("Margin is negative at ") + marginText(margin) + QStringLiteral("%.");
    QLabel* said = plainLabel(sentence, AppTextStyle::bodySmall, theme.colors.onSurfaceVariant, body);
    said->setObjectName(QStringLiteral("profitMarginSentence"));
    said->setWordWrap(true);
    column->addWidget(said);
    return card("reportProfitCard", texts.profitAnalysis(), texts.revenueMixCostExpensesAndNetProfit(), body);
}

QWidget* topProductsCard(const ReportBundle& b, const QString& currency, const AppLocalizations& texts) {
    const QString title = texts.bestSellingProducts();
    const QString subtitle = texts.mostSoldProductsWithQuantitySoldAndRevenueGenerated();
    // Returns before any list is made, so the code below can count on at least one row.
    if (b.topProducts.isEmpty())
        return card("reportTopProductsCard", title, subtitle,
                    emptyInline(QStringLiteral("No best-seller data yet.")));
    const AppThemeData& theme = appTheme();
    // mid() stops at the end of the list, so fewer than ten products are fine.
    const QList<TopProductRow> rows = b.topProducts.mid(0, kTopRows);
    // Taken over the whole list, not just the rows shown, so no bar can pass full length even if a
    // larger quantity lies further down.
    qint64 maxQty = 0;
    for (const TopProductRow& row : b.topProducts)
        maxQty = std::max(maxQty, row.quantity);
    // Sums over the rows shown only: with 14 products in the bundle the last four are not in the
    // summary.
    qint64 units = 0;
    qint64 revenue = 0;
    for (const TopProductRow& row : rows) {
        units += row.quantity;
        revenue += row.revenue;
    }
    // The rows keep their own gaps; the summary and the hint stand 10 apart from them.
    auto* body = new RowList(0);
    QLabel* summary = plainLabel(QStringLiteral("Top 10 total: ") + QString::number(units) +
                                     QStringLiteral(" units") + kDot + money(currency, revenue),
                                 AppTextStyle::bodySmall, theme.colors.onSurfaceVariant, body);
    summary->setObjectName(QStringLiteral("topProductsSummary"));
    body->add(summary);
    body->addSpacing(10);
    // The row callback runs later, whenever the list needs a row, so it captures its own copies.
    // Copying a QList shares the data until one side changes it.
    body->add(barRows("topProductsRows", rows.size(), [rows, currency, maxQty](qsizetype i) {
        const TopProductRow& row = rows[i];
        // The fields are title, detail, trailing text, bar fraction and chip values; the values
        // stay empty except in the inventory rows. Ranks count from 1, so the first row starts
        // with "#1".
        return ReportRowView{QStringLiteral("#") + QString::number(i + 1) + QStringLiteral("  ") + row.name,
                             QStringLiteral("Qty ") + QString::number(row.quantity) +
                                 QStringLiteral(" sold") + kDot + QStringLiteral("Revenue ") +
                                 money(currency, row.revenue),
                             QStringLiteral("Qty ") + QString::number(row.quantity),
                             fractionOf(row.quantity, maxQty),
                             {}};
    }));
    QLabel* hint = plainLabel(texts.useThisToPlanRestockingForFastMovingItems(), AppTextStyle::bodySmall,
                              theme.colors.onSurfaceVariant, body);
    hint->setWordWrap(true);
    body->addSpacing(10);
    body->add(hint);
    return card("reportTopProductsCard", title, subtitle, body);
}

QWidget* worstProductsCard(const ReportBundle& b, const QString& currency, const AppLocalizations& texts) {
    const QString title = texts.worstSellingProducts();
    const QString subtitle = texts.slowMovingStockToReviewForPricingOrReordering();
    if (b.worstProducts.isEmpty())
        return card("reportWorstProductsCard", title, subtitle,
                    emptyInline(QStringLiteral("No product sales data yet.")));
    // The scale is the largest quantity in this list, so the bars compare the slow sellers with
    // one another and not with the best sellers.
    qint64 maxQty = 0;
    for (const TopProductRow& row : b.worstProducts)
        maxQty = std::max(maxQty, row.quantity);
    return card("reportWorstProductsCard", title, subtitle,
                barRows("worstProductsRows", b.worstProducts.size(),
                        [rows = b.worstProducts, currency, maxQty](qsizetype i) {
                            const TopProductRow& row = rows[i];
                            return ReportRowView{row.name,
                                                 QStringLiteral("Qty ") + QString::number(row.quantity) +
                                                     kDot + money(currency, row.revenue),
                                                 QStringLiteral("Qty ") + QString::number(row.quantity),
                                                 fractionOf(row.quantity, maxQty),
                                                 {}};
                        }));
}

QWidget* monthlyTrendsCard(const ReportBundle& b, const QString& currency, const AppLocalizations& texts) {
    const QString title = texts.revenueTrend();
    const QString subtitle = texts.monthlyPerformanceOverTime();
    // Past this point there is at least one month, which last() and the division for the average
    // rely on.
    if (b.monthlyTrends.isEmpty())
        return card("reportMonthlyTrendsCard", title, subtitle, emptyInline(texts.noMonthlyTrendDataYet()));
    // The last eight entries: 12 months start at index 4, while 5 months would start at -3 and are
    // held at 0.
    const QList<MonthlyTrendRow> months =
        b.monthlyTrends.mid(std::max<qsizetype>(0, b.monthlyTrends.size() - kTrendMonths));
    QList<double> values;
    QStringList labels;
    qint64 sum = 0;
    for (const MonthlyTrendRow& row : months) {
        values << fromMinorUnits(row.revenue);
        // Drops the first five characters, so "2026-03" is labelled "03".
        labels << row.month.mid(5);
        // Added up in whole minor units, so the sum itself is exact and rounding comes in only
        // with the average.
        sum += row.revenue;
    }
    auto* body = new RowList(10);
    body->add(new ReportLineTrendChart(values, labels));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // Takes the last entry as the newest month, so the bundle has to list the months from oldest
    // to newest.
    QWidget* latest =
        reportHeroStatTile(texts.latest(), money(currency, months.last().revenue), AppIconKind::dateRange);
    latest->setObjectName(QStringLiteral("trendLatest"));
    // The average of the months shown, rounded to hundredths like any amount.
    const double average = fromMinorUnits(sum) / double(months.size());
    QWidget* mean =
        reportHeroStatTile(texts.average(), formatMoney(currency, average), AppIconKind::insights);
    mean->setObjectName(QStringLiteral("trendAverage"));
    tiles->addWidget(latest, 1);
    tiles->addWidget(mean, 1);
    body->addLayout(tiles);
    return card("reportMonthlyTrendsCard", title, subtitle, body);
}

QWidget* peakHoursCard(const ReportBundle& b, const QString& currency, const AppLocalizations& texts) {
    const QString title = texts.peakSalesHours();
    const QString subtitle = texts.busiestTimesBasedOnSalesCount();
    if (b.peakHours.isEmpty())
        return card("reportPeakHoursCard", title, subtitle,
                    emptyInline(QStringLiteral("No peak-hour data yet.")));
    const AppThemeData& theme = appTheme();
    auto* body = new RowList(6);
    // The chart gets all the hours; the lines beneath spell out the first few.
    body->add(new ReportPeakHoursChart(b.peakHours, texts.localeName()));
    body->addLayout(new QVBoxLayout); // keeps 10 between the chart and the lines
    // The first three entries get a line each, so the busiest hours have to come first in the
    // bundle. With only two entries there are two lines.
    for (int i = 0; i < std::min<int>(kPeakLines, int(b.peakHours.size())); ++i) {
        const PeakHourRow& row = b.peakHours[i];
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        QLabel* hour = plainLabel(localizedHourLabel(row.hour, texts.localeName()), AppTextStyle::labelLarge,
                                  theme.colors.onSurface, body, 700);
        hour->setObjectName(QStringLiteral("peakHourLabel"));
        line->addWidget(hour);
        line->addWidget(plainLabel(QString::number(row.saleCount) + QStringLiteral(" sales") + kDot +
                                       money(currency, row.revenue),
                                   AppTextStyle::bodySmall, theme.colors.onSurfaceVariant, body),
                        1);
        body->addLayout(line);
    }
    return card("reportPeakHoursCard", title, subtitle, body);
}

QWidget* categoryPerformanceCard(const ReportBundle& b, const QString& currency,
                                 const AppLocalizations& texts) {
    const QString title = texts.categoryPerformanceReport();
    const QString subtitle = texts.revenueByProductCategory();
    if (b.categoryPerformance.isEmpty())
        return card("reportCategoryCard", title, subtitle,
                    emptyInline(QStringLiteral("No category sales data yet.")));
    // Starts at 0, so if no category has revenue above zero, fractionOf returns 0 and the bars
    // stay empty.
    qint64 maxRevenue = 0;
    for (const CategoryPerformanceRow& row : b.categoryPerformance)
        maxRevenue = std::max(maxRevenue, row.revenue);
    return card("reportCategoryCard", title, subtitle,
                barRows("categoryRows", b.categoryPerformance.size(),
                        [rows = b.categoryPerformance, currency, maxRevenue](qsizetype i) {
                            const CategoryPerformanceRow& row = rows[i];
                            // The bar's length stands for revenue, although the label at its end
                            // gives the quantity.
                            return ReportRowView{row.name,
                                                 money(currency, row.revenue),
                                                 QStringLiteral("Qty ") + QString::number(row.quantity),
                                                 fractionOf(row.revenue, maxRevenue),
                                                 {}};
                        }));
}

QWidget* staffPerformanceCard(const ReportBundle& b, const QString& currency, const AppLocalizations& texts) {
    const QString title = texts.staffPerformanceReport();
    const QString subtitle = texts.salesTransactionsAndAverageOrderValueByStaff();
    if (b.staffPerformance.isEmpty())
        return card("reportStaffCard", title, subtitle,
                    emptyInline(QStringLiteral("No staff sales data yet.")));
    // The bars compare revenue per person: the one with the most fills the track and the others
    // are shares of it.
    qint64 maxRevenue = 0;
    for (const StaffPerformanceRow& row : b.staffPerformance)
        maxRevenue = std::max(maxRevenue, row.revenue);
    return card("reportStaffCard", title, subtitle,
                barRows("staffRows", b.staffPerformance.size(),
                        [rows = b.staffPerformance, currency, maxRevenue](qsizetype i) {
                            const StaffPerformanceRow& row = rows[i];
                            // The trailing "Qty" is the number of sales, the same figure as "tx"
                            // in the detail line. averageSale is formatted directly, without the
                            // conversion from minor units.
                            return ReportRowView{row.name,
                                                 money(currency, row.revenue) + kDot +
                                                     QString::number(row.saleCount) +
                                                     QStringLiteral(" tx \u00B7 AOV ") +
                                                     formatMoney(currency, row.averageSale),
                                                 QStringLiteral("Qty ") + QString::number(row.saleCount),
                                                 fractionOf(row.revenue, maxRevenue),
                                                 {}};
                        }));
}

QWidget* productProfitabilityCard(const ReportBundle& b, const QString& currency,
                                  const AppLocalizations& texts) {
    const QString title = texts.productProfitabilityReport();
    const QString subtitle = texts.productsWithHighestProfitNotJustHighestQuantitySold();
    if (b.productProfitability.isEmpty())
        return card("reportProfitabilityCard", title, subtitle,
                    emptyInline(QStringLiteral("No product profitability data yet.")));
    qint64 maxProfit = 0;
    // The first row sets the start, so the result is a true maximum even when every product makes
    // a loss: -500 and -200 give -200. fractionOf then returns 0, and the bars stay empty.
    bool first = true;
    for (const ProductProfitabilityRow& row : b.productProfitability) {
        maxProfit = first ? row.totalProfit : std::max(maxProfit, row.totalProfit);
        first = false;
    }
    return card("reportProfitabilityCard", title, subtitle,
                barRows("profitabilityRows", b.productProfitability.size(),
                        [rows = b.productProfitability, currency, maxProfit](qsizetype i) {
                            const ProductProfitabilityRow& row = rows[i];
                            // A product sold at a loss among profitable ones gets a negative
                            // fraction and so an empty bar; its amounts still show the minus sign.
                            return ReportRowView{
                                row.name,
                                QStringLiteral("Profit/unit ") + formatMoney(currency, row.profitPerUnit) +
                                    kDot + QStringLiteral("Total ") + money(currency, row.totalProfit) +
                                    kDot + QStringLiteral("Qty ") + QString::number(row.quantity),
                                QStringLiteral("Qty ") + QString::number(row.quantity),
                                fractionOf(row.totalProfit, maxProfit),
                                {}};
                        }));
}

QWidget* paymentMethodsCard(const ReportBundle& b, const QString& currency, const AppLocalizations& texts) {
    const QString title = texts.paymentMethodReport();
    const QString subtitle = texts.totalsByPaymentMethodForThisPeriod();
    // The sum decides whether there is anything to show, not the number of rows: methods that add
    // up to zero or less give the empty message, and so does an empty list.
    qint64 total = 0;
    for (const PaymentMethodRow& row : b.paymentMethods)
        total += row.amount;
    if (total <= 0)
        return card("reportPaymentsCard", title, subtitle,
                    emptyInline(QStringLiteral("No payment data yet.")));
    return card("reportPaymentsCard", title, subtitle,
                rowList(
                    "paymentMethodRows", b.paymentMethods.size(),
                    [rows = b.paymentMethods, currency](qsizetype i) {
                        const PaymentMethodRow& row = rows[i];
                        // The fraction is 0 because figureTile draws no bar. The detail reads "1
                        // sale" for one and "3 sales" for three.
                        return ReportRowView{row.method,
                                             QString::number(row.count) + QStringLiteral(" sale") +
                                                 (row.count == 1 ? QString() : QStringLiteral("s")),
                                             money(currency, row.amount),
                                             0,
                                             {}};
                    },
                    [](const ReportRowView& view) {
                        return figureTile(view, "paymentMethodRow", AppIconKind::payments, false);
                    },
                    8));
}

QWidget* inventoryMovementCard(const ReportBundle& b, const AppLocalizations& texts) {
    const QString title = texts.inventoryMovementReport();
    const QString subtitle = texts.openingSoldRestockedOtherReasonsDamagedAndClosingStock();
    if (b.inventoryMovements.isEmpty())
        return card("reportInventoryCard", title, subtitle,
                    emptyInline(QStringLiteral("No inventory movement in this period.")));
    // The order of these codes ties everything together: the labels, the figures in byReason and
    // the chip widths all use the same index.
    const QStringList& codes = reportReasonCodes();
    // Closing stock comes after the reasons, at index `reasons`: with five codes they take 0 to 4
    // and closing stock takes 5.
    const qsizetype reasons = codes.size();
    QStringList labels;
    for (const QString& code : codes)
        labels << localizedStockAdjustmentReason(texts, code);
    labels << texts.closingStock();
    // The longest figure each chip shows down the list gives its width; a
    // sign is no wider than a digit.
    QList<int> longest(reasons + 1, 1);
    // Goes through every row, although the list makes widgets only for those on screen; otherwise
    // the chips would change width while scrolling.
    for (const InventoryMovementRow& row : b.inventoryMovements) {
        for (qsizetype i = 0; i < reasons; ++i)
            longest[i] = std::max(longest[i], figureLength(row.byReason.value(i, 0), true));
        // Counted without a plus sign, because closing stock is shown as a plain number.
        longest[reasons] = std::max(longest[reasons], figureLength(row.closingStock, false));
    }
    QStringList widest;
    // A length of 4 becomes "0000", which movementTile measures in the chip's font.
    for (int length : longest)
        widest << QString(length, QLatin1Char('0'));
    ReportRowList* list = rowList(
        "inventoryMovementRows", b.inventoryMovements.size(),
        [rows = b.inventoryMovements, reasons](qsizetype i) {
            const InventoryMovementRow& row = rows[i];
            ReportRowView view{row.name, {}, {}, 0, {}};
            view.values.reserve(reasons + 1);
            // One figure per code even when byReason is shorter: value(r, 0) then gives 0, so
            // later chips do not slip to the wrong label.
            for (qsizetype r = 0; r < reasons; ++r)
                view.values << signedValue(row.byReason.value(r, 0));
            // Last, like its label. Its index is the one passed on as `emphasised`, which gives
            // the figure the primary colour.
            view.values << QString::number(row.closingStock);
            return view;
        },
        [labels, widest, emphasised = int(reasons)](const ReportRowView& view) {
            return movementTile(view, labels, widest, emphasised);
        },
        8);
    return card("reportInventoryCard", title, subtitle, list);
}

QWidget* lowStockCard(const ReportBundle& b, const AppLocalizations& texts) {
    const QString title = texts.lowStockAlert();
    // The level the report was loaded with, which may differ from the business's current setting
    // until the next load. The rows show their own threshold.
    const QString subtitle = QStringLiteral("Products below minimum threshold (") +
                             QString::number(b.lowStockThreshold) + QLatin1Char(')');
    if (b.lowStock.isEmpty())
        return card("reportLowStockCard", title, subtitle,
                    emptyInline(QStringLiteral("No low stock items.")));
    return card("reportLowStockCard", title, subtitle,
                rowList(
                    "lowStockRows", b.lowStock.size(),
                    [rows = b.lowStock](qsizetype i) {
                        const LowStockRow& row = rows[i];
                        // What is lacking to reach the minimum: stock 4 with minimum 10 shows
                        // "-6", and stock -2 shows "-12". At or above the minimum the figure is
                        // "0", without a sign.
                        const qint64 shortfall = row.threshold - row.stockQty;
                        return ReportRowView{row.name,
                                             QStringLiteral("Stock ") + QString::number(row.stockQty) +
                                                 QStringLiteral(" / Min ") + QString::number(row.threshold),
                                             shortfall > 0 ? QStringLiteral("-") + QString::number(shortfall)
                                                           : QStringLiteral("0"),
                                             0,
                                             {}};
                    },
                    [](const ReportRowView& view) {
                        // The warning flag paints both the icon and the figure in the error
                        // colour.
                        return figureTile(view, "lowStockRow", AppIconKind::warningTriangle, true);
                    },
                    8));
}

} // namespace quorvane

#include "moc_report_cards.cpp"
