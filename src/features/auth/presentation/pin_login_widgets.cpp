/*
 * Draws and drives the widgets of a PIN sign-in page: staff tiles in a grid, PIN dots, keypad
 * keys, an initials badge, a business chip and a brand panel. Apart from the chip's labels and
 * icon, they are painted by hand with colours read from appTheme() at each paint, so a repaint
 * picks up a new theme. None of them decides about the sign-in: a tile click leaves through the
 * grid's onChoose, a key press on the dots through onKey, and the number of filled dots comes in
 * through setState().
 */
#include "features/auth/presentation/pin_login_widgets.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvane::pin_login {

namespace {
// Shared by the standalone badge and the staff tiles. The height picks the text size: a tile's 40
// pixel badge gets titleSmall, and one of 48 or more gets titleMedium.
void paintBadge(QPainter& p, const QRectF& r, const QString& initials) {
    const AppThemeData& theme = appTheme();
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.primaryContainer);
    p.drawEllipse(r);
    AppTextStyleSpec style =
        theme.text(r.height() >= 48 ? AppTextStyle::titleMedium : AppTextStyle::titleSmall);
    style.weight = 700;
    p.setFont(style.font());
    p.setPen(theme.colors.onPrimaryContainer);
    p.drawText(r, Qt::AlignCenter, initials);
}

// Qt reports the main Return key and the keypad's Enter as two different keys, so both are tested.
bool isEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
} // namespace

InitialsBadge::InitialsBadge(int size, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(size, size);
}

void InitialsBadge::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    update();
}

void InitialsBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBadge(p, QRectF(rect()), m_text);
}

StaffTile::StaffTile(const StaffEntity& staff, QWidget* parent)
    : QAbstractButton(parent)
    , m_staff(staff) {
    setObjectName(QStringLiteral("pinLoginStaffTile"));
    setAccessibleName(staff.displayName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse() colour
    // in paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
}

void StaffTile::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so a focus ring 2 wide reaches 1 pixel beyond the box.
    // Insetting by 1 keeps it from being cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(m_focusRing ? QPen(c.primary, 2) : QPen(c.outlineVariant, 1));
    // Pressed is tested before hovered, because a tile held down with the mouse is normally under
    // the pointer too.
    p.setBrush(isDown() ? c.surfaceContainerHigh : underMouse() ? c.surfaceContainer : c.surfaceContainerLow);
    p.drawRoundedRect(box, 14, 14);

    // Hand-placed parts are not mirrored by Qt, so each x is worked out for both directions: right
    // to left puts the badge at the right edge and the chevron at the left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int pad = AppSpacing::md;
    const int badge = 40;
    const int arrow = 20;
    QRectF badgeRect(rtl ? width() - pad - badge : pad, (height() - badge) / 2.0, badge, badge);
    paintBadge(p, badgeRect, initialsForDisplayName(m_staff.displayName));
    QRectF arrowRect(rtl ? pad : width() - pad - arrow, (height() - arrow) / 2.0, arrow, arrow);
    paintAppIcon(p, arrowRect, AppIconKind::chevron, c.onSurfaceVariant, layoutDirection());

    // Space taken on the badge side and on the arrow side. The text gets what remains, held at 0
    // so that a very narrow tile never yields a negative width. In right-to-left layouts the arrow
    // side comes first, hence textX starts at textEnd.
    const int textStart = pad + badge + AppSpacing::md;
    const int textEnd = pad + arrow + AppSpacing::sm;
    const int textWidth = qMax(0, width() - textStart - textEnd);
    const int textX = rtl ? textEnd : textStart;
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const QFont nameFont = theme.text(AppTextStyle::titleSmall).font();
    const QFont roleFont = theme.text(AppTextStyle::bodySmall).font();
    const int nameHeight = QFontMetrics(nameFont).height();
    const int roleHeight = QFontMetrics(roleFont).height();
    // Centres the two lines as one block. In a tile 72 high with line heights of 20 and 16, the
    // name starts at 18 and the role at 38.
    const int top = (height() - nameHeight - roleHeight) / 2;
    p.setFont(nameFont);
    p.setPen(c.onSurface);
    drawElidedLine(p, QRect(textX, top, textWidth, nameHeight), align, m_staff.displayName);
    p.setFont(roleFont);
    p.setPen(c.onSurfaceVariant);
    drawElidedLine(p, QRect(textX, top + nameHeight, textWidth, roleHeight), align,
                   staffRoleLabel(m_staff.role));
}

void StaffTile::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is left out so that holding the key down does not click again and again from
    // here; those events go to the base class like other keys.
    if (isEnter(event) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Focus given by the keyboard or by the screen shows; a click does not.
void StaffTile::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Kept as a flag because hasFocus() alone cannot tell how focus arrived. Reasons other than
    // the mouse count, including the window becoming active again.
    m_focusRing = event->reason() != Qt::MouseFocusReason;
    update();
}

void StaffTile::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    m_focusRing = false;
    update();
}

StaffGrid::StaffGrid(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("pinLoginStaffGrid"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(AppSpacing::md);
}

void StaffGrid::setStaff(const QList<StaffEntity>& staff) {
    // An unchanged list keeps the existing tiles, and with them any keyboard focus or press in
    // progress. An empty list with no tiles also stops here.
    if (sameStaff(staff)) return;
    // Deleting a tile also takes it out of the grid layout. The list is cleared right after, since
    // place() would otherwise walk over dangling pointers.
    for (StaffTile* tile : std::as_const(m_tiles))
        delete tile;
    m_tiles.clear();
    for (const StaffEntity& member : staff) {
        auto* tile = new StaffTile(member, this);
        // The id is captured by value, so the click does not depend on the caller's list still
        // existing. onChoose is looked up at click time and may be set after the tiles are built.
        connect(tile, &QAbstractButton::clicked, this, [this, id = member.id] {
            if (onChoose) onChoose(id);
        });
        m_tiles << tile;
    }
    place();
}

void StaffGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of exactly kTwoColumnWidth already gives two columns. Tiles are placed again only
    // when the count changes, so ordinary resizing leaves them to the layout. The count must stay
    // above 0 because place() divides by it.
    const int columns = width() >= kTwoColumnWidth ? 2 : 1;
    if (columns != m_columns) {
        m_columns = columns;
        place();
    }
}

// Compares position by position, so the same people in another order count as a change. Only id,
// name and role matter; a difference in some other field leaves the old tiles in place. The size
// check comes first to keep at(i) in range.
bool StaffGrid::sameStaff(const QList<StaffEntity>& staff) const {
    if (staff.size() != m_tiles.size()) return false;
    for (qsizetype i = 0; i < staff.size(); ++i) {
        const StaffEntity& shown = m_tiles.at(i)->staff();
        if (shown.id != staff.at(i).id || shown.displayName != staff.at(i).displayName ||
            shown.role != staff.at(i).role)
            return false;
    }
    return true;
}

void StaffGrid::place() {
    // Takes the tiles out of their old cells before giving them new ones. This neither deletes nor
    // hides them; they remain children of the grid.
    for (StaffTile* tile : std::as_const(m_tiles))
        m_grid->removeWidget(tile);
    // Both columns are set each time: going from two to one, the second must drop back to 0 or it
    // would go on claiming half the width.
    for (int column = 0; column < 2; ++column)
        m_grid->setColumnStretch(column, column < m_columns ? 1 : 0);
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        // Fills row by row. Tile 3 lands in row 1, column 1 with two columns, and in row 3, column
        // 0 with one.
        m_grid->addWidget(m_tiles.at(i), int(i / m_columns), int(i % m_columns));
        // Tiles added to a grid on screen would otherwise show a turn later.
        m_tiles.at(i)->show();
    }
}

PinDotsRow::PinDotsRow(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pinLoginPinDots"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PinDotsRow::setState(int count, bool busy) {
    // Stored before the early return, so a change of busy alone is not lost. It needs no repaint,
    // as painting reads only the count.
    m_busy = busy;
    if (count == m_count) return;
    m_count = count;
    update();
}

void PinDotsRow::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    constexpr int dot = 14;
    constexpr int ringPadding = 14;
    constexpr int count = PinLoginController::kMaxPinLength;
    // The gaps give way first on a narrow card, so the focus ring fits.
    const int gap = qBound(6, (width() - 2 * ringPadding - 2 - count * dot) / (count - 1), 14);
    const int total = count * dot + (count - 1) * gap;
    const qreal left = (width() - total) / 2.0;
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(left - ringPadding, 3, total + 2 * ringPadding, height() - 6), 12, 12);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < count; ++i) {
        // Filling follows the reading direction: in right-to-left layouts dot 0 takes the last
        // slot, so the row fills from the right.
        const int slot = rtl ? count - 1 - i : i;
        const QRectF r(left + slot * (dot + gap), (height() - dot) / 2.0, dot, dot);
        if (i < m_count) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
        } else {
            p.setPen(QPen(c.outline, 1.5));
            p.setBrush(Qt::NoBrush);
        }
        // Half the outline's 1.5 width on each side, so the stroke stays within the dot's 14
        // pixels: a path 12.5 across plus 0.75 at either end.
        p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

void PinDotsRow::keyPressEvent(QKeyEvent* event) {
    // Other keys go on to the window (its shortcuts).
    event->setAccepted(onKey && onKey(event));
}

void PinDotsRow::mousePressEvent(QMouseEvent* event) {
    if (!m_busy) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PinDotsRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void PinDotsRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

PinKey::PinKey(int digit, QWidget* parent)
    : QAbstractButton(parent)
    , m_digit(digit) {
    // Clicking a key leaves keyboard focus where it was, so pressing keys on screen can be mixed
    // with typing.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(56);
    if (isBackspace()) {
        setObjectName(QStringLiteral("pinKeyBackspace"));
        // This key shows an icon and has no text, so assistive tools need a name; Qt supplies the
        // platform's own name for the key.
        setAccessibleName(QKeySequence(Qt::Key_Backspace).toString(QKeySequence::NativeText));
    } else {
        setObjectName(QStringLiteral("pinKey%1").arg(digit));
        setText(QString::number(digit));
        setAccessibleName(text());
    }
}

void PinKey::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the background and the digit or icon fade together.
    if (!isEnabled()) p.setOpacity(0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? c.surfaceContainerHighest : c.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    if (isBackspace()) {
        const qreal size = 24;
        paintAppIcon(p, QRectF((width() - size) / 2, (height() - size) / 2, size, size),
                     AppIconKind::backspace, c.onSurface);
        return;
    }
    AppTextStyleSpec style = theme.text(AppTextStyle::headlineSmall);
    style.weight = 600;
    p.setFont(style.font());
    p.setPen(c.onSurface);
    p.drawText(rect(), Qt::AlignCenter, text());
}

BusinessChip::BusinessChip(QWidget* parent)
    : QWidget(parent)
    , m_caption(new QLabel(this))
    , m_name(new ElidedLabel(this)) {
    setObjectName(QStringLiteral("pinLoginBusinessChip"));
    m_caption->setObjectName(QStringLiteral("pinLoginBusinessCaption"));
    m_name->setObjectName(QStringLiteral("pinLoginBusinessName"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::lg, AppSpacing::sm);
    row->setSpacing(AppSpacing::md);
    row->addWidget(
        new AppIconView(
            AppIconKind::storefront, 22, [](const AppThemeData& t) { return t.colors.primary; }, this),
        0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_caption);
    texts->addWidget(m_name);
    row->addLayout(texts, 1);
    // Ignoring the name's preferred width keeps a long business name from widening the chip. The
    // tooltip set in setTexts() carries the full name.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    restyle();
}

void BusinessChip::setTexts(const QString& caption, const QString& name) {
    m_caption->setText(caption);
    m_name->setText(name);
    m_name->setToolTip(name);
}

// The labels are given their fonts and colours here rather than at paint time, so this has to run
// again after a theme change. The constructor calls it once the labels exist.
void BusinessChip::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_caption, theme.text(AppTextStyle::labelSmall), theme.colors.onSurfaceVariant);
    styleLabel(m_name, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    update();
}

void BusinessChip::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

BrandPanel::BrandPanel(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pinLoginBrandPanel"));
}

void BrandPanel::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, c.primary);
    // A factor of 125 divides the colour's brightness by 1.25, so a value of 200 becomes 160 at
    // the bottom right corner.
    gradient.setColorAt(1, c.primary.darker(125));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}

} // namespace quorvane::pin_login
