/*
 * Centres one column inside a scroll area by nesting it in a row with a stretch on each side,
 * itself held by an outer vertical layout. That outer layout carries the padding and, when asked,
 * the stretches that centre the row vertically.
 */
#include "core/widgets/app_scrolling_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvane {

AppScrollingPage::AppScrollingPage(QWidget* column, int maxWidth, QWidget* parent)
    : QScrollArea(parent)
    , m_column(column) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus on the scroll area itself shows nowhere; Tab goes to the controls.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    m_outer = new QVBoxLayout(holder);
    m_outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    // The large factor gives the column nearly all the width until it reaches its maximum; after
    // that the side stretches share the rest, so a 600 pixel column in 1000 has 200 on each side.
    row->addWidget(column, 1000);
    row->addStretch(1);
    m_outer->addLayout(row);
    setWidget(holder);
    // After setWidget(), which turns the fill on.
    holder->setAutoFillBackground(false);
}

void AppScrollingPage::setPadding(const QMargins& padding) {
    if (m_outer->contentsMargins() != padding) m_outer->setContentsMargins(padding);
}

void AppScrollingPage::setCentredVertically(bool centred) {
    // The item count is the only record of the state: 1 is the row alone, 3 is the row between two
    // stretches. Adding anything else to m_outer would break this test.
    const bool now = m_outer->count() == 3;
    if (centred == now) return;
    if (centred) {
        m_outer->insertStretch(0, 1);
        m_outer->addStretch(1);
    } else {
        // The last one goes first, since taking item 0 would shift the others down.
        delete m_outer->takeAt(2);
        delete m_outer->takeAt(0);
    }
}

} // namespace quorvane

#include "moc_app_scrolling_page.cpp"
