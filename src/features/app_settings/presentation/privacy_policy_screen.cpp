/*
 * Reads a marked-up text asset, turns it into a list of blocks and builds widgets for them in one
 * scrolling column. The constructor only sets up the title bar and a stack with a busy page and an
 * error page; load() runs later from the event loop, fills m_blocks and m_failed, and hands over
 * to rebuildBlocks(). That method selects the error page or passes each block to addBlock(), which
 * picks the widgets for its kind. Label colours are fixed while building, so restyle() has the
 * column made again when the theme generation has moved on, whereas the painted widgets read the
 * theme at each paint.
 */
#include "features/app_settings/presentation/privacy_policy_screen.h"

#include "core/theme/app_theme_generation.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedLayout>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kMaxColumnWidth = 860;

// Used for headings and table header cells. PlainText makes QLabel show asterisks, brackets and
// angle brackets as they stand instead of guessing at a format.
QLabel* policyLabel(const QString& text, const AppTextStyleSpec& style, const QColor& colour,
                    QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    styleLabel(label, style, colour);
    return label;
}

// Paragraph, list item and cell texts: bold and web links, nothing else.
QLabel* inlineLabel(const QString& text, const AppTextStyleSpec& style, QWidget* parent) {
    const AppThemeData& theme = appTheme();
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("privacyPolicyText"));
    // policySpansToHtml() returns markup with the texts already escaped, so the format is set
    // outright and not left to QLabel's detection.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // With this on, QLabel would open the address itself and not emit linkActivated, and the check
    // in openLink() would be passed by.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link colour is written into the markup as a hex name, so a label keeps the colour of the
    // theme it was built in.
    label->setText(policySpansToHtml(parsePolicyInline(text), theme.colors.primary.name()));
    styleLabel(label, style, theme.colors.onSurface);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& target) { PrivacyPolicyScreen::openLink(target); });
    return label;
}

// Card for a first-level heading. The gradient and border follow the theme at each repaint, but
// the heading's colour is set once in the constructor and changes only when the card is rebuilt.
class BannerCard : public QWidget {
public:
    explicit BannerCard(const QString& heading, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("privacyPolicyBanner"));
        const AppThemeData& theme = appTheme();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
        layout->setSpacing(AppSpacing::md);
        layout->addWidget(new AppIconView(
            AppIconKind::shield, 28, [](const AppThemeData& t) { return t.colors.primary; }, this));
        AppTextStyleSpec style = theme.text(AppTextStyle::headlineSmall);
        style.weight = 800;
        layout->addWidget(policyLabel(heading, style, theme.colors.onSurface, this));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient tint(rect().topLeft(), rect().topRight());
        tint.setColorAt(0, withOpacity(theme.colors.primaryContainer, 0.6));
        tint.setColorAt(1, withOpacity(theme.colors.primaryContainer, 0.2));
        p.setBrush(tint);
        p.setPen(QPen(withOpacity(theme.colors.primary, 0.35), 1));
        // The half-pixel inset centres the 1 px pen inside the widget: on a card 100 wide the path
        // runs from 0.5 to 99.5 and the stroke covers 0 to 100, so no side is cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

class AccentBar : public QWidget {
public:
    explicit AccentBar(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(4, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(appTheme().colors.primary);
        // A radius of 2 is half the bar's width of 4, which rounds both ends completely.
        p.drawRoundedRect(rect(), 2, 2);
    }
};

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(5, 5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(appTheme().colors.primary);
        p.drawEllipse(rect());
    }
};

class Rule : public QWidget {
public:
    explicit Rule(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("privacyPolicyDivider"));
        // The height is the space around the line as well, which is why addBlock() adds this
        // widget without spacing of its own.
        setFixedHeight(32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(withOpacity(appTheme().colors.outline, 0.25), 1));
        // With the fixed height of 32 this gives 16.5, the middle of a pixel row, so the 1 px line
        // fills one row instead of straddling two.
        const qreal y = height() / 2.0 + 0.5;
        p.drawLine(QPointF(0, y), QPointF(width(), y));
    }
};

// Header row shaded, body rows alternating, bordered inside and out.
class PolicyTable : public QWidget {
public:
    PolicyTable(const QStringList& rows, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("privacyPolicyTable"));
        const AppThemeData& theme = appTheme();
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(0);
        const QStringList header = policyTableCells(rows.value(0));
        // The header alone decides the column count. It is kept at 1 or more because the folding
        // below writes to cells[columns - 1], which would be index -1 for a header without cells.
        const int columns = int(std::max<qsizetype>(1, header.size()));
        AppTextStyleSpec headStyle = theme.text(AppTextStyle::labelMedium);
        headStyle.weight = 700;
        headStyle.letterSpacing = 0.4;
        const AppTextStyleSpec bodyStyle = theme.text(AppTextStyle::bodySmall).withLineHeight(1.45);
        for (int r = 0; r < rows.size(); ++r) {
            // A body row with more cells than the header puts the rest in its last column.
            QStringList cells = policyTableCells(rows[r]);
            // Each pass moves one surplus cell to the end of the last column. With two columns,
            // the cells a, b, c, d become a, "b c", d and then a, "b c d".
            while (cells.size() > columns)
                cells[columns - 1] += u' ' + cells.takeAt(columns);
            // A row shorter than the header still gets a label in every column, since value(c)
            // returns an empty string past the end of the list.
            for (int c = 0; c < columns; ++c) {
                QLabel* cell =
                    r == 0 ? policyLabel(cells.value(c), headStyle, theme.colors.onSurfaceVariant, this)
                           : inlineLabel(cells.value(c), bodyStyle, this);
                cell->setContentsMargins(12, 9, 12, 9);
                cell->setAlignment(Qt::AlignLeading | Qt::AlignTop);
                m_grid->addWidget(cell, r, c);
            }
        }
        for (int c = 0; c < columns; ++c)
            m_grid->setColumnStretch(c, 1);
    }

protected:
    // Paints beneath the cell labels, which are child widgets and so drawn afterwards. Row and
    // column positions come from the grid layout, so the shading follows the heights that wrapped
    // text gives the rows.
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // Keeps the square row fills and the grid lines inside the rounded corners.
        p.setClipPath(clip);
        const QColor line = withOpacity(theme.colors.outline, 0.25);
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            // Only the top and height of this rectangle are used; the fill below spans the whole
            // widget width.
            const QRect row = m_grid->cellRect(r, 0).united(m_grid->cellRect(r, m_grid->columnCount() - 1));
            // Row 0 is the header; rows 1, 3, 5 take the surface colour and rows 2, 4, 6 the
            // lowest container colour.
            const QColor fill = r == 0       ? withOpacity(theme.colors.surfaceContainerHighest, 0.9)
                                : r % 2 == 1 ? theme.colors.surface
                                             : theme.colors.surfaceContainerLowest;
            p.fillRect(QRect(0, row.top(), width(), row.height()), fill);
            if (r > 0) {
                p.setPen(QPen(line, 1));
                p.drawLine(QPointF(0, row.top() + 0.5), QPointF(width(), row.top() + 0.5));
            }
        }
        p.setPen(QPen(line, 1));
        // Starts at the second column, as the left edge belongs to the outer border.
        for (int c = 1; c < m_grid->columnCount(); ++c) {
            const int x = m_grid->cellRect(0, c).left();
            p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, height()));
        }
        // The border is stroked along the clip path itself, so with clipping still on the outer
        // half of its line would be lost.
        p.setClipping(false);
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
    }

private:
    QGridLayout* m_grid;
};

// The spacings of neighbouring blocks add up, because the column's own spacing is 0: a
// second-level heading after a paragraph stands 8 + 24 = 32 px below it.
void addSpaced(QVBoxLayout* column, QWidget* widget, int above, int below) {
    column->addSpacing(above);
    column->addWidget(widget);
    column->addSpacing(below);
}

// Appends the widgets for one block to the column. Headings and paragraphs read value(0), so a
// block without a text gives an empty label and not an out-of-range access. The switch has no
// default, which lets a compiler warn when a new kind is added without a case here.
void addBlock(QVBoxLayout* column, const PolicyBlock& block, QWidget* parent) {
    const AppThemeData& theme = appTheme();
    switch (block.kind) {
    case PolicyBlockKind::h1:
        addSpaced(column, new BannerCard(block.texts.value(0), parent), 8, 16);
        break;
    case PolicyBlockKind::h2: {
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("privacyPolicyH2"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(AppSpacing::md);
        // The bar keeps its fixed size and stays at mid-height when a long heading wraps; the
        // label's stretch of 1 gives it the remaining width.
        layout->addWidget(new AccentBar(row), 0, Qt::AlignVCenter);
        AppTextStyleSpec style = theme.text(AppTextStyle::titleLarge);
        style.weight = 800;
        layout->addWidget(policyLabel(block.texts.value(0), style, theme.colors.onSurface, row), 1);
        addSpaced(column, row, 24, 10);
        break;
    }
    case PolicyBlockKind::h3: {
        AppTextStyleSpec style = theme.text(AppTextStyle::titleSmall);
        style.weight = 700;
        QLabel* label = policyLabel(block.texts.value(0), style, theme.colors.onSurfaceVariant, parent);
        label->setObjectName(QStringLiteral("privacyPolicyH3"));
        addSpaced(column, label, 16, 6);
        break;
    }
    case PolicyBlockKind::paragraph:
        addSpaced(column,
                  inlineLabel(block.texts.value(0), theme.text(AppTextStyle::bodyMedium).withLineHeight(1.55),
                              parent),
                  0, 8);
        break;
    case PolicyBlockKind::bullet: {
        auto* list = new QWidget(parent);
        list->setObjectName(QStringLiteral("privacyPolicyList"));
        auto* items = new QVBoxLayout(list);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(6);
        for (const QString& item : block.texts) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            auto* dotBox = new QVBoxLayout;
            // The top margin lowers the 5 px dot from the row's upper edge towards the first line
            // of text, and the stretch beneath holds it there when the item wraps over several
            // lines.
            dotBox->setContentsMargins(0, 7, 0, 0);
            dotBox->addWidget(new Dot(list));
            dotBox->addStretch();
            row->addLayout(dotBox);
            row->addWidget(inlineLabel(item, theme.text(AppTextStyle::bodyMedium).withLineHeight(1.5), list),
                           1);
            items->addLayout(row);
        }
        addSpaced(column, list, 0, 8);
        break;
    }
    case PolicyBlockKind::table:
        addSpaced(column, new PolicyTable(block.texts, parent), 0, 12);
        break;
    case PolicyBlockKind::divider:
        column->addWidget(new Rule(parent));
        break;
    }
}

} // namespace

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget* parent, const QString& asset)
    : AppScreen(parent)
    , m_asset(asset) {
    setObjectName(QStringLiteral("privacyPolicyScreen"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Neither the title bar nor the error label gets its visible text here; retranslate() sets
    // both.
    m_titleBar = new AppTitleBar(QStringLiteral("privacyPolicy"), AppTitleBar::Back::shown, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, &PrivacyPolicyScreen::closeRequested);
    page->addWidget(m_titleBar);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    page->addWidget(body, 1);

    // The first widget added to a QStackedLayout becomes the current one, so this page shows until
    // rebuildBlocks() selects another.
    m_loading = new QWidget(body);
    m_loading->setObjectName(QStringLiteral("privacyPolicyLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* spinner = new QProgressBar(m_loading);
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_error = new QLabel(body);
    m_error->setObjectName(QStringLiteral("privacyPolicyError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_stack->addWidget(m_error);

    // Must follow the creation of m_titleBar, m_stack and m_error, since retranslate() and
    // restyle() use them without a null check.
    screenReady();
    // Read after the first frame so the page appears at once.
    QTimer::singleShot(0, this, &PrivacyPolicyScreen::load);
}

// Returns false both for a refused target and when the desktop could not open the address. The
// target is trimmed because blanks around it do not belong to the URL.
bool PrivacyPolicyScreen::openLink(const QString& target) {
    if (!isOpenablePolicyLink(target)) return false;
    return QDesktopServices::openUrl(QUrl(target.trimmed()));
}

// A file that cannot be opened, one that is empty and one with invalid UTF-8 all end with an empty
// text, which is the single sign of failure here.
void PrivacyPolicyScreen::load() {
    QFile file(m_asset);
    QString text;
    if (file.open(QIODevice::ReadOnly)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(file.readAll());
        // The conversion has run by the time of this check, so the decoder knows of bad bytes.
        // Dropping the whole text leads to the error page instead of a policy with replacement
        // characters in it.
        if (utf8.hasError()) text.clear();
    }
    m_failed = text.isEmpty();
    m_blocks = m_failed ? QList<PolicyBlock>{} : parsePolicyBlocks(text);
    rebuildBlocks();
}

void PrivacyPolicyScreen::rebuildBlocks() {
    if (m_failed) {
        m_stack->setCurrentWidget(m_error);
        return;
    }
    // restyle() can come here before load() has run; there is nothing to build then, and the busy
    // page stays.
    if (m_blocks.isEmpty()) return;
    // The old page leaves the stack at once but is destroyed only from the event loop, so code of
    // one of its widgets that is still running does not lose its object.
    if (m_content) {
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
    }
    // Notes which theme the labels are about to take their colours from, for restyle() to compare
    // with.
    m_builtTheme = appThemeGeneration();
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("privacyPolicyColumn"));
    // The bundled policy is written in English: its bullets and heading marks
    // stay beside its left-aligned lines on a right-to-left page too.
    column->setLayoutDirection(Qt::LeftToRight);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    for (const PolicyBlock& block : m_blocks)
        addBlock(m_column, block, column);
    // Takes up the height left over, so that a short text stays at the top instead of being spread
    // out.
    m_column->addStretch(1);
    auto* scroll = new AppScrollingPage(column, kMaxColumnWidth);
    scroll->setObjectName(QStringLiteral("privacyPolicyScroll"));
    scroll->setPadding(QMargins(AppSpacing::xl, AppSpacing::lg, AppSpacing::xl, AppSpacing::xxl));
    m_content = scroll;
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_content);
}

// Only the title and the error message change with the language; the policy blocks are left as
// they were read.
void PrivacyPolicyScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_titleBar->setTitle(texts.privacyPolicyLink());
    m_error->setText(texts.unableToLoadPrivacyPolicy());
}

// The error label is styled on each call, whichever page is showing. Without a built page the
// early return is not taken, and rebuildBlocks() then leaves the busy page alone or selects the
// error page again.
void PrivacyPolicyScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_error, theme.text(AppTextStyle::bodyLarge), theme.colors.onSurfaceVariant);
    // Block colours are taken when built: made again in a new theme only.
    if (m_content && m_builtTheme == appThemeGeneration()) return;
    rebuildBlocks();
}

} // namespace quorvane

#include "moc_privacy_policy_screen.cpp"
