/*
 * Lays out, paints and drives a set of navigation destinations, as a vertical rail or a horizontal
 * bar. The base class holds the destinations, the current index and the focus ring flag, and gets
 * its geometry from the subclass. Painting, hit testing and badge repaints all go through
 * destinationRect(), so what is drawn and what is clickable agree. The rail stores its item
 * positions in updateMetrics(), which must run before destinationRect() can answer; the bar
 * derives them from its current size on each call. Both take their height from the line counts
 * that navLabelLines() gives.
 */
#include "core/widgets/app_navigation.h"

#include "core/widgets/widget_style.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <utility>

namespace quorvane {

namespace {
constexpr int kIcon = 24;
constexpr int kIndicatorLabelGap = 4;
constexpr int kRailItemHeight = 72; // with a one-line label
constexpr int kBarHeight = 80;      // with one-line labels

QString joinWords(const QStringList& words, qsizetype from, qsizetype to) {
    return words.mid(from, to - from).join(QLatin1Char(' '));
}

// The wider of a line's advance and its ink: some scripts' glyphs (Arabic
// ones from a fallback font) reach past their advance.
int lineWidth(const QFontMetrics& metrics, const QString& line) {
    return std::max(metrics.horizontalAdvance(line), metrics.boundingRect(line).width());
}

// Qt elides by advance, so the result can still have ink wider than the width. The loop elides to
// one pixel less each time until the ink fits too; if even a room of 1 does not do it, that last
// attempt is returned.
QString elideToInk(const QFontMetrics& metrics, const QString& line, int width) {
    QString shown = metrics.elidedText(line, Qt::ElideRight, width);
    for (int room = width - 1; room > 0 && lineWidth(metrics, shown) > width; --room)
        shown = metrics.elidedText(line, Qt::ElideRight, room);
    return shown;
}
} // namespace

QString badgeText(int count) {
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// Overlaps the icon's upper corner on the side where reading ends. With a 24 pixel icon at x 100,
// a 16 pixel badge starts at 115 in left-to-right (right() is 123) and at 92 in right-to-left. The
// painter keeps the font, pen and brush set here, so the caller sets its own afterwards.
void paintNavBadge(QPainter& p, const QRect& icon, int count, Qt::LayoutDirection direction) {
    if (count <= 0) return;
    const AppThemeData& theme = appTheme();
    const QString text = badgeText(count);
    const QFont font = theme.text(AppTextStyle::labelSmall).font();
    p.setFont(font);
    // Never narrower than it is high, so one digit sits in a circle: text 6 wide gives 14, raised
    // to 16, and text 20 wide gives 28.
    const int w = std::max(16, QFontMetrics(font).horizontalAdvance(text) + 8);
    const int x = direction == Qt::RightToLeft ? icon.left() - w + 8 : icon.right() - 8;
    const QRect badge(x, icon.top() - 4, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.error);
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(theme.colors.onError);
    // Without the forced direction, a right-to-left layout would show "99+" with the plus sign in
    // front.
    p.drawText(badge, Qt::AlignCenter | Qt::TextForceLeftToRight, text);
}

QStringList navLabelLines(const QString& label, const QFontMetrics& metrics, int width) {
    if (lineWidth(metrics, label) <= width) return {label};
    const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A single word has no space to break at, so it can only be elided.
    if (words.size() < 2) return {elideToInk(metrics, label, width)};
    qsizetype best = -1;
    // The fallback when no break lets both lines fit: the last break whose first line fits, which
    // leaves the cut to the second line. It starts at 1 so that the split is valid even when the
    // first word alone is too wide.
    qsizetype greedy = 1;
    int bestWidth = INT_MAX;
    for (qsizetype k = 1; k < words.size(); ++k) {
        const int first = lineWidth(metrics, joinWords(words, 0, k));
        const int second = lineWidth(metrics, joinWords(words, k, words.size()));
        if (first <= width) greedy = k;
        const int widest = std::max(first, second);
        // For width 88 and words 40, 30 and 35 wide with spaces of 4, k = 1 gives lines of 40 and
        // 69 and k = 2 gives 74 and 35, so k = 1 wins with 69. On a tie the earlier break stays.
        if (widest <= width && widest < bestWidth) {
            best = k;
            bestWidth = widest;
        }
    }
    const qsizetype split = best >= 0 ? best : greedy;
    QStringList lines{joinWords(words, 0, split), joinWords(words, split, words.size())};
    for (QString& line : lines) {
        if (lineWidth(metrics, line) > width) line = elideToInk(metrics, line, width);
    }
    return lines;
}

// The first destination is current from the start, without a signal. updateMetrics() is not called
// here, because a virtual call from this constructor would reach only the base version; the rail
// calls it from its own constructor.
AppNavigationBase::AppNavigationBase(QList<AppNavDestination> destinations, QWidget* parent)
    : QWidget(parent)
    , m_destinations(std::move(destinations)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// Refusing an index out of range is also what stops the arrow keys at both ends. The index is
// stored before the signal goes out, so a slot that reads currentIndex() gets the new one.
void AppNavigationBase::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == m_current) return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

void AppNavigationBase::setBadge(int index, int count) {
    // The parameter hides the method count(), hence this->.
    if (index < 0 || index >= this->count()) return;
    count = std::max(0, count);
    if (m_destinations[index].badge == count) return;
    m_destinations[index].badge = count;
    update(destinationRect(index));
}

QFont AppNavigationBase::labelFont(bool selected) {
    AppTextStyleSpec style = appTheme().text(AppTextStyle::labelMedium);
    style.weight = selected ? 700 : 500;
    return style.font();
}

int AppNavigationBase::labelLineStep() {
    return appTheme().text(AppTextStyle::labelMedium).lineHeight;
}

int AppNavigationBase::labelWidthIn(int itemWidth) const {
    return itemWidth - 2 * labelPadding();
}

// The base heights already include one line, so only further lines add to them: with a line step
// of 16, a two-line rail item is 72 + 16 = 88 high.
int AppNavigationBase::itemHeightFor(int lines) const {
    return (horizontal() ? kBarHeight : kRailItemHeight) + (std::max(lines, 1) - 1) * labelLineStep();
}

QStringList AppNavigationBase::labelLines(int index) const {
    if (index < 0 || index >= count()) return {};
    return navLabelLines(m_destinations[index].label, QFontMetrics(labelFont(true)),
                         labelWidthIn(destinationRect(index).width()));
}

QRect AppNavigationBase::labelArea(int index) const {
    const QRect item = destinationRect(index);
    if (item.isEmpty()) return {};
    const int top = item.top() + indicatorTop() + indicatorSize().height() + kIndicatorLabelGap;
    // bottom() is the last row inside the item, hence the + 1. In a one-line rail item at top 0,
    // the area starts at 6 + 32 + 4 = 42 and is 72 - 42 = 30 high.
    return {item.left() + labelPadding(), top, labelWidthIn(item.width()), item.bottom() + 1 - top};
}

void AppNavigationBase::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), horizontal() ? c.surfaceContainer : c.surface);
    for (int i = 0; i < count(); ++i) {
        const AppNavDestination& d = m_destinations[i];
        const QRect item = destinationRect(i);
        const bool selected = i == m_current;
        const QSize pill = indicatorSize();
        const int top = item.top() + indicatorTop();
        const QRect indicator(item.center().x() - pill.width() / 2, top, pill.width(), pill.height());
        const qreal radius = indicatorRadius();
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.secondaryContainer);
            p.drawRoundedRect(indicator, radius, radius);
        }
        // center() rounds down for even sizes, and the + 1 makes up for it: in a 56 pixel
        // indicator at 0 the centre is 27, so the icon starts at 27 - 12 + 1 = 16 and leaves 16 on
        // each side.
        const QRect icon(indicator.center().x() - kIcon / 2 + 1, indicator.center().y() - kIcon / 2 + 1,
                         kIcon, kIcon);
        paintTintedIcon(p, icon, d.icon, selected ? c.onSecondaryContainer : c.onSurfaceVariant);

        paintNavBadge(p, icon, d.badge, layoutDirection());

        p.setFont(labelFont(selected));
        p.setPen(selected ? c.onSurface : c.onSurfaceVariant);
        const int step = labelLineStep();
        const QFontMetrics metrics(p.font());
        QRect line = labelArea(i);
        line.setHeight(step);
        for (const QString& text : labelLines(i)) {
            // Centred by its ink, which may stand off its advance, so that
            // the padding stays free on both sides. Glyphs of a fallback font
            // may reach past the line box's height; they must not be cut.
            const QRect ink = metrics.boundingRect(text);
            const int advance = metrics.horizontalAdvance(text);
            // With an advance of 40 and ink 46 wide starting at -2, the shift is -3 + 2 = -1, so
            // the ink runs from -3 to 43, evenly past both ends of the advance.
            const int shift = (advance - ink.width()) / 2 - ink.left();
            p.drawText(line.translated(shift, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
            line.translate(0, step);
        }
        if (m_focusRing && selected) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(indicator.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
        }
    }
    if (horizontal()) {
        p.setPen(QPen(theme.divider, 1));
        // At y 0.5 the one pixel pen covers exactly the top row; at 0 antialiasing would smear it
        // over the edge.
        p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
}

void AppNavigationBase::mouseReleaseEvent(QMouseEvent* event) {
    // The ring shows where the keyboard is; a click is the pointer's.
    if (std::exchange(m_focusRing, false)) update();
    for (int i = 0; i < count(); ++i) {
        if (destinationRect(i).contains(event->position().toPoint())) setCurrentIndex(i);
    }
}

// Left and right swap in a right-to-left layout, since the bar's items are mirrored there. Keys
// that do not move along the widget's own axis go to QWidget, so a parent can still handle them.
void AppNavigationBase::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    if (horizontal()) {
        if (event->key() == Qt::Key_Right) step = rtl ? -1 : 1;
        if (event->key() == Qt::Key_Left) step = rtl ? 1 : -1;
    } else {
        if (event->key() == Qt::Key_Down) step = 1;
        if (event->key() == Qt::Key_Up) step = -1;
    }
    if (step != 0) {
        // Walking by keys shows where the keyboard is, however the focus came.
        m_focusRing = true;
        update();
        // Past either end this changes nothing, yet the ring appears and the key counts as
        // handled.
        setCurrentIndex(m_current + step);
    } else
        QWidget::keyPressEvent(event);
}

AppNavigationRail::AppNavigationRail(QList<AppNavDestination> destinations, QWidget* parent)
    : AppNavigationBase(std::move(destinations), parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    updateMetrics();
}

// The width has to be settled first, because it decides how labels wrap, and the wrapping decides
// each item's height. Labels do not change after construction, so only a font or style change
// calls for another run.
void AppNavigationRail::updateMetrics() {
    const QFontMetrics metrics(labelFont(true));
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, lineWidth(metrics, destination(i).label));
    // A widest label of 70 gives 70 + 16 = 86; one of 100 would need 116, is held to 104, and
    // wraps or elides in the 88 that remain.
    const int railWidth = std::clamp(widest + 2 * kLabelPadding, kMinWidth, kMaxWidth);
    setFixedWidth(railWidth);
    m_itemTops.clear();
    int top = AppSpacing::md;
    for (int i = 0; i < count(); ++i) {
        m_itemTops.append(top);
        top +=
            itemHeightFor(int(navLabelLines(destination(i).label, metrics, labelWidthIn(railWidth)).size()));
    }
    // This closing entry lets destinationRect() read index + 1 for the last item, and keeps last()
    // in sizeHint() valid when there are no destinations.
    m_itemTops.append(top);
    updateGeometry();
    update();
}

QRect AppNavigationRail::destinationRect(int index) const {
    if (index < 0 || index >= count()) return {};
    return {0, m_itemTops[index], width(), m_itemTops[index + 1] - m_itemTops[index]};
}

QSize AppNavigationRail::sizeHint() const {
    return {minimumWidth(), m_itemTops.last() + AppSpacing::md};
}

AppBottomBar::AppBottomBar(QList<AppNavDestination> destinations, QWidget* parent)
    : AppNavigationBase(std::move(destinations), parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int AppBottomBar::heightForWidth(int width) const {
    // Guards the division by count() below.
    if (count() == 0) return kBarHeight;
    const QFontMetrics metrics(labelFont(true));
    // The narrowest item decides: integer division gives some items one pixel less.
    const int labelWidth = labelWidthIn(width / count());
    int lines = 1;
    for (int i = 0; i < count(); ++i)
        lines = std::max(lines, int(navLabelLines(destination(i).label, metrics, labelWidth).size()));
    return itemHeightFor(lines);
}

// Each item's right edge uses the same formula as the next one's left, so no gap or overlap
// appears: 400 pixels over 3 items split at 133 and 266, giving widths of 133, 133 and 134.
// visualRect() then mirrors the result for right-to-left.
QRect AppBottomBar::destinationRect(int index) const {
    if (count() == 0) return {};
    const int left = width() * index / count();
    const int right = width() * (index + 1) / count();
    return QStyle::visualRect(layoutDirection(), rect(), QRect(left, 0, right - left, height()));
}

QSize AppBottomBar::sizeHint() const {
    const int width = count() * 96;
    return {width, heightForWidth(width)};
}

void AppNavigationBase::focusInEvent(QFocusEvent* event) {
    // Set before the base handler, which schedules the repaint that shows or drops the ring.
    m_focusRing = isKeyboardFocusReason(event->reason());
    QWidget::focusInEvent(event);
}

void AppNavigationBase::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QWidget::focusOutEvent(event);
}

void AppNavigationBase::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Reaches the rail's override; the bar keeps the empty one, as it stores no measurements.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateMetrics();
}

} // namespace quorvane

#include "moc_app_navigation.cpp"
