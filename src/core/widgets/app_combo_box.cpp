#include "core/widgets/app_combo_box.h"

#include "core/widgets/widget_style.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

namespace quorvane {

namespace {
constexpr int kChevron = 20;
constexpr int kMaxVisibleItems = 10;
} // namespace

AppComboBox::AppComboBox(QWidget* parent)
    : QComboBox(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(kMaxVisibleItems);
    // A list below the field of a few entries, not the style's own list over
    // the field that grows to the screen's height.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setFont(appTheme().text(AppTextStyle::bodyLarge).font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(kHeight);
    restyleList();
}

void AppComboBox::setBare(bool bare) {
    m_bare = bare;
    setMinimumHeight(bare ? 0 : kHeight);
    update();
}

QSize AppComboBox::sizeHint() const {
    const AppInputStyle& input = appTheme().input;
    const int padding = m_bare ? 0 : 2 * input.padding;
    return {widestText() + padding + kChevron + AppSpacing::sm, m_bare ? fontMetrics().height() : kHeight};
}

int AppComboBox::widestText() const {
    followModel();
    if (m_widest >= 0 && m_measuredPlaceholder == placeholderText() && m_measuredFont == font())
        return m_widest;
    int widest = fontMetrics().horizontalAdvance(placeholderText());
    // A long list (a catalogue's products) is a chooser whose width the page
    // decides; measuring tens of thousands of names on every layout is not.
    const int measured = std::min(count(), kMeasuredItems);
    for (int i = 0; i < measured; ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    m_widest = widest;
    m_measuredPlaceholder = placeholderText();
    m_measuredFont = font();
    return widest;
}

// The box's own model is its child and outlives this part of it: its
// signals must not reach a box already half torn down.
AppComboBox::~AppComboBox() {
    for (const QMetaObject::Connection& connection : std::as_const(m_modelWatch))
        QObject::disconnect(connection);
}

void AppComboBox::followModel() const {
    QAbstractItemModel* current = model();
    if (current == m_measuredModel) return;
    for (const QMetaObject::Connection& connection : std::as_const(m_modelWatch))
        QObject::disconnect(connection);
    m_modelWatch.clear();
    m_measuredModel = current;
    m_widest = -1;
    if (!current) return;
    auto* self = const_cast<AppComboBox*>(this);
    const auto forget = [self] { self->m_widest = -1; };
    m_modelWatch = {
        connect(current, &QAbstractItemModel::rowsInserted, self, forget),
        connect(current, &QAbstractItemModel::rowsRemoved, self, forget),
        connect(current, &QAbstractItemModel::rowsMoved, self, forget),
        connect(current, &QAbstractItemModel::modelReset, self, forget),
        connect(current, &QAbstractItemModel::layoutChanged, self, forget),
        connect(current, &QAbstractItemModel::dataChanged, self, forget),
        // A model deleted and another made at its address must not pass for it.
        connect(current, &QObject::destroyed, self,
                [self] {
                    self->m_measuredModel = nullptr;
                    self->m_widest = -1;
                }),
    };
}

QSize AppComboBox::minimumSizeHint() const {
    const int padding = m_bare ? 0 : 2 * appTheme().input.padding;
    return {padding + kChevron + 4 * fontMetrics().averageCharWidth(),
            m_bare ? fontMetrics().height() : kHeight};
}

void AppComboBox::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppInputStyle& input = theme.input;
    const AppColorScheme& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect());
    const bool focused = hasFocus() || view()->isVisible();
    if (!m_bare) {
        const AppInputState& state = input.state(focused, false);
        const qreal border = isEnabled() ? state.borderWidth : 1;
        const QRectF outline = box.adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.setPen(QPen(isEnabled() ? state.borderColor : withOpacity(c.onSurface, 0.12), border));
        p.setBrush(input.fill);
        p.drawRoundedRect(outline, input.radius, input.radius);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int inset = m_bare ? 0 : input.padding;
    const QRect chevron = QStyle::visualRect(
        layoutDirection(), rect(),
        QRect(width() - inset - kChevron + (m_bare ? 0 : 4), (height() - kChevron) / 2, kChevron, kChevron));
    const QRect text = QStyle::visualRect(
        layoutDirection(), rect(), QRect(inset, 0, std::max(0, width() - 2 * inset - kChevron), height()));
    const bool empty = currentIndex() < 0;
    QColor ink = empty ? input.hintColor : c.onSurface;
    if (!isEnabled()) ink = withOpacity(c.onSurface, 0.38);
    p.setFont(font());
    p.setPen(ink);
    const QString shown = empty ? placeholderText() : currentText();
    p.drawText(text, int(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft)),
               fontMetrics().elidedText(shown, Qt::ElideRight, text.width()));
    // The chevron points down; a turned forward chevron.
    p.save();
    p.translate(QRectF(chevron).center());
    p.rotate(90);
    p.translate(-QRectF(chevron).center());
    paintAppIcon(p, chevron, AppIconKind::chevron,
                 isEnabled() ? c.onSurfaceVariant : withOpacity(c.onSurface, 0.38));
    p.restore();
}

// The wheel scrolls the page the box sits on: turning it over a box must not
// change a language or a category on the way past.
void AppComboBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void AppComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyleList();
}

void AppComboBox::restyleList() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    view()->setFont(font());
    view()->setStyleSheet(
        QStringLiteral("QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                       " padding: 4px; outline: none;"
                       " selection-background-color: %4; selection-color: %2; }"
                       "QAbstractItemView::item { min-height: 40px; padding: 0 12px; }")
            .arg(cssColor(c.surfaceContainer), cssColor(c.onSurface), cssColor(c.outlineVariant),
                 cssColor(withOpacity(c.primary, 0.12))));
}

void AppComboBox::showPopup() {
    restyleList();
    QComboBox::showPopup();
    // The style may open the list over the field or below the screen's
    // edge; keep it inside the window, shrinking it when it cannot fit.
    QWidget* list = view()->window();
    if (list == window()) return;
    const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    QRect g = list->geometry();
    if (g.height() > area.height()) g.setHeight(area.height());
    if (g.width() > area.width()) g.setWidth(area.width());
    if (g.bottom() > area.bottom()) g.moveBottom(area.bottom());
    if (g.top() < area.top()) g.moveTop(area.top());
    if (g.right() > area.right()) g.moveRight(area.right());
    if (g.left() < area.left()) g.moveLeft(area.left());
    if (g != list->geometry()) list->setGeometry(g);
    update();
}

} // namespace quorvane

namespace quorvane {

void AppComboBox::hidePopup() {
    QComboBox::hidePopup();
    update(); // the box loses its open border
}

} // namespace quorvane

#include "moc_app_combo_box.cpp"
