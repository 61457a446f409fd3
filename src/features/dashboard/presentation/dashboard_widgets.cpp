/*
 * Implements the dashboard's building blocks: figure cards in a grid, the debt banner, section
 * headings and grids of tappable tiles. Banner and tile share a button base that paints the panel,
 * chevron and focus ring and keeps the content clear of the chevron. Data flows in through
 * constructors and setters, and taps flow out as button clicks, which the tile grid turns into a
 * signal carrying the tile's data. Colours are taken from the theme in the paint and restyle
 * methods, and positions computed by hand are mirrored for right-to-left layouts.
 */
#include "features/dashboard/presentation/dashboard_widgets.h"

#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kCardHeight = 132; // a stacked card, one column
constexpr qreal kPanelRadius = 16;

QColor accentOf(StatAccent accent, const AppThemeData& theme) {
    switch (accent) {
    case StatAccent::primary:
        return theme.colors.primary;
    case StatAccent::neutral:
        return theme.colors.outline;
    case StatAccent::warning:
        return theme.colors.error;
    }
    // Reached only for a value outside the cases above, which then gets the primary colour.
    return theme.colors.primary;
}

// Texts the user typed (business names, codes) are never read as markup.
QLabel* tileLabel(QWidget* parent, bool wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    // Inside a button a label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(appTheme().colors.primary, 2));
    // Half of the 2 pixel pen falls outside the outline, so an inset of 1 keeps the whole ring
    // within the widget.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

} // namespace

// Puts the text on the side where reading starts and keeps the label's vertical alignment.
void alignToPage(QLabel* label) {
    const Qt::Alignment edge = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // QLabel mirrors left and right by itself in right-to-left layouts. AlignAbsolute stops that,
    // as the edge is already chosen here and would otherwise be flipped back.
    label->setAlignment(edge | Qt::AlignAbsolute | (label->alignment() & Qt::AlignVertical_Mask));
}

// The card's icon in a small square of the accent's tint.
class StatCard::AccentIcon : public QWidget {
public:
    explicit AccentIcon(StatCard* card)
        : QWidget(card)
        , m_card(card) {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = m_card->accentColor();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // Icon and tint take their accent from the card at paint time, so the icon needs no setter
        // of its own.
        paintAppIcon(painter, QRectF(rect()).adjusted(7, 7, -7, -7), m_card->data().icon, accent,
                     layoutDirection());
    }

private:
    StatCard* m_card;
};

StatCard::StatCard(QWidget* parent)
    : AppScreenHooks<QWidget>(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::xs);
    auto* top = new QHBoxLayout;
    top->setSpacing(AppSpacing::sm);
    m_label = new ElidedLabel(this);
    m_label->setObjectName(QStringLiteral("statCardLabel"));
    m_icon = new AccentIcon(this);
    top->addWidget(m_label, 1);
    top->addWidget(m_icon);
    column->addLayout(top);
    // The stretch pushes value and caption to the bottom, whatever height the grid gives the card.
    column->addStretch(1);
    m_value = new ElidedLabel(this);
    m_value->setObjectName(QStringLiteral("statCardValue"));
    column->addWidget(m_value);
    m_caption = new ElidedLabel(this);
    m_caption->setObjectName(QStringLiteral("statCardCaption"));
    column->addWidget(m_caption);
    screenReady();
}

// Equal data returns early, so repeated syncs with unchanged figures cause no repaint.
void StatCard::setData(const StatCardData& data) {
    if (data == m_data) return;
    m_data = data;
    m_label->setText(data.label);
    m_value->setText(data.value);
    m_caption->setText(data.caption);
    // The tooltip holds the full label and value, however little room the card leaves for them.
    setToolTip(data.label + QStringLiteral(": ") + data.value);
    // The accent may have changed, and restyle() ends with update(), which repaints the border and
    // the icon on top of it.
    restyle();
}

QColor StatCard::accentColor() const {
    return accentOf(m_data.accent, appTheme());
}

void StatCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeData& theme = appTheme();
    const QColor accent = accentColor();
    painter.setPen(QPen(withOpacity(accent, 0.35), 1));
    painter.setBrush(theme.card.color);
    // The half pixel inset centres the 1 pixel pen on whole pixels, which keeps the border sharp
    // and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, kPanelRadius, kPanelRadius);
    // The accent is laid thinly over the card colour drawn before, so the card colour must come
    // first. The pen is still set, so the border is stroked in both passes.
    painter.setBrush(withOpacity(accent, 0.07));
    painter.drawRoundedRect(box, kPanelRadius, kPanelRadius);
}

void StatCard::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_label, theme.text(AppTextStyle::labelLarge), theme.colors.onSurfaceVariant);
    AppTextStyleSpec value = theme.text(AppTextStyle::headlineMedium);
    value.weight = 700;
    styleLabel(m_value, value, theme.colors.onSurface);
    styleLabel(m_caption, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    update();
}

// Creates a fixed set of four cards; setCards() later only fills them.
StatCardGrid::StatCardGrid(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("statCardGrid"));
    for (int i = 0; i < 4; ++i) {
        auto* card = new StatCard(this);
        card->setObjectName(QStringLiteral("statCard%1").arg(i + 1));
        m_cards.append(card);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a parent layout to ask heightForWidth(), since the height depends on the number of
    // columns.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Fills cards by position. Surplus entries are ignored, and with fewer entries the remaining cards
// keep their earlier data.
void StatCardGrid::setCards(const QList<StatCardData>& cards) {
    for (int i = 0; i < m_cards.size() && i < cards.size(); ++i)
        m_cards[i]->setData(cards[i]);
}

// Must use the same arithmetic as place(), or the cards would be cut off or leave a gap below.
int StatCardGrid::heightForWidth(int width) const {
    const StatGridShape shape = statGridShapeFor(width);
    const int count = int(m_cards.size());
    // Four stacked cards need 4 * 132 = 528 pixels plus three gaps.
    if (shape.columns == 1) return count * kCardHeight + (count - 1) * kStatGap;
    // Above maxWidth the cards stop growing, and place() centres the block in the spare width.
    const int gridWidth = std::min(width, shape.maxWidth);
    const qreal cell = qreal(gridWidth - (shape.columns - 1) * kStatGap) / shape.columns;
    // Division rounded up: 4 cards in 2 columns give (4 + 1) / 2 = 2 rows, and in 3 columns (4 +
    // 2) / 3 = 2.
    const int rows = (count + shape.columns - 1) / shape.columns;
    // Rounded up so that a fractional height does not cut the last row.
    return int(std::ceil(rows * (cell / shape.aspect) + (rows - 1) * kStatGap));
}

QSize StatCardGrid::sizeHint() const {
    return {520, heightForWidth(520)};
}

// The wanted height depends on the width alone, so the resize that a new minimum may cause asks
// for the same height again and the process settles.
void StatCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int wanted = heightForWidth(width());
    // Some containers ignore height-for-width; a minimum keeps the cards whole.
    if (minimumHeight() != wanted) setMinimumHeight(wanted);
    place();
}

void StatCardGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The cards are placed by hand, so a change of language to or from Arabic moves them here.
    if (event->type() == QEvent::LayoutDirectionChange) place();
}

void StatCardGrid::place() {
    const StatGridShape shape = statGridShapeFor(width());
    if (shape.columns == 1) {
        for (int i = 0; i < m_cards.size(); ++i)
            m_cards[i]->setGeometry(0, i * (kCardHeight + kStatGap), width(), kCardHeight);
        return;
    }
    const int gridWidth = std::min(width(), shape.maxWidth);
    const qreal cellWidth = qreal(gridWidth - (shape.columns - 1) * kStatGap) / shape.columns;
    const qreal cellHeight = cellWidth / shape.aspect;
    // Half of the unused width; a block of 800 in a grid of 1000 starts at 100.
    const qreal left = (width() - gridWidth) / 2.0;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / shape.columns;
        const int column = i % shape.columns;
        const QRectF cell(left + column * (cellWidth + kStatGap), row * (cellHeight + kStatGap), cellWidth,
                          cellHeight);
        // Positions are worked out from left to right and then mirrored within the grid for
        // right-to-left. toAlignedRect() rounds outwards, so a card covers its whole fractional
        // cell.
        m_cards[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), cell.toAlignedRect()));
    }
}

TappablePanel::TappablePanel(QWidget* parent)
    : AppScreenHooks<QAbstractButton>(parent) {
    // Lets the panel take focus by Tab as well as by click; focusInEvent() decides whether the
    // ring is shown.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Also switches on antialiasing for the painter, which later drawing by the caller, such as the
// chevron, makes use of.
void TappablePanel::paintPanel(QPainter& painter, const QColor& background, const QColor& border) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    QColor fill = background;
    // Pressed is tested before hover, because a pressed panel is usually under the mouse too. A
    // factor of 106 divides the brightness by 1.06.
    if (isDown())
        fill = fill.darker(106);
    else if (underMouse())
        fill = fill.darker(102);
    painter.setBrush(fill);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, kPanelRadius, kPanelRadius);
    // Drawn last so that the ring lies over the border.
    if (m_focusRing) paintFocusRing(painter, QRectF(rect()), kPanelRadius);
}

QRect TappablePanel::chevronRect() const {
    const int size = 20;
    // At the right edge, centred vertically: a panel 64 high puts the chevron at (64 - 20) / 2 =
    // 22. visualRect() moves it to the left edge in right-to-left layouts.
    const QRect logical(width() - AppSpacing::md - size, (height() - size) / 2, size, size);
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

void TappablePanel::paintChevron(QPainter& painter, const QColor& color) {
    paintAppIcon(painter, chevronRect(), AppIconKind::chevron, color, layoutDirection());
}

// Keeps the layout and its margins so that applyMargins() can set them again when the direction
// changes. The layout must live as long as the panel.
void TappablePanel::reserveChevronRoom(QLayout* layout, int side, int vertical) {
    m_layout = layout;
    m_side = side;
    m_vertical = vertical;
    applyMargins();
}

void TappablePanel::applyMargins() {
    // A direction change can arrive before a subclass has registered its layout.
    if (!m_layout) return;
    // Layouts keep left and right margins as given in both directions.
    const int end = m_side + kChevronSpace;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_layout->setContentsMargins(rtl ? end : m_side, m_vertical, rtl ? m_side : end, m_vertical);
}

void TappablePanel::changeEvent(QEvent* event) {
    AppScreenHooks<QAbstractButton>::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) applyMargins();
}

// Return and Enter click the panel like a mouse would, so the same handlers run. Other keys, Space
// among them, go to the base class.
void TappablePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TappablePanel::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // The ring shows only when focus came by keyboard, so a mouse click does not leave one behind.
    m_focusRing = isKeyboardFocusReason(event->reason());
    update();
}

void TappablePanel::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    m_focusRing = false;
    update();
}

OutstandingDebtBanner::OutstandingDebtBanner(QWidget* parent)
    : TappablePanel(parent) {
    setObjectName(QStringLiteral("outstandingDebtBanner"));
    auto* column = new QVBoxLayout(this);
    reserveChevronRoom(column, AppSpacing::lg, AppSpacing::md);
    column->setSpacing(2);
    m_title = tileLabel(this, true);
    m_amount = new ElidedLabel(this);
    m_amount->setObjectName(QStringLiteral("outstandingDebtAmount"));
    m_caption = tileLabel(this, true);
    column->addWidget(m_title);
    column->addWidget(m_amount);
    column->addWidget(m_caption);
    screenReady();
}

// The accessible name joins title and amount, so both this method and retranslate() rebuild it.
// Either may run first.
void OutstandingDebtBanner::setAmount(const QString& formattedAmount) {
    m_amount->setText(formattedAmount);
    setAccessibleName(m_title->text() + QLatin1Char(' ') + formattedAmount);
}

void OutstandingDebtBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppThemeData& theme = appTheme();
    // The container colour is partly transparent, and less opaque in the dark theme, so the page
    // colour shows through.
    paintPanel(painter, withOpacity(theme.colors.errorContainer, theme.isDark() ? 0.5 : 0.7),
               withOpacity(theme.colors.error, 0.35));
    paintChevron(painter, theme.colors.error);
}

void OutstandingDebtBanner::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(texts.outstandingDebt());
    m_caption->setText(texts.totalUnpaidPartialCreditBalancesTapToView());
    setAccessibleName(m_title->text() + QLatin1Char(' ') + m_amount->text());
}

void OutstandingDebtBanner::restyle() {
    const AppThemeData& theme = appTheme();
    AppTextStyleSpec title = theme.text(AppTextStyle::titleSmall);
    title.weight = 700;
    styleLabel(m_title, title, theme.colors.onErrorContainer);
    AppTextStyleSpec amount = theme.text(AppTextStyle::headlineSmall);
    amount.weight = 700;
    styleLabel(m_amount, amount, theme.colors.error);
    styleLabel(m_caption, theme.text(AppTextStyle::bodySmall), theme.colors.onErrorContainer);
    for (QLabel* label : {m_title, m_caption})
        alignToPage(label);
    update();
}

// Title and subtitle are fixed at construction; new texts need a new heading.
SectionHeading::SectionHeading(const QString& title, const QString& subtitle, QWidget* parent)
    : AppScreenHooks<QWidget>(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::md);
    m_bar = new QWidget(this);
    m_bar->setFixedWidth(4);
    // The bar has no painting of its own. It shows the Window colour of its palette, which
    // restyle() sets and which this fill makes visible.
    m_bar->setAutoFillBackground(true);
    row->addWidget(m_bar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = tileLabel(this, true);
    m_title->setText(title);
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    m_subtitle = tileLabel(this, true);
    m_subtitle->setText(subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    screenReady();
}

void SectionHeading::restyle() {
    const AppThemeData& theme = appTheme();
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, theme.colors.primary);
    m_bar->setPalette(palette);
    AppTextStyleSpec title = theme.text(AppTextStyle::titleMedium);
    title.weight = 700;
    styleLabel(m_title, title, theme.colors.onSurface);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    for (QLabel* label : {m_title, m_subtitle})
        alignToPage(label);
}

namespace {

// The tile's icon in a square tinted with the primary colour.
class TileIcon : public QWidget {
public:
    TileIcon(AppIconKind kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind) {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeData& theme = appTheme();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.colors.primary, 0.12));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        paintAppIcon(painter, QRectF(rect()).adjusted(9, 9, -9, -9), m_kind, theme.colors.primary,
                     layoutDirection());
    }

private:
    AppIconKind m_kind;
};

} // namespace

// Copies the data and sets its texts once, with no setter to change them. Title and subtitle also
// serve as accessible name and description, since the button has no text of its own.
ManagementTile::ManagementTile(const DashboardTileData& data, QWidget* parent)
    : TappablePanel(parent)
    , m_data(data) {
    setObjectName(QStringLiteral("managementTile"));
    setAccessibleName(data.title);
    setAccessibleDescription(data.subtitle);
    auto* row = new QHBoxLayout(this);
    // Called after the layout is created on this panel, so the margins with chevron space replace
    // the default ones.
    reserveChevronRoom(row, AppSpacing::md, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new TileIcon(data.icon, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = tileLabel(this, true);
    m_title->setObjectName(QStringLiteral("tileTitle"));
    m_title->setText(data.title);
    m_subtitle = tileLabel(this, true);
    m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
    m_subtitle->setText(data.subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    screenReady();
}

void ManagementTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppThemeData& theme = appTheme();
    paintPanel(painter, theme.colors.surfaceContainerLow, theme.colors.outlineVariant);
    paintChevron(painter, theme.colors.onSurfaceVariant);
}

void ManagementTile::restyle() {
    const AppThemeData& theme = appTheme();
    AppTextStyleSpec title = theme.text(AppTextStyle::titleSmall);
    title.weight = 700;
    styleLabel(m_title, title, theme.colors.onSurface);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    for (QLabel* label : {m_title, m_subtitle})
        alignToPage(label);
    update();
}

TileGrid::TileGrid(const QList<DashboardTileData>& tiles, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tileGrid"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kTileGap);
    for (const DashboardTileData& data : tiles) {
        auto* tile = new ManagementTile(data, this);
        // The data is captured by value, because the loop's reference points into the caller's
        // list, which may be gone when the tile is clicked.
        connect(tile, &QAbstractButton::clicked, this, [this, data] { emit tileTapped(data); });
        m_tiles.append(tile);
    }
    // Tiles are placed here for the first time; setWindowWidth() returns early if its answer
    // matches the initial m_paired.
    arrange();
}

// Arranges again only when the answer flips between single and paired, so it is cheap to call on
// every resize.
void TileGrid::setWindowWidth(int windowWidth) {
    const bool paired = tilesInPairs(windowWidth, int(m_tiles.size()));
    if (paired == m_paired) return;
    m_paired = paired;
    arrange();
}

// Places all tiles anew from m_paired. With five paired tiles, 0 and 1 fill row 0, 2 and 3 fill
// row 1, and tile 4 spans row 2.
void TileGrid::arrange() {
    for (ManagementTile* tile : m_tiles)
        m_grid->removeWidget(tile);
    const int count = int(m_tiles.size());
    for (int i = 0; i < count; ++i) {
        if (!m_paired) {
            // Unpaired tiles span both columns, so the two column layout can stay the same in
            // either arrangement.
            m_grid->addWidget(m_tiles[i], i, 0, 1, 2);
        } else if (i == count - 1 && i % 2 == 0) {
            m_grid->addWidget(m_tiles[i], i / 2, 0, 1, 2); // an odd last tile: its row alone
        } else {
            m_grid->addWidget(m_tiles[i], i / 2, i % 2);
        }
    }
    // Equal stretch keeps paired tiles equally wide, whatever the length of their texts, as far as
    // their minimum widths allow.
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
}

} // namespace quorvane

#include "moc_dashboard_widgets.cpp"
