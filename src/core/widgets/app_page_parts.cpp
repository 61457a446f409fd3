/*
 * Offers the building blocks that list pages are made from: emptying a layout, creating themed
 * labels, wrapping content in a scroll area and placing a floating button. The label and scroll
 * helpers return new widgets that have no parent unless one was passed, so the caller has to place
 * them. Placing the button also attaches an event filter to the page, which repeats the placement
 * when the reading direction changes.
 */
#include "core/widgets/app_page_parts.h"

#include "core/widgets/widget_style.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>

namespace quorvane {

void discardPageWidgets(QLayout* root) {
    while (QLayoutItem* item = root->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting it does not delete the widget it
        // held, which is why that is dealt with separately above.
        delete item;
    }
}

// AlignAbsolute stops Qt from mirroring the side a second time in a right-to-left widget. The
// direction is read at the time of the call, so an existing label keeps its side until it is
// aligned again.
Qt::Alignment lineStart() {
    return (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
           Qt::AlignAbsolute | Qt::AlignVCenter;
}

QLabel* plainLabel(const QString& text, AppTextStyle style, const QColor& color, QWidget* parent,
                   int weight) {
    auto* label = new QLabel(text, parent);
    // Otherwise QLabel would guess the format, and typed text that looks like markup would be
    // rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(lineStart());
    // Inside a tile (a button) a label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    AppTextStyleSpec spec = appTheme().text(style);
    if (weight > 0) spec.weight = weight;
    styleLabel(label, spec, color);
    return label;
}

QLabel* centredNotice(const QString& text, const QString& objectName) {
    QLabel* label = plainLabel(text, AppTextStyle::bodyLarge, appTheme().colors.onSurfaceVariant);
    label->setObjectName(objectName);
    // Replaces the line start alignment that plainLabel() has set.
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(24, 24, 24, 24);
    return label;
}

QScrollArea* pageScroll(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus on the scroll area itself shows nowhere; Tab goes to the controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the content's background fill on.
    content->setAutoFillBackground(false);
    return scroll;
}

namespace {

// A new language arrives before its reading direction, so a page that places
// its button on resize and language change alone keeps it on the old side.
class FloatingButtonFollower : public QObject {
public:
    FloatingButtonFollower(QWidget* button, QWidget* page)
        : QObject(button)
        , m_button(button)
        , m_page(page) {
        page->installEventFilter(this);
    }

    int minimumHeight = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_page && event->type() == QEvent::LayoutDirectionChange)
            placeFloatingButton(m_button, m_page, minimumHeight);
        // The event is only observed, so the page still handles it.
        return false;
    }

private:
    QWidget* m_button;
    QPointer<QWidget> m_page;
};

} // namespace

// Sizes the button to its hint, raised to minimumHeight, and puts it a margin away from the bottom
// and from the side where lines end. The follower reacts to direction changes only, so the page
// has to call this again whenever it is resized.
void placeFloatingButton(QWidget* button, QWidget* page, int minimumHeight) {
    if (!button) return;
    auto* follower = button->findChild<FloatingButtonFollower*>(QString(), Qt::FindDirectChildrenOnly);
    if (!follower) follower = new FloatingButtonFollower(button, page);
    follower->minimumHeight = minimumHeight;
    button->adjustSize();
    const QSize size = button->size().expandedTo(QSize(0, minimumHeight));
    const int margin = AppSpacing::xxl;
    const bool rtl = page->layoutDirection() == Qt::RightToLeft;
    button->setGeometry(rtl ? margin : page->width() - size.width() - margin,
                        page->height() - size.height() - margin, size.width(), size.height());
    // Keeps the button above siblings that were added after it.
    button->raise();
}

} // namespace quorvane
