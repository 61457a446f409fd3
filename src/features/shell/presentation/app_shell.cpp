/*
 * Lays out the main navigation: a side rail in wide windows, a bottom bar with a More sheet in
 * narrow ones, both beside a single stack of screens. A choice in the rail, the bar or the sheet
 * ends in select(), which shows the screen and then sets both navigation widgets to match with
 * their signals blocked. Screens are made by the factory when first selected and cached by
 * destination index. setDestinations() either updates the badges alone or rebuilds the navigation,
 * and relayout() picks the form from the window's width.
 */
#include "features/shell/presentation/app_shell.h"

#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_navigation.h"
#include "core/widgets/widget_style.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvane {

namespace {
constexpr int kMoreTileHeight = 56;
constexpr int kMoreListMaxWidth = 520;

// Builds the entries in the order of the given indices. With indices 0, 1 and 4 the result has
// positions 0 to 2, so a position in a navigation widget is not always a destination index.
QList<AppNavDestination> navEntries(const QList<AppDestination>& destinations, const QList<int>& indices) {
    QList<AppNavDestination> entries;
    for (const int i : indices) {
        const AppDestination& d = destinations[i];
        entries.append(AppNavDestination{appIcon(d.icon.icon, Qt::black), d.label, d.badgeCount});
    }
    return entries;
}

// Copies the other side's badge count into each entry and then compares the whole struct, so a
// field added to AppDestination takes part without a change here. Two equal lists also count as
// true.
bool onlyBadgesDiffer(const QList<AppDestination>& a, const QList<AppDestination>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        AppDestination counted = a[i];
        counted.badgeCount = b[i].badgeCount;
        if (!(counted == b[i])) return false;
    }
    return true;
}

QList<int> allIndices(int count) {
    QList<int> indices;
    for (int i = 0; i < count; ++i)
        indices.append(i);
    return indices;
}

// One entry of the More sheet.
class MoreDestinationTile : public QAbstractButton {
public:
    // The tile keeps its own copy of the destination, so it does not depend on the shell's list,
    // which setDestinations() can replace while the sheet is open.
    MoreDestinationTile(const AppDestination& destination, bool selected, QWidget* parent)
        : QAbstractButton(parent)
        , m_destination(destination)
        , m_selected(selected) {
        setText(destination.label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kMoreTileHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
    }
    bool isSelectedDestination() const { return m_selected; }
    int badgeCount() const { return m_destination.badgeCount; }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        const AppColorScheme& c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The painted area is 2 pixels smaller at the top and bottom, so a 56 pixel tile shows a
        // 52 pixel highlight.
        const QRect area = rect().adjusted(4, 2, -4, -2);
        if (m_selected || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_selected ? withOpacity(c.primary, 0.12) : withOpacity(c.onSurface, 0.05));
            p.drawRoundedRect(area, 12, 12);
        }
        if (m_focusRing) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 12, 12);
        }
        const QColor tint = m_selected ? c.primary : c.onSurfaceVariant;
        // Positions are worked out from left to right, and visualRect() mirrors them for
        // right-to-left layouts.
        const QRect icon = QStyle::visualRect(layoutDirection(), rect(),
                                              QRect(area.left() + 16, area.center().y() - 12, 24, 24));
        const ShellGlyph& glyph = m_selected ? m_destination.selectedIcon : m_destination.icon;
        paintAppIcon(p, icon, glyph.icon, tint, layoutDirection(), glyph.filled);
        paintNavBadge(p, icon, m_destination.badgeCount, layoutDirection());

        const QRect trailing = QStyle::visualRect(
            layoutDirection(), rect(), QRect(area.right() - 16 - 20, area.center().y() - 10, 20, 20));
        if (m_selected)
            paintAppIcon(p, trailing, AppIconKind::check, c.primary);
        else
            paintAppIcon(p, trailing, AppIconKind::chevron, c.onSurfaceVariant, layoutDirection());

        AppTextStyleSpec style = theme.text(AppTextStyle::bodyLarge);
        // Set before the text is measured, so the ellipsis is placed for the bold width that is
        // drawn.
        if (m_selected) style.weight = 700;
        p.setFont(style.font());
        p.setPen(m_selected ? c.primary : c.onSurface);
        // The 56 on the left is a 16 inset, the 24 icon and a 16 gap. The 52 on the right is the
        // 20 trailing icon with 16 on either side. A tile 360 wide has an area of 352, which
        // leaves 244 for the label.
        const QRect label =
            QStyle::visualRect(layoutDirection(), rect(),
                               QRect(area.left() + 56, area.top(), area.width() - 56 - 52, area.height()));
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeading,
                   QFontMetrics(style.font()).elidedText(text(), Qt::ElideRight, label.width()));
    }
    // The background depends on underMouse(), so entering and leaving both need a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void keyPressEvent(QKeyEvent* event) override {
        // Adds Return and Enter as ways to press the tile, while Space is left to the base class.
        // Auto-repeat is excluded, so holding the key down clicks once.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        // The ring is drawn only when focus came by keyboard, not after a click.
        m_focusRing = isKeyboardFocusReason(event->reason());
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        m_focusRing = false;
        update();
    }

private:
    AppDestination m_destination;
    bool m_selected;
    bool m_focusRing = false;
};

} // namespace

// The limit itself already counts as wide. Callers pass the width of the window, not that of the
// shell.
bool useShellRail(int windowWidth) {
    return windowWidth >= kShellRailMinWidth;
}

// The edition's mark above the rail entries.
class RailBrand : public QWidget {
public:
    RailBrand(QString label, AppIconKind icon, QWidget* parent)
        : QWidget(parent)
        , m_label(std::move(label))
        , m_icon(icon) {
        setObjectName(QStringLiteral("railBrand"));
        setFixedHeight(104);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        const AppColorScheme& c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect tile(width() / 2 - 24, 12, 48, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(c.primary, 0.12));
        p.drawRoundedRect(tile, 14, 14);
        // The centre of a 48 pixel QRect is 23 from its edge, because of integer rounding. 23 - 13
        // + 1 gives 11, which leaves the 26 pixel icon 11 pixels on each side.
        paintAppIcon(p, QRect(tile.center().x() - 13 + 1, tile.center().y() - 13 + 1, 26, 26), m_icon,
                     c.primary, layoutDirection(), true);

        AppTextStyleSpec word = theme.text(AppTextStyle::labelSmall);
        word.letterSpacing = 1.2;
        p.setFont(word.font());
        p.setPen(c.onSurfaceVariant);
        // The tile's last pixel row is 59, so this line starts at 65. That leaves 39 of the fixed
        // 104 pixels for both lines of text.
        p.drawText(QRect(0, tile.bottom() + 6, width(), word.lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("Quorvane"));
        AppTextStyleSpec edition = theme.text(AppTextStyle::labelMedium);
        edition.weight = 700;
        p.setFont(edition.font());
        p.setPen(c.onSurface);
        p.drawText(QRect(0, tile.bottom() + 6 + word.lineHeight, width(), edition.lineHeight),
                   Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(edition.font()).elidedText(m_label, Qt::ElideRight, width() - 8));
    }

private:
    QString m_label;
    AppIconKind m_icon;
};

AppShell::AppShell(QList<AppDestination> destinations, ScreenFactory factory, QString moreLabel,
                   QString brandLabel, AppIconKind brandIcon, QWidget* parent)
    : AppScreen(parent)
    , m_destinations(std::move(destinations))
    , m_factory(std::move(factory))
    , m_moreLabel(std::move(moreLabel)) {
    setObjectName(QStringLiteral("appShell"));
    // Sorts the destination indices into those on the bar and those in the More sheet. It has to
    // be renewed whenever m_destinations is replaced by different entries.
    m_split = splitDestinations(m_destinations);

    // A window too short for every entry scrolls the column (wheel, or
    // following the selection) rather than cutting the last entries off.
    m_railScroll = new QScrollArea(this);
    m_railScroll->setObjectName(QStringLiteral("appShellRailScroll"));
    m_railScroll->setFrameShape(QFrame::NoFrame);
    m_railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railScroll->setWidgetResizable(true);
    // The rail takes the focus itself; the area would be a stop with nothing to show.
    m_railScroll->setFocusPolicy(Qt::NoFocus);
    m_railColumn = new QWidget;
    m_railColumn->setObjectName(QStringLiteral("appShellRailColumn"));
    m_railColumn->setAutoFillBackground(true);
    m_railScroll->setWidget(m_railColumn);
    auto* column = new QVBoxLayout(m_railColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_brand = new RailBrand(std::move(brandLabel), brandIcon, m_railColumn);
    // The brand must stay the first item of this column, because rebuildNavigation() clears
    // everything after position 0.
    column->addWidget(m_brand);

    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("appShellDivider"));
    m_divider->setAutoFillBackground(true);

    m_screens = new QStackedWidget(this);
    m_screens->setObjectName(QStringLiteral("appShellScreens"));
    m_screens->setAutoFillBackground(true);

    // The rail and the bar have to exist before a screen is shown or the shell is laid out.
    rebuildNavigation();
    showSelectedScreen();
    screenReady();
}

void AppShell::setDestinations(QList<AppDestination> destinations, QString moreLabel) {
    // Compares the screens position by position, because the cache is indexed the same way. The
    // same screens in another order count as different.
    const bool sameScreens = [&] {
        if (destinations.size() != m_destinations.size()) return false;
        for (int i = 0; i < destinations.size(); ++i) {
            if (destinations[i].screen != m_destinations[i].screen) return false;
        }
        return true;
    }();
    // A new count (an order sent, an item done) only redraws the badges.
    if (sameScreens && moreLabel == m_moreLabel && onlyBadgesDiffer(destinations, m_destinations)) {
        m_destinations = std::move(destinations);
        // The rail lists every destination, so its position is the index. The bar has to go
        // through the split: with main entries 0, 1 and 3, position 2 shows the count of
        // destination 3.
        for (int i = 0; i < m_destinations.size(); ++i)
            m_rail->setBadge(i, m_destinations[i].badgeCount);
        for (int position = 0; position < m_split.main.size(); ++position)
            m_bar->setBadge(position, m_destinations[m_split.main[position]].badgeCount);
        return;
    }
    m_destinations = std::move(destinations);
    m_moreLabel = std::move(moreLabel);
    m_split = splitDestinations(m_destinations);
    // When only labels, icons or grouping change, the cached screens stay and keep their state.
    // Otherwise they are deleted later, from the event loop, and made anew on selection.
    if (!sameScreens) {
        for (auto& screen : m_screenCache) {
            if (screen) screen->deleteLater();
        }
        m_screenCache.clear();
    }
    // An index past the end of the new list falls back to 0. The signal goes out last, so
    // listeners find the navigation and the screen already in step.
    const bool reset = m_selected >= m_destinations.size();
    if (reset) m_selected = 0;
    rebuildNavigation();
    showSelectedScreen();
    if (reset) emit selectedIndexChanged(m_selected);
}

QWidget* AppShell::currentScreen() const {
    return m_screens->currentWidget();
}

void AppShell::select(int index) {
    if (index < 0 || index >= m_destinations.size()) return;
    if (index != m_selected) {
        m_selected = index;
        showSelectedScreen();
        emit selectedIndexChanged(index);
    }
    // Runs even if the index is unchanged, because the widget that reported the choice may have
    // moved its own highlight.
    syncNavigationSelection();
}

// Deletes the rail and the bar at once, not through the event loop, so it must not be run from
// within one of their own signals.
void AppShell::rebuildNavigation() {
    delete m_rail;
    delete m_bar;
    m_rail = new AppNavigationRail(navEntries(m_destinations, allIndices(int(m_destinations.size()))),
                                   m_railColumn);
    m_rail->setObjectName(QStringLiteral("appShellRail"));
    auto* column = static_cast<QVBoxLayout*>(m_railColumn->layout());
    // Leaves the brand at position 0 and removes the old stretches. The deleted rail has already
    // taken its own item out of the layout.
    while (column->count() > 1)
        delete column->takeAt(1);
    // The entries sit in the middle of the space left under the brand.
    column->addStretch(1);
    column->addWidget(m_rail, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_rail, &AppNavigationBase::currentIndexChanged, this, [this](int index) { select(index); });

    QList<AppNavDestination> barEntries = navEntries(m_destinations, m_split.main);
    // More always comes last, at position m_split.main.size(), which onBarPosition() and
    // eventFilter() rely on. It carries no badge.
    if (!m_split.more.isEmpty())
        barEntries.append(AppNavDestination{appIcon(AppIconKind::moreHoriz, Qt::black), m_moreLabel, 0});
    m_bar = new AppBottomBar(std::move(barEntries), this);
    m_bar->setObjectName(QStringLiteral("appShellBottomBar"));
    // The filter goes with the bar, so each new bar needs it installed again.
    m_bar->installEventFilter(this);
    connect(m_bar, &AppNavigationBase::currentIndexChanged, this, &AppShell::onBarPosition);

    syncNavigationSelection();
    relayout();
}

void AppShell::syncNavigationSelection() {
    // Without the blockers, setting the index would send currentIndexChanged back into select().
    QSignalBlocker blockRail(m_rail);
    QSignalBlocker blockBar(m_bar);
    m_rail->setCurrentIndex(m_selected);
    m_bar->setCurrentIndex(barPositionFor(m_split, m_selected));
    const QRect item = m_rail->destinationRect(m_selected);
    if (!item.isEmpty()) {
        const QPoint centre = m_rail->mapTo(m_railColumn, item.center());
        // The margin of half the entry's height plus some spacing brings the whole entry into
        // view, not just its centre.
        m_railScroll->ensureVisible(centre.x(), centre.y(), 0, item.height() / 2 + AppSpacing::md);
    }
}

// Turns a bar position into a destination index. The position just after the main entries is More,
// which opens the sheet and selects nothing.
void AppShell::onBarPosition(int position) {
    if (!m_split.more.isEmpty() && position == m_split.main.size()) {
        // The bar keeps showing the selected destination until the sheet picks one.
        syncNavigationSelection();
        showMoreDestinations();
        return;
    }
    if (position >= 0 && position < m_split.main.size()) select(m_split.main[position]);
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    // A click on More while a More entry is selected changes no index, so the
    // bar would not report it: open the sheet from here.
    if (watched == m_bar && event->type() == QEvent::MouseButtonRelease && !m_split.more.isEmpty()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int morePosition = int(m_split.main.size());
        // This catches each release over More, whatever is selected. Returning true keeps the
        // event from the bar, so onBarPosition() does not open the sheet a second time.
        if (m_bar->destinationRect(morePosition).contains(mouse->position().toPoint())) {
            showMoreDestinations();
            return true;
        }
    }
    return AppScreen::eventFilter(watched, event);
}

void AppShell::showMoreDestinations() {
    // Only one sheet may be open at a time.
    if (m_split.more.isEmpty() || moreSheet()) return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("moreDestinations"));
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(AppSpacing::md, 0, AppSpacing::md, AppSpacing::lg);
    auto* list = new QWidget(content);
    list->setMaximumWidth(kMoreListMaxWidth);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    QPointer<AppShell> self(this);
    for (const int index : m_split.more) {
        auto* tile = new MoreDestinationTile(m_destinations[index], index == m_selected, list);
        tile->setObjectName(QStringLiteral("moreDestination_%1").arg(index));
        // The sheet is dismissed before the selection changes. The pointer is checked again
        // afterwards because the shell could be gone by then, and a hidden shell ignores the
        // choice.
        connect(tile, &QAbstractButton::clicked, this, [self, index] {
            if (!self) return;
            if (auto* sheet = self->moreSheet()) sheet->dismiss();
            if (self && self->isVisible()) self->select(index);
        });
        rows->addWidget(tile);
    }
    rows->addStretch(1);
    outer->addWidget(list);
    // Each tile takes its height plus the 2 pixel row spacing. Three entries need 24 + 3 * 58 + 8
    // = 206 pixels, plus the bottom margin.
    const int height = 24 + int(m_split.more.size()) * (kMoreTileHeight + 2) + AppSpacing::lg + 8;
    m_moreSheet = AppBottomSheet::open(this, content, height);
}

void AppShell::showSelectedScreen() {
    if (m_destinations.isEmpty()) return;
    // The cache is filled up with null entries, so any valid index can be looked up before its
    // screen exists.
    while (m_screenCache.size() < m_destinations.size())
        m_screenCache.append(nullptr);
    QPointer<QWidget>& screen = m_screenCache[m_selected];
    // The QPointer turns null if a screen was deleted elsewhere, and the screen is then made
    // again. Without a factory an empty widget stands in its place.
    if (!screen) {
        screen = m_factory ? m_factory(m_destinations[m_selected]) : new QWidget;
        m_screens->addWidget(screen);
    }
    m_screens->setCurrentWidget(screen);
}

void AppShell::relayout() {
    if (!m_rail) return;
    m_wide = useShellRail(window()->width());
    m_railScroll->setVisible(m_wide);
    m_divider->setVisible(m_wide);
    m_bar->setVisible(!m_wide);
    const QRect area = rect();
    if (m_wide) {
        // The brand shares the rail's column, which is as wide as its labels need.
        const int railWidth = m_rail->minimumWidth();
        // In a shell 1000 wide with a rail of 80, the divider sits at 80 and the screens run from
        // 81 with a width of 919. These rectangles assume left to right and are mirrored below
        // where needed.
        const QRect column(0, 0, railWidth, area.height());
        const QRect divider(railWidth, 0, 1, area.height());
        const QRect screens(railWidth + 1, 0, area.width() - railWidth - 1, area.height());
        m_railScroll->setGeometry(QStyle::visualRect(layoutDirection(), area, column));
        m_divider->setGeometry(QStyle::visualRect(layoutDirection(), area, divider));
        m_screens->setGeometry(QStyle::visualRect(layoutDirection(), area, screens));
    } else {
        // The bar's height depends on the width it gets, so it is asked for before the screens
        // receive the rest.
        const int barHeight = m_bar->heightForWidth(area.width());
        m_screens->setGeometry(0, 0, area.width(), area.height() - barHeight);
        m_bar->setGeometry(0, area.height() - barHeight, area.width(), barHeight);
    }
}

void AppShell::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    relayout();
}

void AppShell::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    // The form depends on the window, which may have another width now than at the shell's last
    // resize.
    relayout();
}

void AppShell::restyle() {
    const AppColorScheme& c = appTheme().colors;
    // These widgets fill their own background, which Qt paints in the palette's Window colour.
    // Changing a copy of the palette leaves its other roles alone.
    for (QWidget* w : std::initializer_list<QWidget*>{m_railColumn, m_screens}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, c.surface);
        w->setPalette(palette);
    }
    QPalette divider = m_divider->palette();
    divider.setColor(QPalette::Window, appTheme().divider);
    m_divider->setPalette(divider);
    relayout();
}

} // namespace quorvane

#include "moc_app_shell.cpp"
