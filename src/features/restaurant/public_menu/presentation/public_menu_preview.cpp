#include "features/restaurant/public_menu/presentation/public_menu_preview.h"

#include "core/utils/money_format.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/product_image.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kCardHeight = 120;
constexpr int kImageWidth = 112;

QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

QFont weighted(QFont font, int pixelSize, int weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The page's own colours, whatever the application's style sheet says labels are.
void paint(QWidget* widget, const QColor& colour) {
    widget->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(colour)));
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    paint(label, colour);
    return label;
}

// Wrapped text cut with an ellipsis after a number of lines.
class LinesLabel : public QLabel {
public:
    LinesLabel(QString text, int lines, QWidget* parent)
        : QLabel(parent)
        , m_full(std::move(text))
        , m_lines(lines) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setText(m_full);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString shown = elided(width());
        if (shown != text()) setText(shown);
    }

private:
    QString elided(int width) const {
        if (width <= 0) return m_full;
        const QFontMetrics metrics(font());
        QTextLayout layout(m_full, font());
        layout.beginLayout();
        QString out;
        for (int line = 0; line < m_lines; ++line) {
            QTextLine text = layout.createLine();
            if (!text.isValid()) break;
            text.setLineWidth(width);
            const QString part = m_full.mid(text.textStart(), text.textLength());
            if (line == m_lines - 1 && text.textStart() + text.textLength() < m_full.size())
                out += metrics.elidedText(m_full.mid(text.textStart()), Qt::ElideRight, width);
            else
                out += part;
        }
        layout.endLayout();
        return out;
    }

    QString m_full;
    int m_lines;
};

// A page in miniature: a title bar and a row of three dishes.
class ThemeMiniature : public QWidget {
public:
    ThemeMiniature(const QString& theme, QWidget* parent)
        : QWidget(parent)
        , m_palette(PreviewPalette::forTheme(theme))
        , m_radius(theme == QLatin1String("bistro") ? 4 : 12) {
        setFixedHeight(68);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_palette.imageBackground);
        p.drawRoundedRect(rect(), m_radius, m_radius);
        const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);
        p.setBrush(m_palette.accent);
        const qreal barX = isRightToLeft() ? inner.right() - 45 : inner.left();
        p.drawRoundedRect(QRectF(barX, inner.top(), 45, 8), 4, 4);
        const qreal block = (inner.width() - 10) / 3;
        p.setBrush(m_palette.background);
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(inner.left() + i * (block + 5), inner.bottom() - 22, block, 22), 5, 5);
    }

private:
    PreviewPalette m_palette;
    int m_radius;
};

// One dish: its picture beside its name, price and description.
class PreviewProductCard : public QWidget {
public:
    PreviewProductCard(const ProductEntity& product, const QString& currency, const QString& theme,
                       const PreviewPalette& palette, QWidget* parent)
        : QWidget(parent)
        , m_palette(palette)
        , m_radius(theme == QLatin1String("bistro") ? 8 : 20) {
        setObjectName(QStringLiteral("publicMenuPreviewCard"));
        setFixedHeight(kCardHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* picture = new ProductImageTile(product.image, appIcon(AppIconKind::restaurant, palette.accent),
                                             palette.accent, this);
        picture->setFixedWidth(kImageWidth);
        row->addWidget(picture);

        auto* text = new QVBoxLayout;
        text->setContentsMargins(14, 14, 14, 14);
        text->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* name = new LinesLabel(product.name, 2, this);
        name->setObjectName(QStringLiteral("publicMenuPreviewName"));
        name->setFont(weighted(font(), 16, 900));
        setColour(name, palette.ink);
        top->addWidget(name, 1, Qt::AlignTop);
        auto* price =
            textLabel(formatMoney(currency, product.price), weighted(font(), 14, 900), palette.accent, this);
        price->setObjectName(QStringLiteral("publicMenuPreviewPrice"));
        top->addWidget(price, 0, Qt::AlignTop);
        text->addLayout(top);
        if (product.description && !product.description->trimmed().isEmpty()) {
            auto* description = new LinesLabel(*product.description, 2, this);
            description->setObjectName(QStringLiteral("publicMenuPreviewDescription"));
            description->setFont(weighted(font(), 12, 400));
            setColour(description, palette.muted);
            text->addWidget(description);
        }
        text->addStretch();
        row->addLayout(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        p.fillPath(shape, m_palette.card);
        p.setClipPath(shape);
        const QRect picture = isRightToLeft() ? QRect(width() - kImageWidth, 0, kImageWidth, height())
                                              : QRect(0, 0, kImageWidth, height());
        p.fillRect(picture, m_palette.imageBackground);
        p.setClipping(false);
        p.setPen(QPen(m_palette.border, 1));
        p.drawPath(shape);
    }

private:
    static void setColour(QWidget* widget, const QColor& colour) { paint(widget, colour); }

    PreviewPalette m_palette;
    int m_radius;
};

} // namespace

PreviewPalette PreviewPalette::forTheme(const QString& theme) {
    if (theme == QLatin1String("bistro"))
        return {argb(0xFFF4F0E6), argb(0xFFFFFDF8), argb(0xFF1E302A), argb(0xFF66716D),
                argb(0xFF1D6651), argb(0xFFDCEBE3), argb(0xFFD9DDD6)};
    if (theme == QLatin1String("midnight"))
        return {argb(0xFF100E0D), argb(0xFF1A1715), argb(0xFFF9EEE5), argb(0xFFB9AAA0),
                argb(0xFFEF9D57), argb(0xFF30241E), argb(0xFF3F342E)};
    return {argb(0xFFFFF8F2), argb(0xFFFFFDF9), argb(0xFF251713), argb(0xFF806A62),
            argb(0xFFB53B24), argb(0xFFF6DED5), argb(0xFFE8D4CC)};
}

QStringList publicMenuThemes() {
    return {QStringLiteral("harvest"), QStringLiteral("bistro"), QStringLiteral("midnight")};
}

QList<PreviewGroup> previewGroups(const QList<CategoryEntity>& categories,
                                  const QList<ProductEntity>& products) {
    QHash<QString, QString> names;
    for (const CategoryEntity& category : categories)
        names.insert(category.id, category.name);
    QList<PreviewGroup> groups;
    QHash<QString, qsizetype> byId;
    std::optional<qsizetype> uncategorised;
    for (const ProductEntity& product : products) {
        qsizetype at = -1;
        if (!product.categoryId) {
            if (!uncategorised) {
                uncategorised = groups.size();
                groups.append({std::nullopt, {}});
            }
            at = *uncategorised;
        } else {
            const auto found = byId.constFind(*product.categoryId);
            if (found != byId.cend()) {
                at = *found;
            } else {
                at = groups.size();
                byId.insert(*product.categoryId, at);
                const auto name = names.constFind(*product.categoryId);
                groups.append({name == names.cend() ? std::nullopt : std::optional<QString>(*name), {}});
            }
        }
        groups[at].products.append(product);
    }
    return groups;
}

PublicMenuThemeCard::PublicMenuThemeCard(QString theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(std::move(theme)) {
    setObjectName(QStringLiteral("publicMenuTheme_") + m_theme);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const PreviewPalette palette = PreviewPalette::forTheme(m_theme);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new ThemeMiniature(m_theme, this), 1);
    m_check = new AppIconView(
        AppIconKind::checkCircle, 24, [](const AppThemeData& t) { return t.colors.primary; }, this);
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check->hide();
    top->addWidget(m_check, 0, Qt::AlignVCenter);
    layout->addLayout(top);
    layout->addSpacing(13);
    m_title = textLabel(QString(), weighted(font(), 16, 900), palette.accent, this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_title);
    layout->addSpacing(3);
    QColor muted = palette.accent;
    muted.setAlphaF(0.76);
    m_description = textLabel(QString(), weighted(font(), 12, 400), muted, this);
    m_description->setWordWrap(true);
    m_description->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_description);
    layout->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PublicMenuThemeCard::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    m_check->setVisible(selected);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void PublicMenuThemeCard::setTexts(const QString& title, const QString& description) {
    m_title->setText(title);
    m_description->setText(description);
    setAccessibleName(title);
}

void PublicMenuThemeCard::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    m_focusRing = isKeyboardFocusReason(event->reason());
    update();
}

void PublicMenuThemeCard::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    m_focusRing = false;
    update();
}

void PublicMenuThemeCard::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = m_selected ? 2.5 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setBrush(PreviewPalette::forTheme(m_theme).background);
    p.setPen(QPen(m_selected ? theme.colors.primary : withOpacity(theme.colors.outline, 0.3), border));
    p.drawRoundedRect(box, 20, 20);
    if (m_focusRing && hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme.colors.primary, 2, Qt::DashLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 16, 16);
    }
}

PublicMenuPreviewSheet::PublicMenuPreviewSheet(const PublicMenuPreview& preview, QWidget* parent)
    : QWidget(parent)
    , m_palette(PreviewPalette::forTheme(preview.theme)) {
    setObjectName(QStringLiteral("publicMenuPreview"));
    const AppLocalizations texts = textsFor(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 12, 0);
    layout->setSpacing(0);

    // The sheet that holds this page draws the grab bar above it.
    auto* header = new QHBoxLayout;
    header->addStretch();
    auto* mode = textLabel(texts.previewMode(), weighted(font(), 14, 900), m_palette.accent, this);
    mode->setObjectName(QStringLiteral("publicMenuPreviewMode"));
    header->addWidget(mode);
    auto* close = new AppIconButton(AppIconKind::close, this);
    close->setObjectName(QStringLiteral("publicMenuPreviewClose"));
    close->setLabel(texts.close());
    const QColor ink = m_palette.ink;
    close->setColor([ink](const AppThemeData&) { return ink; });
    connect(close, &QAbstractButton::clicked, this, &PublicMenuPreviewSheet::closeRequested);
    header->addWidget(close);
    layout->addLayout(header);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("publicMenuPreviewColumn"));
    column->setStyleSheet(
        QStringLiteral("#publicMenuPreviewColumn { background: %1; }").arg(cssColor(m_palette.background)));
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 8, 8, 24);
    content->setSpacing(0);
    QFont upper = weighted(font(), 12, 900);
    upper.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    content->addWidget(textLabel(texts.ourMenu().toUpper(), upper, m_palette.accent, column));
    content->addSpacing(14);
    QFont title = weighted(font(), 42, 900);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -1.8);
    if (preview.theme != QLatin1String("bistro")) {
        title.setFamilies(
            {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
        title.setStyleHint(QFont::Serif);
    }
    auto* name = textLabel(preview.businessName, title, m_palette.ink, column);
    name->setObjectName(QStringLiteral("publicMenuPreviewBusiness"));
    name->setWordWrap(true);
    content->addWidget(name);
    content->addSpacing(30);
    for (const PreviewGroup& group : previewGroups(preview.categories, preview.products)) {
        auto* heading = textLabel(group.title.value_or(texts.moreItems()), weighted(font(), 25, 900),
                                  m_palette.ink, column);
        heading->setObjectName(QStringLiteral("publicMenuPreviewHeading"));
        heading->setWordWrap(true);
        m_headings.append(heading);
        content->addWidget(heading);
        content->addSpacing(12);
        for (qsizetype i = 0; i < group.products.size(); ++i) {
            if (i > 0) content->addSpacing(12);
            content->addWidget(new PreviewProductCard(group.products.at(i), preview.currency, preview.theme,
                                                      m_palette, column));
        }
        content->addSpacing(18);
    }
    content->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget { background: %1; }")
                              .arg(cssColor(m_palette.background)));
    scroll->setWidget(column);
    layout->addWidget(scroll, 1);
}

QStringList PublicMenuPreviewSheet::headings() const {
    QStringList out;
    for (const QLabel* heading : m_headings)
        out << heading->text();
    return out;
}

void PublicMenuPreviewSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box(rect());
    shape.addRoundedRect(box.adjusted(0, 0, 0, 28), 28, 28);
    p.fillPath(shape, m_palette.background);
}

} // namespace quorvane

#include "moc_public_menu_preview.cpp"
