/*
 * Drives the app's widgets with synthetic clicks, keys, focus changes and rendering, then checks
 * their state, geometry and painted pixels. Each test builds its own widgets, and usually shows
 * them first, because layout, focus and painting settle only then. Focus tests wait for an active
 * window before they send keys. Pixel tests mostly compare against another pixel or picture of the
 * same widget, so they do not depend on the theme's exact colours. Scope guards put back
 * application-wide layout direction or style sheet where a test changes it for itself, since the
 * tests share one QApplication.
 */
#include "core/theme/app_theme_controller.h"
#include "core/widgets/app_animation.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_chip_scroller.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_navigation.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_row_card.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/elided_label.h"
#include "l10n/widget_texts.h"
#include "support/fake_widget_time.h"
#include "support/ink.h"
#include "support/timed_keys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

// Pages place their add button on resize; a direction change alone must move
// it too, since a new language arrives before its direction.
TEST(FloatingButton, MovesToTheEndCornerWhenTheDirectionChanges) {
    QWidget page;
    page.resize(400, 300);
    auto* button = new QToolButton(&page);
    button->setText(QStringLiteral("Add"));
    placeFloatingButton(button, &page);
    page.show();
    const int end = button->x();
    // On a page 400 px wide, an x above 200 puts the button in the right half. Without this, the
    // move checked below could pass with a button that had been near the left all along.
    ASSERT_GT(end, 200);
    page.setLayoutDirection(Qt::RightToLeft);
    // The end corner is now the left one, so x is the bare margin. The bottom edge stays one
    // margin above the page's 300 px, because only the horizontal side is mirrored.
    EXPECT_EQ(button->x(), AppSpacing::xxl);
    EXPECT_EQ(button->y() + button->height(), 300 - AppSpacing::xxl);
    page.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(button->x(), end);
}

TEST(AppTextField, LabelFloatsWithFocusOrContentAndTheErrorLineReplacesTheHelper) {
    QWidget window;
    auto* field = new AppTextField(QStringLiteral("Name"), &window);
    auto* other = new QLineEdit(&window);
    field->setHelperText(QStringLiteral("As printed on receipts"));
    field->setHint(QStringLiteral("e.g. Espresso"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Activating a window may give focus to its first field. Moving it to the other edit makes the
    // label start at rest, which the next three checks need.
    other->setFocus();
    auto* message = field->findChild<QLabel*>(QStringLiteral("appTextFieldMessage"));

    EXPECT_FALSE(field->isLabelFloating());
    EXPECT_TRUE(field->lineEdit()->placeholderText().isEmpty()); // the label is in the way
    EXPECT_EQ(message->text(), QStringLiteral("As printed on receipts"));

    field->setFocus();
    EXPECT_TRUE(field->isLabelFloating());
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("e.g. Espresso"));

    // Focus leaves before the text is set, so from here only the content can keep the label
    // floating.
    other->setFocus();
    field->setText(QStringLiteral("Latte"));
    EXPECT_TRUE(field->isLabelFloating());

    field->setErrorText(QStringLiteral("Name is required"));
    EXPECT_TRUE(field->hasError());
    EXPECT_EQ(message->text(), QStringLiteral("Name is required"));
    // An empty error text ends the error state. The helper text was not set again, so the field
    // has to keep it while the error stands in its place.
    field->setErrorText({});
    EXPECT_EQ(message->text(), QStringLiteral("As printed on receipts"));
}

TEST(AppTextField, RestingLabelShowsThroughTheEmptyEdit) {
    QWidget window;
    auto* field = new AppTextField(QStringLiteral("Address"), &window);
    field->resize(300, 90);
    window.show();
    // A focused or filled field would have moved its label away from the edit, and the pixel
    // search below would then look in the wrong place.
    ASSERT_FALSE(field->isLabelFloating());
    // The resting label sits where the edit is; some of its strokes must show.
    const QImage image = field->grab().toImage();
    // The edit's geometry is relative to its parent box, so the box's position is added to reach
    // the field's coordinates, which the picture uses. This works for one level of nesting, and
    // for a picture with one pixel per widget unit.
    const QRect edit = field->lineEdit()->geometry().translated(field->lineEdit()->parentWidget()->pos());
    // The reference colour comes from the right end of the edit at mid-height, well away from a
    // short label that starts on the left. The search then covers the first 60 columns and stops
    // at the first pixel that differs.
    const QRgb fill = image.pixel(edit.right() - 2, edit.center().y());
    bool labelSeen = false;
    for (int x = edit.left(); x < edit.left() + 60 && !labelSeen; ++x) {
        for (int y = edit.top(); y <= edit.bottom() && !labelSeen; ++y)
            labelSeen = image.pixel(x, y) != fill;
    }
    EXPECT_TRUE(labelSeen);
}

TEST(AppTextField, DigitsStartAtTheRightInRightToLeft) {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* field = new AppTextField(QStringLiteral("Price"), &window);
    field->setText(QStringLiteral("12.50"));
    field->resize(300, 90);
    window.show();
    field->grab(); // the line edit places its text when it paints
    const QRect cursor = field->lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The cursor stands next to the typed digits, so its place tells where they were drawn. Digits
    // have no strong direction of their own, so it is the window's direction that has to send them
    // to the right half.
    EXPECT_GT(cursor.x(), field->lineEdit()->width() / 2);
}

// The icon is left blank, so anything drawn over its place is the label.
TEST(AppTextField, TheRestingLabelStartsAfterALeadingIconInBothDirections) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget window;
        window.setLayoutDirection(direction);
        auto* field = new AppTextField(QStringLiteral("Current PIN and a long label"), &window);
        // A null icon paints nothing, but the action still gets its tool button and takes up room
        // at the line start. That button is found below and gives the rectangle the label must
        // keep out of.
        field->lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
        field->resize(320, 90);
        auto* other = new QLineEdit(&window);
        other->move(0, 100);
        window.show();
        other->setFocus(); // the label rests inside the empty field
        field->grab();     // the line edit places its icons when it is laid out
        auto* icon = field->lineEdit()->findChild<QToolButton*>();
        ASSERT_NE(icon, nullptr);
        QWidget* box = field->lineEdit()->parentWidget();
        const QImage image = box->grab().toImage();
        const QRect place(icon->mapTo(box, QPoint(0, 0)), icon->size());
        // The fill colour is read in the icon's middle column but low in the box, below the line
        // the label rests on. In a box 56 px high that would be row 44. Were it read from the
        // label's line, a stroke could be mistaken for the background.
        const QRgb fill = image.pixel(place.center().x(), 3 * box->height() / 4 + 2);
        int drawn = 0;
        for (int x = place.left(); x <= place.right(); ++x)
            for (int y = place.top(); y <= place.bottom(); ++y)
                drawn += image.pixel(x, y) != fill;
        // One differing pixel is enough to fail. The label is long on purpose, so that starting
        // too early in either direction would run it across the icon's place.
        EXPECT_EQ(drawn, 0) << direction;
    }
}

TEST(PagePlainLabel, TypedLatinTextStartsAtTheLineStartOfThePage) {
    // Runs however the test ends, so a right-to-left setting does not leak into the tests that
    // follow.
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    for (const auto& [direction, edge] :
         {std::pair{Qt::LeftToRight, Qt::AlignLeft}, std::pair{Qt::RightToLeft, Qt::AlignRight}}) {
        QApplication::setLayoutDirection(direction);
        // The label has no parent, so it takes its direction from the application, and the
        // unique_ptr has to delete it.
        std::unique_ptr<QLabel> name(
            plainLabel(QStringLiteral("Mobile <b>pay</b>"), AppTextStyle::bodyLarge, Qt::black));
        EXPECT_TRUE(name->alignment() & edge) << direction;
        // Without AlignAbsolute, Qt swaps left and right in a right-to-left widget, so AlignRight
        // would put the text on the left. The flag makes the edge checked above the one really
        // used.
        EXPECT_TRUE(name->alignment() & Qt::AlignAbsolute) << direction;
        // As plain text the <b> in the name is shown as typed instead of turning into bold.
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
    }
}

TEST(AppTitleBar, BackNamedInThePageLanguageAndTitleAtTheLineStart) {
    QWidget page;
    page.setLocale(QLocale(QLocale::German));
    page.setLayoutDirection(Qt::RightToLeft);
    // The bar is made after the page has its locale and direction, and inherits both as a child.
    // Its parts are found below by the bar's name plus a suffix: "stock" gives "stockBack" and
    // "stockTitle".
    auto* bar = new AppTitleBar(QStringLiteral("stock"), AppTitleBar::Back::shown, &page);
    bar->setTitle(QStringLiteral("POS <b>"));
    QSignalSpy back(bar, &AppTitleBar::backRequested);
    auto* arrow = page.findChild<AppIconButton*>(QStringLiteral("stockBack"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->toolTip(), QStringLiteral("Zurück"));
    arrow->click();
    EXPECT_EQ(back.count(), 1);
    // A Latin title still starts at the right of a right-to-left page, and stays plain text.
    const QLabel* title = page.findChild<QLabel*>(QStringLiteral("stockTitle"));
    EXPECT_TRUE(title->alignment() & Qt::AlignRight);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    // A long title never widens the bar: it is cut on a narrow page, whole in its tip.
    bar->setTitle(QString(200, u'W'));
    // The smallest width of the bar has to stay below the full width of 200 W's, or the title
    // would force the page wider. title() still returns the uncut text, which the tip repeats.
    EXPECT_LT(bar->minimumSizeHint().width(), title->fontMetrics().horizontalAdvance(bar->title()));
    EXPECT_EQ(title->toolTip(), bar->title());

    AppTitleBar plain(QStringLiteral("kitchen"), AppTitleBar::Back::none);
    // A bar made without a back button returns null here, so callers have to test the pointer
    // before they use it.
    EXPECT_EQ(plain.backButton(), nullptr);
}

TEST(AppComboBox, TheWheelIsLeftToThePageInsteadOfChangingTheChoice) {
    QScrollArea page;
    auto* content = new QWidget;
    content->setFixedSize(300, 2000);
    auto* box = new AppComboBox(content);
    box->addItems({QStringLiteral("Arabic"), QStringLiteral("English"), QStringLiteral("French")});
    box->setGeometry(10, 10, 200, AppComboBox::kHeight);
    page.setWidget(content);
    page.resize(320, 400);
    page.show();
    // The box starts at index 0, since filling an empty combo box selects its first item. A delta
    // of -120 is one notch down, which would usually move a plain QComboBox on to index 1.
    const QPointF at(50, 20);
    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_FALSE(wheel.isAccepted()); // so it travels on to the scroll area
}

// The width is kept between layouts; every change of what it measures must
// still be seen, whichever way the items changed.
TEST(AppComboBox, TheSizeHintFollowsEveryChangeOfItsTexts) {
    AppComboBox box;
    box.addItems({QStringLiteral("Tea"), QStringLiteral("Cake")});
    const int narrow = box.sizeHint().width();
    const QString wide = QStringLiteral("A much longer choice than any other");
    // Measures, applies one change and measures again. The hint is read before the change so that
    // a width kept from then would show up as stale afterwards. The comparison is strict, so each
    // caller must first bring the box back to a narrower state or use a longer text than before.
    const auto grows = [&](const char* how, const std::function<void()>& change) {
        const int before = box.sizeHint().width();
        change();
        EXPECT_GT(box.sizeHint().width(), before) << how;
    };
    grows("an item added", [&] { box.addItem(wide); });
    // Index 2 is the long item just added after Tea and Cake. The hint has to shrink back to the
    // exact first width, not merely stop growing.
    box.removeItem(2);
    EXPECT_EQ(box.sizeHint().width(), narrow) << "an item removed";
    grows("an item's text changed", [&] { box.setItemText(0, wide); });
    box.setItemText(0, QStringLiteral("Tea"));
    EXPECT_EQ(box.sizeHint().width(), narrow);
    grows("the placeholder", [&] { box.setPlaceholderText(wide + wide); });
    box.setPlaceholderText(QString());
    grows("a larger font", [&] {
        QFont font = box.font();
        // pixelSize() is -1 for a font set in points, and doubling that would be no valid size, so
        // 40 px is used instead. A font of 16 px becomes 32.
        font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() * 2 : 40);
        box.setFont(font);
    });
    // A default QFont drops the box's own font, so it inherits again. The width is then taken as
    // the baseline for the model changes that follow.
    box.setFont(QFont());
    const int plain = box.sizeHint().width();
    // The box becomes the model's parent and so its owner, because setModel() does not take
    // ownership.
    auto* other = new QStandardItemModel(&box);
    other->appendRow(new QStandardItem(wide));
    grows("another model", [&] { box.setModel(other); });
    // The text goes from one copy of the long name to two, and the reset below makes it three.
    // Each step is wider than the last, so grows() can tell a fresh measure from a kept one.
    grows("the model's own change", [&] { other->item(0)->setText(wide + wide); });
    grows("a reset model", [&] {
        other->clear();
        other->appendRow(new QStandardItem(wide + wide + wide));
    });
    EXPECT_GT(box.sizeHint().width(), plain);
}

TEST(FocusRing, FocusHandedOnAfterAClickShowsNoRingButTheTabKeyDoes) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* back = new AppIconButton(AppIconKind::arrowBack);
    auto* tile = new AppButton(QStringLiteral("Open"), AppButton::Variant::filled);
    auto* next = new AppButton(QStringLiteral("Save"), AppButton::Variant::filled);
    layout->addWidget(back);
    layout->addWidget(tile);
    layout->addWidget(next);
    // Like a page pushed over the tile that opened it.
    QObject::connect(tile, &QPushButton::clicked, tile, &QWidget::hide);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_FALSE(tile->isVisible());
    ASSERT_TRUE(next->hasFocus() || back->hasFocus());
    EXPECT_FALSE(back->showsFocusRing());
    EXPECT_FALSE(next->showsFocusRing());
    // A page stack gives the new page focus for no particular reason.
    back->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(back->showsFocusRing());

    // The key goes to whatever holds the focus at that moment, as real typing would. The hidden
    // tile is skipped, so Tab moves between the two buttons left, and one of them has to show its
    // ring.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(back->showsFocusRing() || next->showsFocusRing());
}

// Separate marks met from the left edge to the middle along the middle row:
// runs of pixels clearly unlike the corner's background.
int marksFromTheEdge(const QImage& image) {
    // The corner pixel stands for the background, so the picture must have nothing drawn at its
    // top left.
    const QColor background = image.pixelColor(0, 0);
    const int y = image.height() / 2;
    int marks = 0;
    bool inMark = false;
    for (int x = 0; x < image.width() / 2; ++x) {
        const QColor c = image.pixelColor(x, y);
        // Adds up the differences of the three colour channels. On white, a grey of 230 gives 3 x
        // 25 = 75 and still counts as background, while 220 gives 105 and counts as a mark. This
        // keeps faint smoothed edges from adding marks.
        const bool far = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                             std::abs(c.blue() - background.blue()) >
                         90;
        // A mark is counted only on entering it, so its thickness does not matter: far, far, near,
        // far makes two marks. Stopping at the middle keeps the right side of a ring from being
        // counted as another mark.
        if (far && !inMark) ++marks;
        inMark = far;
    }
    return marks;
}

TEST(FocusRing, TheSwitchShowsItsRingWhetherOnOrOff) {
    for (const bool on : {false, true}) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new AppButton(QStringLiteral("Before"), AppButton::Variant::text);
        auto* row = new AppSwitchRow(QStringLiteral("Show disabled staff"));
        layout->addWidget(before);
        layout->addWidget(row);
        row->setChecked(on);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        AppSwitch* toggle = row->switchButton();
        before->setFocus(Qt::TabFocusReason);
        // The baseline is taken from the same switch in the same on or off state, with the focus
        // on the button before it. The ring is then the only difference expected in the second
        // picture.
        const QImage unfocused = toggle->grab().toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(toggle->hasFocus()) << on;
        // A ring of its own, not the track's edge in another colour.
        EXPECT_EQ(marksFromTheEdge(toggle->grab().toImage()), marksFromTheEdge(unfocused) + 1) << on;
    }
}

// Scrolling containers hand Tab on to the controls they hold: focus on the
// container itself would show nowhere.
TEST(FocusRing, TabSkipsTheScrollingContainersOfPagesChipRowsAndDialogs) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* column = new QWidget;
    auto* fields = new QVBoxLayout(column);
    auto* field = new AppTextField(QStringLiteral("Search"));
    fields->addWidget(field);
    layout->addWidget(pageScroll(column));
    auto* chips = new AppChipScroller;
    auto* chip = new AppChip(QStringLiteral("Drinks"));
    chips->setWidget(chip);
    layout->addWidget(chips);
    auto* done = new AppButton(QStringLiteral("Done"), AppButton::Variant::filled);
    layout->addWidget(done);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->lineEdit()->setFocus(Qt::TabFocusReason);
    // The list starts with the edit and gains one entry for each Tab. A container that took focus
    // would appear as an extra entry and push the later ones back. The third Tab wraps round to
    // the edit, which shows that no further stop lies behind the last button.
    QList<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, (QList<QWidget*>{field->lineEdit(), chip, done, field->lineEdit()}));

    AppDialog dialog(QStringLiteral("Add staff member"));
    auto* form = new QWidget;
    auto* name = new QLineEdit(form);
    auto* scroll = new QScrollArea;
    scroll->setWidget(form);
    dialog.setContent(scroll);
    AppButton* save = dialog.addAction(QStringLiteral("Save"), AppButton::Variant::filled, QDialog::Accepted);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    name->setFocus(Qt::TabFocusReason);
    // Starts the list anew for the dialog, which holds two stops: two Tabs lead to the Save button
    // and back to the name. The scroll area between them must not appear.
    visited = {name};
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, (QList<QWidget*>{name, save, name}));
}

// A cut Latin name ends in its ellipsis on the right on a page of either
// direction, and an Arabic one on the left: the ellipsis inks only the
// bottom of the line, a letter also its top.
TEST(ElidedLabel, TheEllipsisEndsTheTextInItsOwnDirection) {
    struct Case {
        const char* text;
        Qt::LayoutDirection page;
        bool ellipsisOnTheRight;
    };
    // The texts are far wider than the 120 px label, so each one is cut. The Latin name runs in
    // both page directions to show that the text, not the page, decides the side of the ellipsis.
    const Case cases[] = {
        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", Qt::LeftToRight, true},
        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", Qt::RightToLeft, true},
        {"ككككككككككككككككككككككككككككككككككككككككككككك", Qt::RightToLeft, false},
    };
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    for (const Case& c : cases) {
        // As the application sets it for the language.
        QGuiApplication::setLayoutDirection(c.page);
        ElidedLabel label;
        label.setLayoutDirection(c.page);
        label.setText(QString::fromUtf8(c.text));
        label.resize(120, 30);
        // Black on a filled white background makes ink easy to tell by its grey value: below 128
        // is ink, whatever theme or palette was in force.
        QPalette palette = label.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        label.setPalette(palette);
        label.setAutoFillBackground(true);
        const QImage image = label.grab().toImage();
        // Ink at the top of the line in each of the first and last inked columns.
        int first = -1, last = -1;
        // Looks down one column for ink in the rows from "from" up to but not including "to".
        const auto inked = [&](int x, int from, int to) {
            for (int y = from; y < to; ++y)
                if (qGray(image.pixel(x, y)) < 128) return true;
            return false;
        };
        // Finds the outermost inked columns, so the empty margin beside the text does not matter.
        // If nothing was drawn, first stays -1 and the assertion below stops the test.
        for (int x = 0; x < image.width(); ++x)
            if (inked(x, 0, image.height())) {
                if (first < 0) first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << c.text;
        const int topHalf = image.height() / 2;
        const auto tallNear = [&](int from, int to) {
            for (int x = from; x <= to; ++x)
                if (inked(x, 0, topHalf)) return true;
            return false;
        };
        // The label is 30 px high, so topHalf is 15. A side counts as dots when its three
        // outermost columns, starting at the inked edge, have no ink in rows 0 to 14. Three
        // columns allow for a letter whose very edge does not reach the top.
        const bool leftIsDots = !tallNear(first, first + 2);
        const bool rightIsDots = !tallNear(last - 2, last);
        EXPECT_EQ(rightIsDots, c.ellipsisOnTheRight) << c.page;
        EXPECT_EQ(leftIsDots, !c.ellipsisOnTheRight) << c.page;
    }
}

TEST(AppSegmentedControl, ClickAndArrowsChooseMirroredInRightToLeft) {
    AppSegmentedControl control({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")});
    control.resize(300, 40);
    control.show();
    QSignalSpy spy(&control, &AppSegmentedControl::currentIndexChanged);
    // Three segments share 300 px, so x = 250 falls in the third one, index 2. After the direction
    // changes, the same point lies in the first segment and chooses index 0.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(250, 20));
    EXPECT_EQ(control.currentIndex(), 2);

    control.setLayoutDirection(Qt::RightToLeft);
    EXPECT_LT(control.segmentRect(2).left(), control.segmentRect(0).left());
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(250, 20));
    EXPECT_EQ(control.currentIndex(), 0);
    QTest::keyClick(&control, Qt::Key_Left); // forward in right-to-left
    EXPECT_EQ(control.currentIndex(), 1);
    // The choices were 2, 0 and 1, one signal each. Changing the direction between them must not
    // send a signal, because the chosen index stays the same.
    EXPECT_EQ(spy.count(), 3);
}

// A part of a card painted again (under a toast or a sheet coming in) looks
// exactly as when the whole card is painted: its inside, its outline and its
// round corners.
TEST(AppCard, APartPaintedAgainMatchesTheWholeCard) {
    AppThemeController theme(AppFlavor::retail, AppThemeController::Mode::light);
    // Clears the application's style sheet at the end, so the theme's look does not stay on for
    // later tests.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    AppCard card;
    card.resize(300, 160);
    // The part is used both as the source region and, by its top left, as the target offset, so it
    // lands where it lies on the card. DrawChildren alone leaves out the window background, which
    // would otherwise fill the corners outside the rounding.
    const auto paint = [&](QImage& image, const QRect& part) {
        card.render(&image, part.topLeft(), QRegion(part), QWidget::DrawChildren);
    };
    QImage whole(card.size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    paint(whole, card.rect());
    // Both checks guard the comparison below: the corner has to be transparent, and the bottom
    // row, 159 of 160, has to differ from the inside. Without visible corners and an outline, the
    // parts would match without proving much.
    ASSERT_EQ(whole.pixelColor(0, 0).alpha(), 0) << "outside the round corner";
    ASSERT_NE(whole.pixelColor(150, 159), whole.pixelColor(150, 80)) << "the outline";
    const struct {
        const char* name;
        QRect part;
    } parts[] = {
        {"under a toast", QRect(40, 60, 220, 40)},
        {"down to the bottom outline", QRect(20, 150, 260, 10)},
        {"at a round corner", QRect(2, 2, 38, 38)},
        {"across the side outlines", QRect(0, 60, 300, 40)},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        QImage again = whole;
        QPainter clear(&again);
        // Source mode replaces the pixels. In the default mode, drawing transparent over them
        // would change nothing, the old picture would remain, and the comparison would pass
        // without a repaint.
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(p.part, Qt::transparent);
        // The painter has to end here, because the card paints into the same image next and an
        // image takes one painter at a time.
        clear.end();
        paint(again, p.part);
        // The whole image is compared, not just the part, so paint that spills outside the
        // requested region fails too.
        EXPECT_EQ(again, whole);
    }
}

TEST(AppRowCard, LongTitlesStayOnOneLineAndOnlyTheBodyTaps) {
    int taps = 0;
    AppRowCard card(new QWidget, QStringLiteral("Short"), QStringLiteral("#1"), [&taps] { ++taps; });
    auto* more = new AppIconButton(AppIconKind::moreHoriz);
    int menus = 0;
    QObject::connect(more, &QAbstractButton::clicked, [&menus] { ++menus; });
    card.addTrailing(more);
    card.resize(260, card.sizeHint().height());
    card.show();
    // The height with a short title is the measure for one line. The hint has to stay the same
    // after the long name is set, which it would not if the title wrapped.
    const int oneLine = card.sizeHint().height();
    const QString longName = QStringLiteral("A very long table name by the terrace window, far side");
    card.titleLabel()->setText(longName);
    EXPECT_EQ(card.sizeHint().height(), oneLine);
    EXPECT_LE(card.minimumSizeHint().width(), 260) << "a long name must not widen the card";
    // The title may be shown cut, but text() still has to return the whole name.
    EXPECT_EQ(card.titleLabel()->text(), longName);

    // The button sits inside the card, so its click is tried first, while taps is still 0. A press
    // passed on to the card would open the menu and tap the row at once. The click on the title
    // then has to count as a tap on the card.
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(taps, 0);
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.titleLabel()->geometry().center());
    EXPECT_EQ(taps, 1);
}

// A table tile is a row card held at 78 px: the bottoms of g, p and y of its
// title must still show, at the usual and at a large size, in either script.
TEST(AppRowCard, TheTitleShowsItsWholeInkAtTheTilesHeight) {
    AppThemeController theme(AppFlavor::restaurant, AppThemeController::Mode::light);
    struct Case {
        const char* title;
        Qt::LayoutDirection page;
        // 0 keeps the label's own font size; 24 stands for the large setting and comes with a
        // taller card of 102 px.
        int pixels;
        int height;
    };
    const Case cases[] = {
        {"Takeaway gpy", Qt::LeftToRight, 0, 78},
        {"Takeaway gpy", Qt::RightToLeft, 0, 78},
        {"\u0637\u0627\u0648\u0644\u0629 \u0627\u0644\u062d\u062f\u064a\u0642\u0629", Qt::RightToLeft, 0, 78},
        {"Takeaway gpy", Qt::LeftToRight, 24, 102},
        {"\u0637\u0627\u0648\u0644\u0629 \u0627\u0644\u062d\u062f\u064a\u0642\u0629", Qt::RightToLeft, 24,
         102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SCOPED_TRACE(c.pixels);
        QWidget window;
        window.setLayoutDirection(c.page);
        auto* layout = new QVBoxLayout(&window);
        auto* number = new QWidget;
        number->setFixedSize(44, 44);
        auto* card = new AppRowCard(number, QString::fromUtf8(c.title), QStringLiteral("#1"), {});
        card->addTrailing(new AppIconButton(AppIconKind::moreHoriz));
        if (c.pixels) {
            QFont font = card->titleLabel()->font();
            font.setPixelSize(c.pixels);
            card->titleLabel()->setFont(font);
        }
        // The height is forced from outside, as a tile does it, so the card cannot grow to suit
        // its title and has to share out the space it is given.
        card->setFixedHeight(c.height);
        layout->addWidget(card);
        layout->addStretch(1);
        window.resize(420, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ElidedLabel* title = card->titleLabel();
        // Both heights are taken for the same text and font. A title cut at the top or bottom
        // would show less ink than the uncut one, and the message then tells whether the label got
        // less height than its hint.
        EXPECT_EQ(shownInkHeight(title), uncutInkHeight(title->text(), title->font()))
            << "label " << title->height() << " px, hint " << title->sizeHint().height();
    }
}

TEST(AppNavigation, RailAndBarSwitchDestinationsAndBadgesCap) {
    const QList<AppNavDestination> destinations = {{QIcon(), QStringLiteral("Sales")},
                                                   {QIcon(), QStringLiteral("Orders")},
                                                   {QIcon(), QStringLiteral("More")}};
    AppNavigationRail rail(destinations);
    rail.resize(80, 400);
    rail.show();
    // The click point is taken from destinationRect(), so the test follows the rail's layout. Down
    // then moves on by one, from index 1 to the last one, 2.
    QTest::mouseClick(&rail, Qt::LeftButton, {}, rail.destinationRect(1).center());
    EXPECT_EQ(rail.currentIndex(), 1);
    QTest::keyClick(&rail, Qt::Key_Down);
    EXPECT_EQ(rail.currentIndex(), 2);

    AppBottomBar bar(destinations);
    bar.resize(360, 80);
    bar.setLayoutDirection(Qt::RightToLeft);
    bar.show();
    EXPECT_GT(bar.destinationRect(0).left(), bar.destinationRect(2).left()); // first on the right
    // Mirrored, the last destination is leftmost. Three destinations share 360 px, about 120 each,
    // so x = 20 falls on index 2.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(20, 40));
    EXPECT_EQ(bar.currentIndex(), 2);
    bar.setBadge(1, 7);
    EXPECT_EQ(bar.destination(1).badge, 7);
    EXPECT_EQ(badgeText(7), QStringLiteral("7"));
    // Counts of three digits are shortened so the badge stays small: 7 is shown as it is and 100
    // becomes "99+".
    EXPECT_EQ(badgeText(100), QStringLiteral("99+"));
}

TEST(AppSwitchRow, TheWholeRowToggles) {
    AppSwitchRow row(QStringLiteral("Sounds"), QStringLiteral("Play a tone after each scan"));
    row.resize(400, 64);
    row.show();
    QSignalSpy spy(&row, &AppSwitchRow::toggled);
    // The first click lands on the text side of the row, the second straight on the switch. Two
    // signals in total show that a click on the switch is not handled once by it and again by the
    // row, which would undo the change.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_TRUE(row.isChecked());
    QTest::mouseClick(row.switchButton(), Qt::LeftButton);
    EXPECT_FALSE(row.isChecked());
    EXPECT_EQ(spy.count(), 2);
}

TEST(AppBottomSheet, ScrimClickAndEscapeClose) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // A QPointer turns null when the sheet is deleted, so the checks after closing stay valid
    // whether the sheet is hidden or already gone.
    QPointer<AppBottomSheet> sheet = AppBottomSheet::open(&window, new QLabel(QStringLiteral("Cart")), 400);
    ASSERT_TRUE(sheet);
    // The sheet stands on the bottom edge and is centred: y = 600 - 400 = 200 and x = (800 - 640)
    // / 2 = 80. So the click at y 300 hits the sheet and the one at y 100 hits the scrim above it.
    EXPECT_EQ(sheet->sheetRect(), QRect(80, 200, 640, 400));
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(400, 300)); // on the sheet: stays
    EXPECT_TRUE(sheet && sheet->isVisible());
    QSignalSpy closed(sheet.data(), &AppBottomSheet::closed);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(400, 100)); // on the scrim
    EXPECT_EQ(closed.count(), 1);

    sheet = AppBottomSheet::open(&window, new QLabel(QStringLiteral("Cart")), 2000);
    EXPECT_EQ(sheet->sheetRect().height(), 600); // never taller than the window
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

// Whatever holds the keys in an open sheet, and even when they were left on
// the page under it, nothing under the sheet acts on a key: not a dialog's
// default button, not a shortcut of the window, not a field.
TEST(AppBottomSheet, NothingUnderAnOpenSheetActsOnAKey) {
    enum class Under { dialog, window };
    enum class Holder { sheet, field, button, pageUnder };
    quint64 pressedAt = 1'000'000;
    for (const Under under : {Under::dialog, Under::window}) {
        for (const Holder holder : {Holder::sheet, Holder::field, Holder::button, Holder::pageUnder}) {
            for (const SheetKey key : kSheetKeys) {
                SCOPED_TRACE(testing::Message() << "under " << int(under) << ", keys on " << int(holder)
                                                << ", " << keyName(key));
                std::unique_ptr<QWidget> host;
                // Adds up each reaction that could come from below the sheet: a clicked default
                // button, an accepted dialog, a shortcut or Return in the page's field. One
                // counter is enough, since it has to stay at 0 while the sheet is open.
                int acted = 0;
                if (under == Under::dialog) {
                    auto* dialog = new QDialog;
                    auto* ok = new QPushButton(QStringLiteral("Complete sale"), dialog);
                    // A dialog clicks its default button when Return reaches it. Acceptance is
                    // counted apart from the click, so a dialog that closes by another way is
                    // noticed as well.
                    ok->setDefault(true);
                    QObject::connect(ok, &QPushButton::clicked, [&acted] { ++acted; });
                    QObject::connect(dialog, &QDialog::accepted, [&acted] { ++acted; });
                    host.reset(dialog);
                } else {
                    host = std::make_unique<QWidget>();
                    // Qt tries a window's shortcuts before it delivers the key press to the
                    // focused widget. A sheet that merely swallowed key presses would therefore be
                    // too late to stop these.
                    for (const QKeySequence& shortcut :
                         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                          QKeySequence(Qt::Key_Space)}) {
                        auto* s = new QShortcut(shortcut, host.get());
                        QObject::connect(s, &QShortcut::activated, [&acted] { ++acted; });
                    }
                }
                auto* page = new QLineEdit(host.get());
                QObject::connect(page, &QLineEdit::returnPressed, [&acted] { ++acted; });
                host->resize(800, 600);
                host->show();
                QApplication::setActiveWindow(host.get());
                ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));

                auto* content = new QWidget;
                auto* column = new QVBoxLayout(content);
                auto* field = new QLineEdit(content);
                auto* button = new QPushButton(QStringLiteral("Add & select"), content);
                column->addWidget(field);
                column->addWidget(button);
                QPointer<AppBottomSheet> sheet = AppBottomSheet::open(host.get(), content, 300);
                ASSERT_TRUE(sheet);
                // The keys go to one of four places. The last is the field under the sheet,
                // focused after the sheet has opened, as when focus was left behind or taken back.
                QWidget* keys = sheet;
                if (holder == Holder::field) keys = field;
                if (holder == Holder::button) keys = button;
                if (holder == Holder::pageUnder) keys = page;
                keys->setFocus(Qt::OtherFocusReason);

                pressSheetKey(keys, key, QStringLiteral("2001"), pressedAt);
                // Lets queued work run before the counter is read, so a reaction that comes a
                // moment later is not missed.
                QCoreApplication::processEvents();
                EXPECT_EQ(acted, 0);
                EXPECT_TRUE(host->isVisible());
                EXPECT_EQ(page->text(), QString());
                ASSERT_TRUE(sheet);
                sheet->dismiss();
                // Deletions asked for with deleteLater() wait for their event loop, which this
                // test does not return to. Sending them by hand removes a sheet deleted that way
                // before the keys are tried on the page.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // Closed, the sheet lets the keys through again.
                page->setFocus(Qt::OtherFocusReason);
                // The counter check after this key shows that the connections work, so the 0 above
                // came from the sheet and not from a dead setup. More than one is allowed: in the
                // dialog, Return can count for the field and for the default button.
                QTest::keyClick(page, Qt::Key_Return);
                EXPECT_GT(acted, 0);
            }
        }
    }
}

// A busy ring turns only while it can be seen: not under a sheet, not hidden.
// One in the sheet on top turns.
TEST(AppButton, TheBusyRingTurnsOnlyWhileItCanBeSeen) {
    using namespace std::chrono_literals;
    // Lets the test move animation time by hand with advance(), without waiting. Declared first,
    // it is destroyed after the widgets.
    FakeWidgetTime time;
    QWidget window;
    window.resize(800, 600);
    auto* publish = new AppButton(QStringLiteral("Publish"), AppButton::Variant::filled, &window);
    window.show();
    publish->setBusy(true);
    auto* ring = publish->findChild<AppAnimation*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isRunning());

    auto* content = new QWidget;
    auto* inSheet = new AppButton(QStringLiteral("Add & select"), AppButton::Variant::filled, content);
    QPointer<AppBottomSheet> sheet = AppBottomSheet::open(&window, content, 300);
    inSheet->setBusy(true);
    auto* sheetRing = inSheet->findChild<AppAnimation*>();
    ASSERT_NE(sheetRing, nullptr);
    EXPECT_FALSE(ring->isRunning());
    EXPECT_TRUE(sheetRing->isRunning());
    // Keeps the ring's position when covered. If it is the same after 200 ms, the ring has really
    // stopped and is not just reported as stopped.
    const qreal held = ring->value();
    time.advance(200ms);
    EXPECT_EQ(ring->value(), held);

    // Opened from a button inside the first sheet, so there are now three layers. Dismissing the
    // top one frees only the layer right below it: the ring in the sheet turns again, while the
    // page's ring stays still under the remaining sheet.
    QPointer<AppBottomSheet> over = AppBottomSheet::open(inSheet, new QLabel(QStringLiteral("More")), 200);
    EXPECT_FALSE(sheetRing->isRunning());
    over->dismiss();
    EXPECT_TRUE(sheetRing->isRunning());
    EXPECT_FALSE(ring->isRunning());

    sheet->dismiss();
    EXPECT_TRUE(ring->isRunning());
    time.advance(200ms);
    // Shows that the ring really moves on after resuming. This holds as long as 200 ms is not a
    // whole number of turns, which would bring back the same value.
    EXPECT_NE(ring->value(), held);

    publish->hide();
    EXPECT_FALSE(ring->isRunning());
    publish->show();
    EXPECT_TRUE(ring->isRunning());
    publish->setBusy(false);
    EXPECT_FALSE(ring->isRunning());
    // The window is hidden before the button becomes busy, so the ring must not start yet. It has
    // to be started by the later show, with no second call to setBusy().
    window.hide();
    publish->setBusy(true);
    EXPECT_FALSE(ring->isRunning());
    window.show();
    EXPECT_TRUE(ring->isRunning());
}

// The window keeps the language it started with until something changes it;
// the page that opens the sheet has the chosen one.
TEST(AppBottomSheet, TheSheetSpeaksThePagesLanguage) {
    QWidget window;
    window.setLocale(QLocale(QLocale::English));
    window.resize(800, 600);
    auto* page = new QWidget(&window);
    page->setLocale(QLocale(QLocale::German));
    window.show();
    // The content is made without a parent and so starts with the default locale. Opening from the
    // page, not from the window, is what has to give it German; the window around both of them is
    // still English.
    auto* content = new QLabel;
    QPointer<AppBottomSheet> sheet = AppBottomSheet::open(page, content, 300);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(content->locale().language(), QLocale::German);
    EXPECT_EQ(textsFor(content).close(), QStringLiteral("Schließen"));
    sheet->dismiss();
}

TEST(AppDialog, AScrollingBodyShowsTheDialogSurface) {
    AppDialog dialog(QStringLiteral("Erase all local data?"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(new QLabel(QStringLiteral("x")));
    scroll->setFixedSize(360, 120);
    dialog.setContent(scroll);
    dialog.show();
    const QImage image = dialog.grab().toImage();
    // One point lies inside the scroll area, far to the right of the short "x", and the other 4 px
    // above the area on the dialog itself. Equal colours mean that the area paints no background
    // of its own over the dialog's surface.
    const QPoint inBody = scroll->mapTo(&dialog, QPoint(300, 100));
    const QPoint besideBody = scroll->mapTo(&dialog, QPoint(300, -4));
    EXPECT_EQ(image.pixel(inBody), image.pixel(besideBody));
}

// A phone-wide window shows the dialog over its middle, not shifted by a
// window frame the dialog does not have.
TEST(AppDialog, OpensCentredOverItsWindow) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget window;
        window.setLayoutDirection(direction);
        // The window's middle is at x = 409 and y = 499 by QRect's whole-number rounding. The
        // dialog's middle may be off by 1, because an odd and an even size cannot share an exact
        // centre.
        window.setGeometry(200, 100, 420, 800);
        window.show();
        auto* dialog = new AppDialog(QStringLiteral("Add table"), &window);
        auto* name = new AppTextField(QStringLiteral("Table name"));
        name->setMinimumWidth(320);
        dialog->setContent(name);
        dialog->addAction(QStringLiteral("Cancel"), AppButton::Variant::text, QDialog::Rejected);
        dialog->addAction(QStringLiteral("Add"), AppButton::Variant::filled, QDialog::Accepted);
        // open() returns at once, unlike exec(), so the events are run by hand to let the size and
        // position settle before they are read.
        dialog->open();
        QApplication::processEvents();
        const QRect shown = dialog->geometry();
        EXPECT_LE(shown.width(), window.width());
        EXPECT_NEAR(shown.center().x(), window.geometry().center().x(), 1) << direction;
        EXPECT_NEAR(shown.center().y(), window.geometry().center().y(), 1) << direction;
    }
}

// Without a compositor a translucent window's corners are black: the window
// takes the card's shape, whatever size it grows to.
TEST(AppDialog, TheWindowHasTheCardsRoundedShape) {
    AppDialog dialog(QStringLiteral("Add table"));
    dialog.setContent(new AppTextField(QStringLiteral("Table name")));
    // The same dialog is resized from the small to the large size, so a shape worked out only at
    // the first showing would fail in the second round.
    for (const QSize size : {QSize(320, 200), QSize(560, 420)}) {
        dialog.resize(size);
        dialog.show();
        QApplication::processEvents();
        const QRegion shape = dialog.mask();
        const QRect r = dialog.rect();
        for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            EXPECT_FALSE(shape.contains(corner)) << size.width() << " " << corner.x() << "," << corner.y();
        // A widget without a mask reports an empty region, which contains no corner either, so the
        // corner checks alone would pass. The centre and the points 1 px inside the top and left
        // edges show that there is a mask and that it cuts off little more than the corners.
        EXPECT_TRUE(shape.contains(r.center()));
        EXPECT_TRUE(shape.contains(QPoint(r.center().x(), r.top() + 1)));
        EXPECT_TRUE(shape.contains(QPoint(r.left() + 1, r.center().y())));
    }
}

TEST(AppDialog, ActionsCloseWithTheirResult) {
    AppDialog dialog(QStringLiteral("Delete product?"));
    dialog.setContent(new QLabel(QStringLiteral("This cannot be undone.")));
    dialog.addAction(QStringLiteral("Cancel"), AppButton::Variant::text, QDialog::Rejected);
    AppButton* yes =
        dialog.addAction(QStringLiteral("Delete"), AppButton::Variant::filled, QDialog::Accepted);
    // exec() blocks until the dialog closes, so the click has to be arranged beforehand. The zero
    // timer fires once the dialog's own event loop runs, and that click is what makes exec()
    // return.
    QTimer::singleShot(0, yes, [yes] { QTest::mouseClick(yes, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST(AppChip, LeavesRoomForItsWholeLabelAtAnyFontSize) {
    for (const int pixels : {14, 24, 40}) {
        SCOPED_TRACE(pixels);
        AppChip chip(QStringLiteral("Bakery Gyros"));
        QFont font = chip.font();
        font.setPixelSize(pixels);
        chip.setFont(font);
        // Taken after the font is set, so the hint has to come from the current font. A fixed 32
        // px suits the usual 14 px text but would cut a label of 40 px.
        const QSize hint = chip.sizeHint();
        EXPECT_GE(hint.height(), QFontMetrics(font).height() + 2);
        EXPECT_GE(hint.width(), QFontMetrics(font).horizontalAdvance(chip.text()));
        if (pixels == 14) EXPECT_EQ(hint.height(), 32) << "the usual chip keeps its height";
    }
}

// A row of chips wider than its place shows its scroll bar under the chips,
// never over their lower part, and gives the room back when everything fits.
TEST(AppChipScroller, ItsScrollBarTakesRoomOfItsOwnBelowTheChips) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* scroller = new AppChipScroller;
    scroller->setRowHeight(48);
    auto* row = new QWidget;
    auto* chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    QList<AppChip*> all;
    for (const char* name : {"Bakery", "Beverages", "Dairy", "Frozen", "Pantry", "Produce", "Unpaid"}) {
        all << new AppChip(QString::fromUtf8(name));
        chips->addWidget(all.last());
    }
    scroller->setWidget(row);
    layout->addWidget(scroller);
    layout->addStretch(1);
    // True when each chip lies within the viewport's height. bottom() is the last row inside the
    // chip, so 47 still fits a viewport of 48. Left and right are not checked, since chips
    // scrolled out sideways are expected.
    const auto chipsWhole = [&] {
        for (AppChip* chip : all) {
            const QRect inView(chip->mapTo(scroller->viewport(), QPoint()), chip->size());
            if (inView.top() < 0 || inView.bottom() >= scroller->viewport()->height()) return false;
        }
        return true;
    };
    // The first width needs the bar, the second does not, and the third needs it again, so both
    // the appearing and the giving back of its room are seen on one scroller.
    for (const int width : {260, 2000, 260}) {
        SCOPED_TRACE(width);
        window.resize(width, 300);
        window.show();
        // Showing or hiding the bar changes the scroller's height, which can call for another
        // layout. Several rounds let these follow-up changes finish before anything is measured.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        const bool scrolls = width < 1000;
        EXPECT_EQ(scroller->horizontalScrollBar()->isVisible(), scrolls);
        EXPECT_TRUE(chipsWhole());
        EXPECT_GE(scroller->viewport()->height(), 48);
        // With the bar hidden, the scroller has to return to exactly the row height. With it
        // shown, only the viewport is held to at least 48, and the bar comes on top of that.
        if (!scrolls) EXPECT_EQ(scroller->height(), 48);
        if (scrolls) {
            const QScrollBar* scrollBar = scroller->horizontalScrollBar();
            // The bar and the chips are both mapped to the scroller's coordinates, since their own
            // positions belong to different parents and could not be compared directly.
            const QRect bar(scrollBar->mapTo(scroller, QPoint()), scrollBar->size());
            for (AppChip* chip : all)
                EXPECT_FALSE(QRect(chip->mapTo(scroller, QPoint()), chip->size()).intersects(bar))
                    << chip->text().toStdString();
        }
    }
}

// The lines of a label's text as Qt wraps them at the label's width.
QStringList wrappedLines(const QLabel* label) {
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // createLine() gives an invalid line once the text is used up. The width has to be set on each
    // line before its length is read, because that is what decides where it breaks.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        // U+2060 is an invisible joiner that forbids a line break. It is taken out so that a line
        // can be compared with the plain number, and trimming drops the space left at a break.
        lines << label->text().mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).trimmed();
    }
    layout.endLayout();
    return lines;
}

// A narrow dialog wraps its title between words, never inside a sale number.
TEST(AppDialog, TheTitleWrapsBetweenWordsAndKeepsASaleNumberWhole) {
    // The hyphens in the number are places where a line may normally break, so plain word wrapping
    // alone could split it.
    const QString number = QStringLiteral("#QV-T1-00001");
    for (const QString& title :
         {QStringLiteral("Refund sale #QV-T1-00001?"), QStringLiteral("Rückerstattungsverkauf #QV-T1-00001?"),
          QStringLiteral("رد أموال البيع #QV-T1-00001؟")}) {
        SCOPED_TRACE(title.toStdString());
        AppDialog dialog(title);
        dialog.setContent(new QLabel(QStringLiteral("x")));
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("appDialogTitle"));
        ASSERT_NE(label, nullptr);
        for (const int width : {280, 320, 360, 420, 560}) {
            dialog.setFixedWidth(width);
            dialog.show();
            QCoreApplication::processEvents();
            const QStringList lines = wrappedLines(label);
            // One line with "QV" shows that the number appears once, but a break after "#QV-"
            // would still pass. The second check closes that gap by asking for a line that holds
            // the whole number.
            EXPECT_EQ(lines.filter(QStringLiteral("QV")).size(), 1)
                << width << ": " << lines.join(u'|').toStdString();
            EXPECT_EQ(lines.filter(number).size(), 1) << width << ": " << lines.join(u'|').toStdString();
        }
    }
}

} // namespace
} // namespace quorvane::test
