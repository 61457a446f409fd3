/*
 * Draws the preview of the public menu page and the cards that choose its theme.
 * PreviewPalette::forTheme() supplies the page colours to both. previewRows() flattens categories
 * and products into one run of headings and product indexes; PublicMenuPreviewSheet feeds that run
 * to its list, whose factory builds a heading or card widget for an index. The rows refer to
 * products by position in m_preview.products, so that list must keep its order once the rows are
 * set. Row widgets share one PreviewLook.
 */
#include "features/restaurant/public_menu/presentation/public_menu_preview.h"

#include "core/utils/money_format.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/product_image.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <memory>

namespace quorvane {

namespace {

// Every card has this height, and the list is given it as the estimated height of a row.
constexpr int kCardHeight = 120;
constexpr int kImageWidth = 112;

// The top byte is the alpha, which fromRgba() keeps; the values here all start with 0xFF, so they
// are opaque.
QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

// Sizes are in pixels because the card reads pixelSize() back for its line height; a font sized in
// points would report -1.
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
    // Plain text keeps a business name such as "<b>Cafe" as typed instead of reading it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    paint(label, colour);
    return label;
}

// A page in miniature: a title bar and a row of three dishes.
class ThemeMiniature : public QWidget {
public:
    ThemeMiniature(const QString& theme, QWidget* parent)
        : QWidget(parent)
        , m_palette(PreviewPalette::forTheme(theme))
        , m_radius(theme == QLatin1String("bistro") ? 4 : 12) {
        setFixedHeight(68);
        // The miniature lies on top of the theme card's button; letting mouse events through makes
        // a click here press the card.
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
        // Only the title bar needs mirroring, since the three blocks look the same from either
        // side.
        const qreal barX = isRightToLeft() ? inner.right() - 45 : inner.left();
        p.drawRoundedRect(QRectF(barX, inner.top(), 45, 8), 4, 4);
        // Three blocks and two gaps of 5 fill the width: for 220 each block is 70 wide, starting
        // at 0, 75 and 150 and ending at 220.
        const qreal block = (inner.width() - 10) / 3;
        p.setBrush(m_palette.background);
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(inner.left() + i * (block + 5), inner.bottom() - 22, block, 22), 5, 5);
    }

private:
    PreviewPalette m_palette;
    int m_radius;
};

// What every line of one preview shares: worked out once, not per card.
struct PreviewLook {
    PreviewPalette palette;
    QString currency;
    int radius = 20;
    QFont heading, name, price, description;
    QIcon fallback;
};

// Up to maxLines lines of text from the top of box, the last one cut with an
// ellipsis when text remains; returns the height they take. Measures only
// without a painter. Line ends are placed on the reading side by the
// painter's direction.
qreal drawLines(QPainter* painter, QString text, const QFont& font, const QRectF& box, int maxLines,
                qreal lineHeight) {
    // A stored line break is drawn as a space: the card has room for two lines only.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (; lines < maxLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width must be set before textLength() is read: this call decides how much text the
        // line takes, and the next createLine() goes on from there.
        line.setLineWidth(box.width());
        if (!painter) continue;
        const qsizetype end = line.textStart() + line.textLength();
        // The last line allowed is cut from all the text that remains, not only from the part that
        // fits. With two lines and text enough for three, the second is elided from its own start
        // to the end of the text, so the ellipsis shows that more follows.
        QString shown = lines == maxLines - 1 && end < text.size()
                            ? metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width())
                            : text.mid(line.textStart(), line.textLength());
        // The space at a wrap belongs to the line before it. Left in, it would push a
        // right-aligned line away from the edge on a right-to-left page.
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        painter->drawText(QRectF(box.left(), box.top() + lines * lineHeight, box.width(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    layout.endLayout();
    return lines * lineHeight;
}

// A group's heading; below the first one it keeps the room after the group above.
class PreviewHeading : public QWidget {
public:
    PreviewHeading(QString text, std::shared_ptr<const PreviewLook> look, int top, QWidget* parent)
        : QWidget(parent)
        , m_text(std::move(text))
        , m_look(std::move(look))
        , m_top(top) {
        setObjectName(QStringLiteral("publicMenuPreviewHeading"));
        // Qt's layouts ask for heightForWidth() only when the size policy carries this flag.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(m_text);
    }
    const QString& text() const { return m_text; }
    int heightForWidth(int width) const override {
        const QFontMetrics metrics(m_look->heading);
        return m_top +
               metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, m_text)
                   .height();
    }
    // Before the widget has a width, 400 stands in so that the wrapping can be estimated.
    QSize sizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 400)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The page's direction, not the text's own: a Latin name on an Arabic page starts on the right.
        p.setLayoutDirection(layoutDirection());
        p.setFont(m_look->heading);
        p.setPen(m_look->palette.ink);
        p.drawText(rect().adjusted(0, m_top, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
    std::shared_ptr<const PreviewLook> m_look;
    int m_top;
};

// One dish: its picture beside its name, price and description, drawn in
// one pass; only the picture, which loads off the UI thread, is a widget.
class PreviewProductCard : public QWidget {
public:
    // The price is formatted through m_look, as the parameter has been moved from by then; this
    // needs m_look to stay declared above m_price. The card copies the texts it draws and keeps no
    // reference to the product.
    PreviewProductCard(const ProductEntity& product, std::shared_ptr<const PreviewLook> look,
                       const QString& spoken, QWidget* parent)
        : QWidget(parent)
        , m_look(std::move(look))
        , m_name(product.name)
        , m_price(formatMoney(m_look->currency, product.price)) {
        setObjectName(QStringLiteral("publicMenuPreviewCard"));
        setAccessibleName(spoken);
        setFixedHeight(kCardHeight);
        // A blank description leaves m_description empty, and paintEvent() then skips that part.
        if (product.description && !product.description->trimmed().isEmpty())
            m_description = *product.description;
        m_picture = new ProductImageTile(product.image, m_look->fallback, m_look->palette.accent, this);
    }

protected:
    // visualRect() moves the picture to the other side on a right-to-left page: in a card 400 wide
    // it covers 288 to 400 instead of 0 to 112. paintEvent() places the picture's background by
    // the same rule, so the two must change together.
    void resizeEvent(QResizeEvent*) override {
        m_picture->setGeometry(
            QStyle::visualRect(layoutDirection(), rect(), QRect(0, 0, kImageWidth, height())));
    }

    void paintEvent(QPaintEvent*) override {
        const PreviewLook& look = *m_look;
        const Qt::LayoutDirection direction = layoutDirection();
        QPainter p(this);
        p.setLayoutDirection(direction);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset centres the one-pixel border on whole pixels inside the widget. The
        // same path serves as fill, clip and outline.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.radius, look.radius);
        p.fillPath(shape, look.palette.card);
        // Rounds off the corners of the picture background, which is filled as a plain rectangle.
        p.setClipPath(shape);
        p.fillRect(QStyle::visualRect(direction, rect(), QRect(0, 0, kImageWidth, height())),
                   look.palette.imageBackground);

        // The text column, its boxes laid out from the left and mirrored on a right-to-left page.
        const QRect column(kImageWidth + kPadding, kPadding, width() - kImageWidth - 2 * kPadding,
                           height() - 2 * kPadding);
        const QFontMetricsF priceMetrics(look.price);
        // The price gets its room first, up to the whole column, and the name takes what is left,
        // down to 0. A card 400 wide has a column of 260 from x = 126; a price measuring 49.6
        // takes 50.6 and leaves the name 260 - 50.6 - 8 = 201.4. The extra 1 makes up for the
        // fraction that int() drops below.
        const qreal priceWidth = std::min<qreal>(priceMetrics.horizontalAdvance(m_price) + 1, column.width());
        const qreal nameWidth = std::max<qreal>(0, column.width() - priceWidth - kGap);
        const QRectF nameBox = QStyle::visualRect(
            direction, rect(), QRect(column.left(), column.top(), int(nameWidth), column.height()));
        const QRectF priceBox = QStyle::visualRect(
            direction, rect(),
            QRect(int(column.left() + nameWidth + kGap), column.top(), int(priceWidth), column.height()));
        p.setFont(look.name);
        p.setPen(look.palette.ink);
        const qreal nameHeight =
            drawLines(&p, m_name, look.name, nameBox, 2, QFontMetricsF(look.name).lineSpacing());
        p.setFont(look.price);
        p.setPen(look.palette.accent);
        // The painter's direction flips AlignRight too, so the price stays at the edge away from
        // the picture on either kind of page.
        p.drawText(QRectF(priceBox.left(), priceBox.top(), priceBox.width(), priceMetrics.lineSpacing()),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_price);
        if (!m_description.isEmpty()) {
            // The description starts below the taller of name and price: two name lines of 20
            // beside a price of 18 put it at 14 + 40 + 6 = 60.
            const qreal top = column.top() + std::max(nameHeight, priceMetrics.lineSpacing()) + 6;
            p.setFont(look.description);
            p.setPen(look.palette.muted);
            // drawLines() uses only the position and width of this box; the limit of two lines,
            // not the height, is what ends the text.
            const QRect box(column.left(), int(top), column.width(), column.bottom() - int(top));
            drawLines(&p, m_description, look.description, QStyle::visualRect(direction, rect(), box), 2,
                      look.description.pixelSize() * 1.35);
        }
        // The outline comes last and unclipped: the picture background would cover it, and the
        // clip would take away the outer half of the stroke.
        p.setClipping(false);
        p.setPen(QPen(look.palette.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

private:
    static constexpr int kPadding = 14;
    static constexpr int kGap = 8;

    std::shared_ptr<const PreviewLook> m_look;
    QString m_name;
    QString m_price;
    QString m_description;
    QWidget* m_picture;
};

} // namespace

// Any name other than "bistro" and "midnight", unknown ones included, gets the last palette. The
// colours are given by position, so they must follow the order PreviewPalette expects.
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

// A name added here also needs its own branch in forTheme(), or it shows with the colours of
// "harvest".
QStringList publicMenuThemes() {
    return {QStringLiteral("harvest"), QStringLiteral("bistro"), QStringLiteral("midnight")};
}

// Groups the products without sorting them: one pass numbers the groups and counts their sizes, a
// second reserves each group's places, a third drops the products in. Groups keep the order of
// first appearance and products their order within a group; a category without products gets no
// heading. Products A, B, C in categories x, y, x give heading x, A, C, heading y, B.
QList<PreviewRow> previewRows(const QList<CategoryEntity>& categories, const QList<ProductEntity>& products) {
    QHash<QString, QString> names;
    for (const CategoryEntity& category : categories)
        names.insert(category.id, category.name);
    // Each product's group, the groups numbered as they first appear.
    QList<PreviewRow> headings;
    QList<qsizetype> sizes;
    QList<qsizetype> groupOf(products.size());
    QHash<QString, qsizetype> byId;
    std::optional<qsizetype> uncategorised;
    // Starts a group and returns its number. The heading row stores the index of the group's first
    // product, which no other heading can share, so the sheet can build its key from it.
    const auto open = [&](qsizetype first, std::optional<QString> title) {
        headings.append({true, first, std::move(title)});
        sizes.append(0);
        return headings.size() - 1;
    };
    for (qsizetype i = 0; i < products.size(); ++i) {
        const ProductEntity& product = products.at(i);
        qsizetype at = -1;
        // Products without a category share a single group, opened when the first of them turns
        // up.
        if (!product.categoryId) {
            if (!uncategorised) uncategorised = open(i, std::nullopt);
            at = *uncategorised;
        } else if (const auto found = byId.constFind(*product.categoryId); found != byId.cend()) {
            at = *found;
        } else {
            // An id that matches no category still gets a group of its own, only without a title,
            // so several untitled groups can stand in one list.
            const auto name = names.constFind(*product.categoryId);
            at = open(i, name == names.cend() ? std::nullopt : std::optional<QString>(*name));
            byId.insert(*product.categoryId, at);
        }
        groupOf[i] = at;
        ++sizes[at];
    }
    // Each heading, then the places its products take in order.
    QList<qsizetype> next(headings.size());
    qsizetype count = 0;
    for (qsizetype g = 0; g < headings.size(); ++g) {
        // The heading takes place count and its products start one later. Sizes 2 and 1 give
        // starts 1 and 4 and five rows in all.
        next[g] = count + 1;
        count += 1 + sizes.at(g);
    }
    QList<PreviewRow> rows(count);
    // Must run before the products are placed: the loop below moves next forward, and next - 1
    // would no longer be the heading's place.
    for (qsizetype g = 0; g < headings.size(); ++g)
        rows[next.at(g) - 1] = std::move(headings[g]);
    // Only the index is set on these rows, which relies on a default PreviewRow not being a
    // heading. The increment moves the group on to its next free place.
    for (qsizetype i = 0; i < products.size(); ++i)
        rows[next[groupOf.at(i)]++].product = i;
    return rows;
}

// The same grouping with the products copied into each group. groups.last() needs a group to
// exist, which holds because previewRows() puts a heading before the products of each group.
QList<PreviewGroup> previewGroups(const QList<CategoryEntity>& categories,
                                  const QList<ProductEntity>& products) {
    QList<PreviewGroup> groups;
    for (const PreviewRow& row : previewRows(categories, products)) {
        if (row.heading)
            groups.append({row.title, {}});
        else
            groups.last().products.append(products.at(row.product));
    }
    return groups;
}

// Builds the card with empty labels; setTexts() fills them. The colours of the title and
// description come from the card's own theme, while the check mark follows the application's.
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
    // setSelected() returns early when nothing changes, so this hidden start has to agree with the
    // starting value of m_selected.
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

// The border and check mark only show the choice to the eye, so it is also put into the accessible
// description. update() is needed because paintEvent() picks the border from m_selected.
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
    // The dashed ring depends on how focus arrived: a reason that isKeyboardFocusReason() turns
    // down leaves the card focused without a ring.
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
    // Moved in by half the pen, because a stroke is centred on its path: a border of 2.5 needs
    // 1.25 to stay inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setBrush(PreviewPalette::forTheme(m_theme).background);
    p.setPen(QPen(m_selected ? theme.colors.primary : withOpacity(theme.colors.outline, 0.3), border));
    p.drawRoundedRect(box, 20, 20);
    if (m_focusRing && hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme.colors.primary, 2, Qt::DashLine));
        // Set in by 4, the ring's stroke runs from 3 to 5 pixels and stays clear of the border,
        // which is at most 2.5 wide.
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 16, 16);
    }
}

// The palette is looked up in m_preview, as the parameter has been moved from; this needs
// m_preview to stay declared above m_palette. The texts are read once here, so a sheet that is
// already built keeps its language.
PublicMenuPreviewSheet::PublicMenuPreviewSheet(PublicMenuPreview preview, QWidget* parent)
    : QWidget(parent)
    , m_preview(std::move(preview))
    , m_palette(PreviewPalette::forTheme(m_preview.theme))
    , m_rows(
          [](const PreviewRow& row) {
              // A heading carries the index of its first product, so the prefix is what tells the
              // two rows apart: "heading:0" and "product:0".
              return (row.heading ? QStringLiteral("heading:") : QStringLiteral("product:")) +
                     QString::number(row.product);
          },
          [this](const PreviewRow& row) { return rowText(row); }) {
    setObjectName(QStringLiteral("publicMenuPreview"));
    const AppLocalizations texts = textsFor(parent);
    // Set before the rows are, because rowText() falls back on it for a heading without a title.
    m_moreItems = texts.moreItems();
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
    // Copied into a local so that the colour function holds the colour itself and not a pointer to
    // the sheet.
    const QColor ink = m_palette.ink;
    close->setColor([ink](const AppThemeData&) { return ink; });
    connect(close, &QAbstractButton::clicked, this, &PublicMenuPreviewSheet::closeRequested);
    header->addWidget(close);
    layout->addLayout(header);

    auto* title = new QWidget;
    auto* top = new QVBoxLayout(title);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    QFont upper = weighted(font(), 12, 900);
    upper.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    top->addWidget(textLabel(texts.ourMenu().toUpper(), upper, m_palette.accent, title));
    top->addSpacing(14);
    QFont titleFont = weighted(font(), 42, 900);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.8);
    // Every theme but "bistro" gets a serif title: the families are tried in order, and the style
    // hint guides the choice when none is installed.
    if (m_preview.theme != QLatin1String("bistro")) {
        titleFont.setFamilies(
            {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
        titleFont.setStyleHint(QFont::Serif);
    }
    auto* name = textLabel(m_preview.businessName, titleFont, m_palette.ink, title);
    name->setObjectName(QStringLiteral("publicMenuPreviewBusiness"));
    name->setWordWrap(true);
    top->addWidget(name);

    // Filled in here and then passed on as a pointer to const, so row widgets can share it but not
    // alter it. It lives as long as the row factory or any row widget holds it.
    auto look = std::make_shared<PreviewLook>();
    look->palette = m_palette;
    look->currency = m_preview.currency;
    look->radius = m_preview.theme == QLatin1String("bistro") ? 8 : 20;
    look->heading = weighted(font(), 25, 900);
    look->name = weighted(font(), 16, 900);
    look->price = weighted(font(), 14, 900);
    look->description = weighted(font(), 12, 400);
    look->fallback = appIcon(AppIconKind::restaurant, m_palette.accent);

    m_rows.setRows(previewRows(m_preview.categories, m_preview.products));
    m_list = new AppListView(this);
    m_list->setObjectName(QStringLiteral("publicMenuPreviewList"));
    m_list->setHeader(title);
    m_list->setHeaderSpacing(30);
    m_list->setSpacing(12);
    // 18 after the last group, before the page's own bottom margin.
    m_list->setPadding({0, 8, 8, 18 + 24});
    m_list->setEstimatedRowHeight(kCardHeight);
    m_list->setModel(&m_rows);
    m_list->setRowFactory([this, look = std::shared_ptr<const PreviewLook>(look)](int index) -> QWidget* {
        const PreviewRow& row = m_rows.at(index);
        // The list already leaves 12 between rows, so a further 18 - 12 = 6 makes 18 above a
        // heading. The first row gets 0, since the header has its own spacing.
        if (row.heading)
            return new PreviewHeading(row.title.value_or(m_moreItems), look, index > 0 ? 18 - 12 : 0,
                                      m_list->viewport());
        return new PreviewProductCard(m_preview.products.at(row.product), look, rowText(row),
                                      m_list->viewport());
    });
    layout->addWidget(m_list, 1);
}

// Gives the row model its text and each card its accessible name: product name, price and, unless
// blank, description, joined by commas.
QString PublicMenuPreviewSheet::rowText(const PreviewRow& row) const {
    if (row.heading) return row.title.value_or(m_moreItems);
    const ProductEntity& product = m_preview.products.at(row.product);
    QStringList parts{product.name, formatMoney(m_preview.currency, product.price)};
    if (product.description && !product.description->trimmed().isEmpty()) parts << *product.description;
    return parts.join(QStringLiteral(", "));
}

// Titles in display order; each untitled group adds the "more items" text, so it can occur more
// than once.
QStringList PublicMenuPreviewSheet::headings() const {
    QStringList out;
    for (const PreviewRow& row : m_rows.rows())
        if (row.heading) out << row.title.value_or(m_moreItems);
    return out;
}

void PublicMenuPreviewSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box(rect());
    // The shape reaches 28 below the widget, so its lower round corners fall outside and only the
    // top ones show.
    shape.addRoundedRect(box.adjusted(0, 0, 0, 28), 28, 28);
    p.fillPath(shape, m_palette.background);
}

} // namespace quorvane

#include "moc_public_menu_preview.cpp"
