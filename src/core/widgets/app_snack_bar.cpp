#include "core/widgets/app_snack_bar.h"

#include "core/widgets/app_animation.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_navigation.h"
#include "core/widgets/widget_style.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QPainter>

namespace quorvane {

namespace {

constexpr int kMaxWidth = 640;
constexpr int kEdge = 16;
constexpr int kShadow = 3; // room under the card for its shadow
constexpr int kRise = 12;  // how far below its place the toast starts

struct ToastSlot {
    QPointer<AppToast> entry;
    TimerHandle timer;
    TimerHandle follow;
    Scheduler* scheduler = nullptr;
};

ToastSlot& slot() {
    // Never destroyed: a pending timer must not be torn down after the
    // application object at exit.
    static ToastSlot* s = new ToastSlot;
    return *s;
}

Scheduler& scheduler() {
    return slot().scheduler ? *slot().scheduler : widgetScheduler();
}

AppIconKind iconOf(AppSnackKind kind) {
    switch (kind) {
    case AppSnackKind::success:
        return AppIconKind::checkCircle;
    case AppSnackKind::error:
        return AppIconKind::errorCircle;
    case AppSnackKind::warning:
        return AppIconKind::warningTriangle;
    case AppSnackKind::info:
        return AppIconKind::info;
    }
    return AppIconKind::info;
}

QColor backgroundOf(AppSnackKind kind, const AppThemeData& theme) {
    switch (kind) {
    case AppSnackKind::success:
        return AppStatusColors::success;
    case AppSnackKind::error:
        return theme.colors.error;
    case AppSnackKind::warning:
        return AppStatusColors::warning;
    case AppSnackKind::info:
        return theme.colors.primary;
    }
    return theme.colors.primary;
}

QColor foregroundOf(AppSnackKind kind, const AppThemeData& theme) {
    switch (kind) {
    case AppSnackKind::success:
        return AppStatusColors::onSuccess;
    case AppSnackKind::error:
        return theme.colors.onError;
    case AppSnackKind::warning:
        return AppStatusColors::onWarning;
    case AppSnackKind::info:
        return theme.colors.onPrimary;
    }
    return theme.colors.onPrimary;
}

void removeCurrent() {
    ToastSlot& s = slot();
    s.timer.cancel();
    s.follow.cancel();
    if (s.entry) {
        s.entry->hide();
        s.entry->deleteLater();
    }
    s.entry.clear();
}

// Puts a toast into another window: a dialog over its own, or its own again.
void rehome(AppToast* toast, QWidget* window) {
    if (QWidget* before = toast->parentWidget(); before != window) {
        if (before) before->removeEventFilter(toast);
        toast->setParent(window);
        window->installEventFilter(toast);
        for (AppBottomBar* bar : window->findChildren<AppBottomBar*>())
            bar->installEventFilter(toast);
        toast->reposition();
    }
    // Raised first: its entrance's cover, made as it shows, goes above it.
    toast->raise();
    toast->show();
}

// The dialog open over the toast's window that would hide the toast, if any.
QWidget* dialogHiding(const AppToast* toast) {
    const QWidget* window = toast->parentWidget();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == window || !modal->isVisible()) return nullptr;
    const QRect place(toast->mapToGlobal(QPoint(0, 0)), toast->size());
    if (!modal->frameGeometry().intersects(place)) return nullptr;
    for (const QWidget* under = modal->parentWidget(); under; under = under->parentWidget())
        if (under->window() == window) return modal;
    return nullptr;
}

// Takes a toast shown over a dialog back to the window it was raised for
// once the dialog closes, for the rest of its time. Owned by the toast.
class ReturnOnClose : public QObject {
public:
    ReturnOnClose(AppToast* toast, QWidget* dialog, QWidget* home)
        : QObject(toast)
        , m_toast(toast)
        , m_dialog(dialog)
        , m_home(home) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt hides the dialog's children after this event, the toast among
        // them: it moves once that is over.
        if (watched == m_dialog && event->type() == QEvent::Hide)
            QMetaObject::invokeMethod(
                this, [this] { goHome(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void goHome() {
        if (!m_home || !m_dialog || m_dialog->isVisible() || m_toast->parentWidget() != m_dialog) return;
        m_dialog->removeEventFilter(this);
        rehome(m_toast, m_home);
        deleteLater();
    }

    AppToast* m_toast;
    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_home;
};

// What a toast keeps clear of in its window: a bottom navigation bar and a
// navigation rail on show, so it never hides the destinations, and the page's
// own buttons. One walk over the widgets on show: a hidden subtree (the
// shell's other pages) is skipped whole.
struct Obstacles {
    int bottom = 0;
    int left = 0;
    int right = 0;
    QList<QRect> buttons; // where each shows, cut by every parent it sits in
};

void collectObstacles(const QWidget* parent, QPoint origin, const QRect& clip, const QWidget* window,
                      const QWidget* toast, Obstacles& found) {
    for (const QObject* object : parent->children()) {
        if (!object->isWidgetType()) continue;
        const auto* widget = static_cast<const QWidget*>(object);
        if (widget->isHidden() || widget == toast) continue;
        const QRect area(origin + widget->geometry().topLeft(), widget->size());
        if (qobject_cast<const AppBottomBar*>(widget)) {
            if (area.intersects(window->rect())) found.bottom = std::min(found.bottom, area.top());
        } else if (qobject_cast<const AppNavigationRail*>(widget)) {
            if (area.center().x() < window->width() / 2)
                found.left = std::max(found.left, area.right() + 1);
            else
                found.right = std::min(found.right, area.left());
        } else if (qobject_cast<const AppButton*>(widget) || qobject_cast<const AppIconButton*>(widget)) {
            // A scrolled list's rows end at its viewport.
            const QRect shown = area & clip;
            if (!shown.isEmpty()) found.buttons << shown;
        }
        collectObstacles(widget, area.topLeft(), clip & area, window, toast, found);
    }
}

Obstacles obstaclesIn(const QWidget* window, const QWidget* toast) {
    Obstacles found;
    found.bottom = window->height();
    found.right = window->width();
    constexpr int kFar = 1 << 24;
    collectObstacles(window, QPoint(0, 0), QRect(-kFar, -kFar, 2 * kFar, 2 * kFar), window, toast, found);
    return found;
}

// Where a toast of that size ends so that it covers none of those
// buttons (Create, Share PDF, Done, a kitchen card's next step): the lowest
// place, climbing over each row of buttons in its way. Where every place is
// taken up to the window's top it stays at the bottom.
int clearOfActions(const QList<QRect>& buttons, QRect band) {
    QRect place = band;
    while (place.top() >= kEdge) {
        int bottom = place.bottom() + 1;
        for (const QRect& area : buttons)
            if (area.intersects(place)) bottom = std::min(bottom, area.top() - kEdge + kShadow);
        if (bottom == place.bottom() + 1) return bottom;
        place.moveBottom(bottom - 1);
    }
    return band.bottom() + 1;
}

// Draws the toast from a picture of it taken at its first frame while it
// fades where no entrance cover stands over it (a window not on show yet):
// Qt's opacity effect paints the widget again for every frame, text and
// shadow included. A new size or look takes a new picture. Once opaque it is
// painted as itself, so a hovered or pressed action, or a new text, shows.
class ToastFade : public QGraphicsEffect {
public:
    explicit ToastFade(QWidget* toast)
        : QGraphicsEffect(toast) {
        toast->installEventFilter(this);
    }

    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        if (m_opacity >= 1) {
            m_picture = QPixmap();
            drawSource(painter);
            return;
        }
        if (m_picture.isNull()) m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, NoPad);
        painter->save();
        painter->setOpacity(m_opacity);
        painter->drawPixmap(m_offset, m_picture);
        painter->restore();
    }

    void sourceChanged(ChangeFlags) override { m_picture = QPixmap(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::LanguageChange:
            m_picture = QPixmap();
            break;
        default:
            break;
        }
        return QGraphicsEffect::eventFilter(watched, event);
    }

private:
    qreal m_opacity = 0;
    QPixmap m_picture;
    QPoint m_offset;
};

// Paints the widgets in `parent` that meet `area` (in the parent's
// coordinates) with `painter` placed at the area's top left, bottom to top,
// leaving out `skip`.
void paintChildren(QPainter& painter, QWidget* parent, const QRect& area, const QList<const QWidget*>& skip) {
    for (QObject* object : parent->children()) {
        if (!object->isWidgetType()) continue;
        auto* child = static_cast<QWidget*>(object);
        if (child->isHidden() || child->isWindow() || skip.contains(child)) continue;
        const QRect shown = area & child->geometry();
        if (shown.isEmpty()) continue;
        // Without the background a widget fills only when asked to.
        child->render(&painter, shown.topLeft() - area.topLeft(), QRegion(shown.translated(-child->pos())),
                      QWidget::DrawChildren);
    }
}

} // namespace

// Stands over the way a toast comes in while it does: what was under that
// area when the entrance started, with the toast's picture on top at the
// frame's place and opacity. Being opaque, a frame repaints it alone instead
// of every widget under a see-through toast. Pointer input goes through it.
class ToastEntrance : public QWidget {
public:
    ToastEntrance(QWidget* window, AppToast* toast, const QRect& area)
        : QWidget(window) {
        setObjectName(QStringLiteral("appToastEntrance"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area);
        m_ratio = window->devicePixelRatio();
        m_under = QPixmap(area.size() * m_ratio);
        m_under.setDevicePixelRatio(m_ratio);
        m_under.fill(window->palette().color(QPalette::Window));
        {
            QPainter painter(&m_under);
            window->render(&painter, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
            paintChildren(painter, window, area, {toast, this});
        }
        m_card = toast->picture(m_ratio);
        m_cardSize = toast->size();
    }

    // Whether its pictures still hold for a toast of that size on that way in.
    bool fits(const QRect& area, QSize card) const {
        return geometry() == area && m_cardSize == card && parentWidget()->devicePixelRatio() == m_ratio;
    }

    void setFrame(QPoint at, qreal opacity) {
        if (at == m_at && opacity == m_opacity) return;
        m_at = at;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_under);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(m_at, m_card);
    }

private:
    qreal m_ratio = 1;
    QPixmap m_under;
    QPixmap m_card;
    QSize m_cardSize;
    QPoint m_at;
    qreal m_opacity = 0;
};

AppToast::AppToast(QWidget* window, const QString& message, AppSnackKind kind)
    : QWidget(window)
    , m_kind(kind)
    , m_icon(new AppIconView(
          iconOf(kind), 22, [kind](const AppThemeData& t) { return foregroundOf(kind, t); }, this))
    , m_text(new QLabel(message, this))
    , m_entrance(new AppAnimation(std::chrono::milliseconds(180), this)) {
    setObjectName(QStringLiteral("appToast"));
    setAccessibleName(message);
    m_text->setWordWrap(true);
    // Messages quote what came from outside (a scanned code, a file name) as it is.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("appToastText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14 + kShadow);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1, Qt::AlignTop);
    restyle();
    window->installEventFilter(this);
    for (AppBottomBar* bar : window->findChildren<AppBottomBar*>())
        bar->installEventFilter(this);

    m_entrance->setEasing(QEasingCurve::OutCubic);
    // The fade covers the icon and the text too. It stays once in place, fully
    // opaque: a list redrawn under the toast then redraws it from its picture.
    QPointer<ToastFade> fade = new ToastFade(this);
    setGraphicsEffect(fade);
    connect(m_entrance, &AppAnimation::valueChanged, this, [this, fade](qreal value) {
        m_offset = kRise * (1 - value);
        m_opacity = value;
        if (fade) fade->setOpacity(value);
        // A frame only moves the card: its place is looked for again on the
        // window's resizes and by the periodic follow, not on every frame.
        slide();
        cover();
    });
    reposition();
    m_entrance->start();
}

AppToast::~AppToast() {
    uncover();
}

bool AppToast::entranceFinished() const {
    return !m_entrance->isRunning();
}

QString AppToast::message() const {
    return m_text->text();
}

QColor AppToast::background() const {
    return backgroundOf(m_kind, appTheme());
}

QColor AppToast::foreground() const {
    return foregroundOf(m_kind, appTheme());
}

void AppToast::restyle() {
    styleLabel(m_text, appTheme().text(AppTextStyle::bodyMedium).withLineHeight(1.35), foreground());
}

void AppToast::reposition() {
    QWidget* window = parentWidget();
    if (!window) return;
    const QRect before = m_place;
    const Obstacles around = obstaclesIn(window, this);
    const int available = around.right - around.left - 2 * kEdge;
    const int width = std::max(0, std::min(available, kMaxWidth));
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // Keep clear of an on-screen keyboard when one is up.
    const int keyboard = int(QGuiApplication::inputMethod()->keyboardRectangle().height());
    int bottom = std::min(window->height() - keyboard, around.bottom) - kEdge + kShadow;
    const int left = around.left + (around.right - around.left - width) / 2;
    bottom = clearOfActions(around.buttons, QRect(left, bottom - height, width, height));
    const int top = std::max(kEdge, bottom - height);
    m_place = QRect(left, top, width, bottom - top);
    // The next frame covers the new way in.
    if (m_place != before) uncover();
    slide();
}

void AppToast::slide() {
    setGeometry(m_place.translated(0, int(m_offset)));
}

void AppToast::cover() {
    QWidget* window = parentWidget();
    const QRect area = m_place.adjusted(0, 0, 0, kRise);
    // A hidden window or one with no size has nothing to picture: the toast
    // fades as itself.
    if (!m_entrance->isRunning() || !isVisible() || area.isEmpty() || !window->rect().contains(area)) {
        uncover();
        return;
    }
    if (m_cover && !m_cover->fits(area, size())) uncover();
    if (!m_cover) {
        m_cover = new ToastEntrance(window, this, area);
        m_cover->show();
    }
    // Above the toast, also when it was raised over a sibling since; a sheet
    // that came over both stays on top.
    const QObjectList& siblings = window->children();
    if (siblings.indexOf(this) > siblings.indexOf(m_cover.data())) m_cover->raise();
    m_cover->setFrame(pos() - area.topLeft(), m_opacity);
}

void AppToast::uncover() {
    // Called from the toast's hide, show and change events, which Qt sends
    // while walking a copy of the window's children: a sibling deleted there
    // leaves that walk a dangling pointer. The cover goes out of sight now
    // and is deleted once the walk is over.
    if (QWidget* cover = m_cover.data()) {
        m_cover.clear();
        cover->hide();
        cover->deleteLater();
    }
}

QPixmap AppToast::picture(qreal ratio) {
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintCard(painter);
    paintChildren(painter, this, rect(), {});
    return picture;
}

void AppToast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCard(p);
}

void AppToast::paintCard(QPainter& p) const {
    const AppThemeData& theme = appTheme();
    const int radius = theme.snackBar.radius;
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -kShadow);
    p.setPen(Qt::NoPen);
    // A soft drop shadow standing in for elevation 4.
    for (int i = kShadow; i >= 1; --i) {
        p.setBrush(withOpacity(theme.colors.shadow, 0.10));
        p.drawRoundedRect(card.translated(0, i), radius, radius);
    }
    p.setBrush(background());
    p.drawRoundedRect(card, radius, radius);
}

bool AppToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // What is under the toast is laid out anew after this event: the
        // next frame takes its picture.
        uncover();
        reposition();
    }
    // The window's layout places the bar after the window's own resize.
    if (watched != parentWidget()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            reposition();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppToast::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
        restyle();
        uncover();
        break;
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LanguageChange:
        uncover();
        break;
    default:
        break;
    }
}

void AppToast::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    cover();
}

void AppToast::hideEvent(QHideEvent* event) {
    uncover();
    QWidget::hideEvent(event);
}

void AppSnackBar::show(QWidget* context, const QString& message,
                       std::optional<std::chrono::milliseconds> duration, AppSnackKind kind) {
    if (!context || !context->window()) return;
    removeCurrent();
    QWidget* window = context->window();
    auto* toast = new AppToast(window, message, kind);
    // A dialog open over its place would hide it: it shows on the dialog.
    QWidget* dialog = dialogHiding(toast);
    rehome(toast, dialog ? dialog : window);
    if (dialog) new ReturnOnClose(toast, dialog, window);
    QAccessibleEvent announcement(toast, QAccessible::Alert);
    QAccessible::updateAccessibility(&announcement);

    ToastSlot& s = slot();
    s.entry = toast;
    const QPointer<AppToast> entry = toast;
    s.timer = scheduler().singleShot(duration.value_or(defaultDuration(kind)), toast, [entry] {
        // A toast that was replaced meanwhile is not ours to remove.
        if (slot().entry == entry) removeCurrent();
    });
    // The page under the toast changes while it shows (another page, a
    // scrolled list, a new card, a sheet opened over it): it stays on top,
    // clear of the buttons that come.
    s.follow = scheduler().periodic(std::chrono::milliseconds(250), toast, [entry] {
        if (!entry) return;
        entry->raise();
        entry->reposition();
    });
}

void AppSnackBar::error(QWidget* context, const QString& message) {
    show(context, message, std::nullopt, AppSnackKind::error);
}

void AppSnackBar::warning(QWidget* context, const QString& message) {
    show(context, message, std::nullopt, AppSnackKind::warning);
}

void AppSnackBar::success(QWidget* context, const QString& message) {
    show(context, message, std::nullopt, AppSnackKind::success);
}

void AppSnackBar::info(QWidget* context, const QString& message,
                       std::optional<std::chrono::milliseconds> duration) {
    show(context, message, duration, AppSnackKind::info);
}

std::chrono::milliseconds AppSnackBar::defaultDuration(AppSnackKind kind) {
    return kind == AppSnackKind::error ? std::chrono::seconds(5) : std::chrono::seconds(3);
}

AppToast* AppSnackBar::current() {
    return slot().entry.data();
}

void AppSnackBar::dismiss(const AppToast* toast) {
    if (toast && slot().entry == toast) removeCurrent();
}

bool AppSnackBar::isToast(const QObject* child) {
    if (!child) return false;
    const QString name = child->objectName();
    return name == QLatin1String("appToast") || name == QLatin1String("appToastEntrance");
}

void AppSnackBar::setScheduler(Scheduler* scheduler) {
    removeCurrent();
    slot().scheduler = scheduler;
}

} // namespace quorvane

#include "moc_app_snack_bar.cpp"
