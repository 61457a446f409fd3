/*
 * Draws the receipt layouts as a row of cards and reports which one was tapped. The picker builds
 * the cards and fills in their texts. A click goes out as templateChosen, and the highlight moves
 * only when the page calls the picker's setSelected, which hands the choice to each card. A card
 * paints itself in paintEvent: background, miniature receipt, name and description. sizeHint
 * repeats the vertical steps of paintEvent, so the two must change together.
 */
#include "features/printer_settings/presentation/receipt_template_picker.h"

#include "core/widgets/app_animation.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The tallest miniature, modern, ends 62 below the top of the frame (27 + 7 + 16 + 12), so a
// height under 62 would cut it off.
constexpr int kPreviewHeight = 76;
constexpr int kPadding = 8;

// Fixed colours instead of theme ones: the miniature stands for paper and stays white in a dark
// theme too.
const QColor kGrey100(0xF5F5F5), kGrey200(0xEEEEEE), kGrey300(0xE0E0E0), kGrey400(0xBDBDBD),
    kGrey500(0x9E9E9E), kGrey700(0x616161), kGrey800(0x424242), kGrey900(0x212121), kBlueGrey700(0x455A64);

void bar(QPainter& p, const QRectF& r, const QColor& color, double radius = 1) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(r, radius, radius);
}

// Only half a unit high, so antialiasing blends it into a hairline paler than the colour passed
// in.
void rule(QPainter& p, double x, double y, double width, const QColor& color) {
    p.fillRect(QRectF(x, y, width, 0.5), color);
}

// Grey bars standing for the blocks of each layout; no business data.
void drawPreview(QPainter& p, ReceiptTemplate layout, const QRectF& frame) {
    // Bars have fixed widths and hang from the centre or from the edges 7 inside the frame, so the
    // gap between them takes up a change of card width; rules and boxes stretch with it.
    const double w = frame.width();
    const double cx = frame.left() + w / 2;
    const double left = frame.left() + 7, right = frame.right() - 7, inner = right - left;
    double y = frame.top() + 7;
    // There is no default branch: a new layout without its own case would show blank paper.
    switch (layout) {
    case ReceiptTemplate::classic:
        bar(p, QRectF(cx - 22, y, 44, 5), kGrey800, 2);
        bar(p, QRectF(cx - 15, y + 8, 30, 3), kGrey400);
        // y is the top of the next block, counted down the paper. Here it goes 7, 22, 26, 32, 38,
        // 42 from the frame's top, and the total box ends at 56.
        y += 15;
        rule(p, left, y, inner, kGrey400);
        y += 4;
        bar(p, QRectF(left, y, 38, 3), kGrey700);
        bar(p, QRectF(right - 18, y, 18, 3), kGrey700);
        y += 6;
        bar(p, QRectF(left, y, 28, 3), kGrey400);
        bar(p, QRectF(right - 14, y, 14, 3), kGrey400);
        y += 6;
        rule(p, left, y, inner, kGrey400);
        y += 4;
        bar(p, QRectF(left, y, inner, 14), kGrey800, 3);
        bar(p, QRectF(left + 6, y + 5.5, 16, 3), Qt::white);
        bar(p, QRectF(right - 6 - 22, y + 5, 22, 4), Qt::white);
        break;
    case ReceiptTemplate::modern:
        // A square band up to the frame's edges; the clip path set in paintEvent rounds its upper
        // corners.
        p.fillRect(QRectF(frame.left(), frame.top(), w, 22), kGrey900);
        bar(p, QRectF(cx - 22, frame.top() + 9, 44, 4), Qt::white);
        y = frame.top() + 27;
        bar(p, QRectF(left, y, 28, 3), kBlueGrey700);
        bar(p, QRectF(right - 22, y, 22, 3), kGrey400);
        y += 7;
        p.fillRect(QRectF(left, y, inner, 12), kGrey100);
        bar(p, QRectF(left + 3, y + 4.5, 32, 3), kGrey700);
        bar(p, QRectF(right - 3 - 14, y + 4.5, 14, 3), kGrey700);
        y += 16;
        // The bars before this left no pen and a grey brush; without resetting both, the outlined
        // box would come out as a solid grey block.
        p.setPen(QPen(kBlueGrey700, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(left, y, inner, 12), 2, 2);
        bar(p, QRectF(left + 5, y + 4.5, 14, 3), kBlueGrey700);
        bar(p, QRectF(right - 5 - 20, y + 4, 20, 4), kGrey900);
        break;
    case ReceiptTemplate::minimal:
        bar(p, QRectF(left, y, 42, 5), kGrey800, 2);
        bar(p, QRectF(left, y + 7, 28, 3), kGrey500);
        y += 14;
        rule(p, left, y, inner, kGrey300);
        y += 4;
        bar(p, QRectF(left, y, 36, 3), kGrey700);
        bar(p, QRectF(right - 16, y, 16, 3), kGrey700);
        bar(p, QRectF(left, y + 5, 22, 3), kGrey400);
        y += 12;
        rule(p, left, y, inner, kGrey500);
        y += 4;
        bar(p, QRectF(left, y + 0.5, 20, 4), kGrey800);
        bar(p, QRectF(right - 24, y, 24, 5), kGrey900);
        break;
    }
}

} // namespace

// The button is not made checkable, so a click alone does not change its look; the selected state
// lives in m_selected.
ReceiptTemplateCard::ReceiptTemplateCard(ReceiptTemplate receiptTemplate, QWidget* parent)
    : QAbstractButton(parent)
    , m_template(receiptTemplate)
    , m_change(new AppAnimation(std::chrono::milliseconds(150), this)) {
    connect(m_change, &AppAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setObjectName(QStringLiteral("receiptTemplateCard_") + storageText(receiptTemplate));
    setCursor(Qt::PointingHandCursor);
    // The row shares out the width, while the height stays at what sizeHint gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The picker calls this on each card for every choice, so the early return keeps unchanged cards
// from animating. m_selected is set before the start because paintEvent takes the direction of the
// animation from it.
void ReceiptTemplateCard::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    m_change->start();
    update();
}

void ReceiptTemplateCard::setTexts(const QString& name, const QString& description) {
    m_name = name;
    m_description = description;
    // The texts are painted by hand and never set as the button's text, so a screen reader gets
    // them only from here.
    setAccessibleName(name);
    setAccessibleDescription(description);
    update();
}

QSize ReceiptTemplateCard::sizeHint() const {
    const QFontMetrics names(font());
    // Padding 8, preview 76, gap 6, the name, gap 2, two description lines of 14 and padding 8:
    // 128 plus the height of the name. Room for both lines is kept even when the description is
    // short, so cards stay equally high.
    return QSize(160, kPadding + kPreviewHeight + 6 + names.height() + 2 * 14 + 2 + kPadding);
}

QSize ReceiptTemplateCard::minimumSizeHint() const {
    // At 96 wide the frame is 80 and the space between its margins 66, still enough for the widest
    // pair of bars, 38 + 18 in classic.
    return QSize(96, sizeHint().height());
}

void ReceiptTemplateCard::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border is up to 2 wide and centred on this rectangle, so the inset of 1 keeps its outer
    // half inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    // How far the card is towards its selected look.
    const qreal t = m_change->isRunning() ? (m_selected ? m_change->value() : 1 - m_change->value())
                                          : (m_selected ? 1 : 0);
    // Blends each channel linearly, alpha included. With an animation value of 0.25, a card being
    // selected has t = 0.25 and one being deselected t = 0.75.
    const auto mix = [t](const QColor& from, const QColor& to) {
        return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                from.greenF() + (to.greenF() - from.greenF()) * t,
                                from.blueF() + (to.blueF() - from.blueF()) * t,
                                from.alphaF() + (to.alphaF() - from.alphaF()) * t);
    };
    p.setPen(QPen(mix(c.outlineVariant, c.primary), 1 + t));
    p.setBrush(mix(c.surfaceContainerHighest, c.primaryContainer));
    p.drawRoundedRect(outer, 12, 12);
    // Set after the card's background, so only the preview and the texts fade on a disabled card.
    if (!isEnabled()) p.setOpacity(0.6);

    const QRectF frame(kPadding, kPadding, width() - 2 * kPadding, kPreviewHeight);
    QPainterPath clip;
    clip.addRoundedRect(frame, 6, 6);
    // The clip must end before the outline is drawn, or the outer half of that line would be cut
    // away.
    p.save();
    p.setClipPath(clip);
    p.fillRect(frame, Qt::white);
    drawPreview(p, m_template, frame);
    p.restore();
    p.setPen(QPen(kGrey200, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 6, 6);

    QFont nameFont = font();
    nameFont.setBold(true);
    p.setFont(nameFont);
    // Text colours switch at once with m_selected; only the background and border follow the
    // animation.
    p.setPen(m_selected ? c.onPrimaryContainer : c.onSurface);
    const QFontMetrics names(nameFont);
    const double textTop = frame.bottom() + 6;
    const QRectF nameRect(kPadding, textTop, frame.width(), names.height());
    p.drawText(nameRect, Qt::AlignLeading | Qt::AlignVCenter,
               names.elidedText(m_name, Qt::ElideRight, int(frame.width())));

    QFont small = font();
    small.setPixelSize(10);
    small.setBold(false);
    p.setFont(small);
    p.setPen(m_selected ? withOpacity(c.onPrimaryContainer, 0.75) : c.onSurfaceVariant);
    // At most two lines; the second ends with an ellipsis when cut.
    const QFontMetrics smallMetrics(small);
    QString rest = m_description;
    double y = nameRect.bottom() + 2;
    for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
        QString text = rest;
        // The last permitted line, or a remainder that fits, takes everything left, and clearing
        // rest ends the loop.
        if (line == 1 || smallMetrics.horizontalAdvance(rest) <= frame.width()) {
            text = smallMetrics.elidedText(rest, Qt::ElideRight, int(frame.width()));
            rest.clear();
        } else {
            // Steps back from space to space until the part before the cut fits. The space itself
            // stays at the start of rest, where trimmed() drops it.
            qsizetype cut = rest.size();
            while (cut > 0 && smallMetrics.horizontalAdvance(rest.left(cut)) > frame.width())
                cut = rest.lastIndexOf(u' ', cut - 1);
            // No space leaves a part that fits, as with one very long word: the whole text goes on
            // this line and nothing is left for the second.
            if (cut <= 0) cut = rest.size();
            text = rest.left(cut);
            rest = rest.mid(cut).trimmed();
        }
        p.drawText(QRectF(kPadding, y, frame.width(), 14), Qt::AlignLeading | Qt::AlignVCenter, text);
        y += 14;
    }
}

ReceiptTemplatePicker::ReceiptTemplatePicker(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("receiptTemplatePicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::sm);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("receiptTemplateCaption"));
    layout->addWidget(m_caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const ReceiptTemplate t :
         {ReceiptTemplate::classic, ReceiptTemplate::modern, ReceiptTemplate::minimal}) {
        auto* card = new ReceiptTemplateCard(t, this);
        connect(card, &QAbstractButton::clicked, this, [this, t] { emit templateChosen(t); });
        // Equal stretch gives the cards equal widths.
        row->addWidget(card, 1);
        m_cards << card;
    }
    layout->addLayout(row);
    // Has to come last: it needs the caption and looks up each card in m_cards.
    retranslate();
}

void ReceiptTemplatePicker::setSelected(ReceiptTemplate receiptTemplate) {
    for (ReceiptTemplateCard* card : m_cards)
        card->setSelected(card->receiptTemplate() == receiptTemplate);
}

void ReceiptTemplatePicker::setInert(bool inert) {
    for (ReceiptTemplateCard* card : m_cards)
        card->setEnabled(!inert);
}

ReceiptTemplateCard* ReceiptTemplatePicker::card(ReceiptTemplate receiptTemplate) const {
    for (ReceiptTemplateCard* card : m_cards)
        if (card->receiptTemplate() == receiptTemplate) return card;
    // Reached only for a template without a card. retranslate() uses the result unchecked, so each
    // template it names must be in the constructor's list.
    return nullptr;
}

void ReceiptTemplatePicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) retranslate();
    // Only the caption needs new styling here, since the cards read the theme each time they
    // paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        styleLabel(m_caption, appTheme().text(AppTextStyle::labelLarge), appTheme().colors.onSurfaceVariant);
        update();
    }
}

void ReceiptTemplatePicker::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_caption->setText(texts.receiptTemplate());
    // Also gives the caption its first style, as the constructor ends with this method.
    styleLabel(m_caption, appTheme().text(AppTextStyle::labelLarge), appTheme().colors.onSurfaceVariant);
    card(ReceiptTemplate::classic)
        ->setTexts(texts.receiptTemplateClassic(), texts.receiptTemplateClassicDescription());
    card(ReceiptTemplate::modern)
        ->setTexts(texts.receiptTemplateModern(), texts.receiptTemplateModernDescription());
    card(ReceiptTemplate::minimal)
        ->setTexts(texts.receiptTemplateMinimal(), texts.receiptTemplateMinimalDescription());
}

} // namespace quorvane

#include "moc_receipt_template_picker.cpp"
