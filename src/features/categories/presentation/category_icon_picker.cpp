/*
 * Builds a labelled grid of checkable icon cells and reports clicks to a handler without changing
 * the selection itself. A click goes to onChanged with the cell's key, and the owner answers with
 * setSelectedKey(), which stores the key and checks the matching cell. The checked marks therefore
 * follow m_selected, not the button's own toggling.
 */
#include "features/categories/presentation/category_icon_picker.h"

#include "core/widgets/widget_style.h"
#include "features/categories/presentation/category_icon.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvane {

namespace {

class IconCell : public QAbstractButton {
public:
    IconCell(const QString& key, QWidget* parent)
        : QAbstractButton(parent)
        , m_key(key) {
        setObjectName(QStringLiteral("categoryIconCell"));
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(44, 44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Announced as its key in words; these names are not translated.
        setAccessibleName(QString(key).replace(u'_', u' '));
    }
    const QString& key() const { return m_key; }
    QSize sizeHint() const override { return {48, 48}; }

protected:
    // QAbstractButton draws nothing itself, so the box, the focus ring and the icon are all
    // painted here from the current theme.
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        // Inset by one pixel because the selected outline is 2 px wide and centred on the path, so
        // half of it would otherwise be cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(on ? QPen(theme.colors.primary, 2) : QPen(theme.colors.outlineVariant, 1));
        p.setBrush(on ? theme.colors.primary : theme.colors.surfaceContainerHighest);
        p.drawRoundedRect(box, 12, 12);
        // A dashed ring inside the box marks keyboard focus separately from selection, as a cell
        // can have either without the other.
        if (hasFocus()) {
            p.setPen(QPen(theme.colors.onSurface, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
        }
        // At most 24 px, with 8 px kept free on each side of a small cell: 48 px high allows 32
        // and gives 24, while 36 px would give 20.
        const qreal side = std::min<qreal>(24, std::min(width(), height()) - 16);
        paintAppIcon(p, QRectF(QPointF(rect().center()) - QPointF(side / 2, side / 2), QSizeF(side, side)),
                     categoryIcon(m_key), on ? theme.colors.onPrimary : theme.colors.onSurfaceVariant);
    }

private:
    QString m_key;
};

} // namespace

CategoryIconPicker::CategoryIconPicker(const QString& selectedKey,
                                       std::function<void(const QString&)> onChanged, const QString& label,
                                       QWidget* parent)
    : QWidget(parent)
    , m_selected(selectedKey) {
    setObjectName(QStringLiteral("categoryIconPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_label = new QLabel(label, this);
    styleLabel(m_label, appTheme().text(AppTextStyle::labelLarge), appTheme().colors.onSurfaceVariant);
    column->addWidget(m_label);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const QStringList& keys = categoryIconKeys();
    for (int i = 0; i < keys.size(); ++i) {
        auto* cell = new IconCell(keys[i], this);
        cell->setChecked(keys[i] == m_selected);
        // Also for the selected cell: the handler hears every tap.
        connect(cell, &QAbstractButton::clicked, this, [this, cell, onChanged] {
            // The button has already toggled itself when clicked arrives. Putting the mark back to
            // match m_selected stops a second tap from unchecking the selected cell, and leaves
            // the change to setSelectedKey().
            cell->setChecked(cell->key() == m_selected);
            if (onChanged) onChanged(cell->key());
        });
        // Row by row, six to a row: index 7 lands in row 1, column 1.
        grid->addWidget(cell, i / 6, i % 6);
    }
    column->addLayout(grid);
}

// A key that matches no cell leaves the whole grid unchecked. setChecked() does not emit clicked,
// so the handler is not called again from here.
void CategoryIconPicker::setSelectedKey(const QString& key) {
    m_selected = key;
    // The cells are found by object name as no list of them is kept. The cast below relies on that
    // name being given to IconCell objects alone.
    for (auto* cell : findChildren<QAbstractButton*>(QStringLiteral("categoryIconCell")))
        cell->setChecked(static_cast<IconCell*>(cell)->key() == key);
}

void CategoryIconPicker::setLabel(const QString& label) {
    m_label->setText(label);
}

} // namespace quorvane

#include "moc_category_icon_picker.cpp"
