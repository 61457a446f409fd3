#include "core/widgets/app_snack_bar.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_navigation.h"

#include "core/theme/app_theme_controller.h"
#include "support/fake_scheduler.h"
#include "support/fake_widget_time.h"
#include "support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using namespace std::chrono_literals;

class SnackBarTest : public ::testing::Test {
protected:
    SnackBarTest() {
        AppSnackBar::setScheduler(&timers);
        window.resize(1000, 700);
        window.show();
    }
    ~SnackBarTest() override { AppSnackBar::setScheduler(nullptr); }

    FakeClock clock;
    FakeScheduler timers{clock};
    QWidget window;
};

TEST_F(SnackBarTest, ANewToastReplacesTheOldAndKeepsItsOwnFullDuration) {
    AppSnackBar::error(&window, QStringLiteral("first"));
    QPointer<AppToast> first = AppSnackBar::current();
    ASSERT_TRUE(first);
    timers.advance(1s);
    AppSnackBar::error(&window, QStringLiteral("second"));
    AppToast* second = AppSnackBar::current();
    ASSERT_NE(second, first.data());
    EXPECT_TRUE(!first || first->isHidden()); // gone at once
    // The second's end and its keeping clear of buttons; the first's were cancelled.
    EXPECT_EQ(timers.pendingCount(), 2);

    timers.advance(4999ms); // 4 s after the first toast's end: it must not remove the second
    EXPECT_EQ(AppSnackBar::current(), second);
    timers.advance(1ms);
    EXPECT_EQ(AppSnackBar::current(), nullptr);
}

TEST_F(SnackBarTest, DismissTakesAwayOnlyTheToastStillOnScreen) {
    AppSnackBar::error(&window, QStringLiteral("first"));
    QPointer<AppToast> first = AppSnackBar::current();
    AppSnackBar::success(&window, QStringLiteral("second"));
    AppToast* second = AppSnackBar::current();
    AppSnackBar::dismiss(first); // replaced already: the second stays
    AppSnackBar::dismiss(nullptr);
    EXPECT_EQ(AppSnackBar::current(), second);

    AppSnackBar::dismiss(second);
    EXPECT_EQ(AppSnackBar::current(), nullptr);
    EXPECT_EQ(timers.pendingCount(), 0);
}

struct DurationCase {
    const char* name;
    AppSnackKind kind;
    std::optional<std::chrono::milliseconds> given;
    std::chrono::milliseconds expected;
};

const DurationCase kDurations[] = {
    {"Success", AppSnackKind::success, std::nullopt, 3s}, {"Error", AppSnackKind::error, std::nullopt, 5s},
    {"Warning", AppSnackKind::warning, std::nullopt, 3s}, {"Info", AppSnackKind::info, std::nullopt, 3s},
    {"InfoWithDuration", AppSnackKind::info, 5s, 5s},
};

class SnackBarDuration : public SnackBarTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(SnackBarDuration, StaysExactlyItsDuration) {
    const auto& c = GetParam();
    AppSnackBar::show(&window, QStringLiteral("Saved"), c.given, c.kind);
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->kind(), c.kind);
    timers.advance(c.expected - 1ms);
    EXPECT_NE(AppSnackBar::current(), nullptr);
    timers.advance(1ms);
    EXPECT_EQ(AppSnackBar::current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(, SnackBarDuration, ::testing::ValuesIn(kDurations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SnackBarTest, KindsTakeTheirColours) {
    AppThemeController controller(AppFlavor::restaurant, AppThemeController::Mode::light);
    const struct {
        AppSnackKind kind;
        QRgb background, foreground;
    } expected[] = {
        {AppSnackKind::success, 0xFF10B981, 0xFFFFFFFF},
        {AppSnackKind::error, 0xFFEF4444, 0xFFFFFFFF},
        {AppSnackKind::warning, 0xFFF59E0B, 0xFF1F2937},
        {AppSnackKind::info, 0xFFA33A24, 0xFFFFFFFF},
    };
    for (const auto& e : expected) {
        AppSnackBar::show(&window, QStringLiteral("x"), std::nullopt, e.kind);
        EXPECT_EQ(AppSnackBar::current()->background().rgba(), e.background);
        EXPECT_EQ(AppSnackBar::current()->foreground().rgba(), e.foreground);
    }
    qApp->setStyleSheet(QString());
}

TEST_F(SnackBarTest, SitsAtTheBottomCentreAtMost640Wide) {
    AppSnackBar::success(&window, QStringLiteral("Sale completed"));
    AppToast* toast = AppSnackBar::current();
    ASSERT_TRUE(waitUntil([&] { return toast->entranceFinished(); }));
    EXPECT_EQ(toast->width(), 640);
    EXPECT_NEAR(toast->geometry().center().x(), window.width() / 2, 1);
    EXPECT_LE(toast->geometry().bottom(), window.height() - 16 + 3);
    EXPECT_GE(toast->geometry().bottom(), window.height() - 16);

    window.resize(300, 500); // narrow: 16 px from each side
    EXPECT_EQ(toast->width(), 300 - 32);
    EXPECT_EQ(toast->x(), 16);
    // The rest of the window stays reachable.
    EXPECT_FALSE(toast->geometry().contains(QPoint(150, 100)));
}

// A narrow window's bottom navigation stays visible and usable under a toast,
// also when the bar comes and goes with the width.
TEST_F(SnackBarTest, SitsAboveTheBottomNavigation) {
    window.resize(420, 700);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QWidget(&window), 1);
    auto* bar = new AppBottomBar({{QIcon(), QStringLiteral("Kitchen")}, {QIcon(), QStringLiteral("Orders")}},
                                 &window);
    column->addWidget(bar);
    QApplication::processEvents();
    ASSERT_GT(bar->height(), 0);

    AppSnackBar::success(&window, QStringLiteral("Order updated"));
    AppToast* toast = AppSnackBar::current();
    ASSERT_TRUE(waitUntil([&] { return toast->entranceFinished(); }));
    const auto barTop = [&] { return bar->geometry().top(); };
    EXPECT_LE(toast->geometry().bottom(), barTop() - 16 + 3);
    EXPECT_GE(toast->geometry().bottom(), barTop() - 16);

    window.resize(420, 500);
    QApplication::processEvents();
    EXPECT_LE(toast->geometry().bottom(), barTop() - 16 + 3);

    bar->hide();
    QApplication::processEvents();
    EXPECT_GE(toast->geometry().bottom(), window.height() - 16);
}

// A window of 700 px with its navigation rail: the toast sits over the page
// beside the rail, never over its destinations, on either side.
TEST_F(SnackBarTest, SitsBesideTheNavigationRail) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction);
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(700, 600);
        auto* row = new QHBoxLayout(&page);
        row->setContentsMargins(0, 0, 0, 0);
        auto* rail = new AppNavigationRail(
            {{QIcon(), QStringLiteral("Orders")}, {QIcon(), QStringLiteral("Dashboard")}}, &page);
        row->addWidget(rail);
        row->addWidget(new QWidget(&page), 1);
        page.show();
        QApplication::processEvents();
        ASSERT_GT(rail->width(), 0);

        AppSnackBar::info(&page, QStringLiteral("Spaghetti is now Preparing"), 5s);
        AppToast* toast = AppSnackBar::current();
        ASSERT_TRUE(waitUntil([&] { return toast->entranceFinished(); }));
        EXPECT_FALSE(toast->geometry().intersects(rail->geometry()));
        const QRect railArea = rail->geometry();
        const QRect pageArea = direction == Qt::LeftToRight
                                   ? QRect(QPoint(railArea.right() + 1, 0), QPoint(page.width() - 1, 0))
                                   : QRect(QPoint(0, 0), QPoint(railArea.left() - 1, 0));
        EXPECT_NEAR(toast->geometry().center().x(), pageArea.center().x(), 1);
        EXPECT_EQ(toast->width(), pageArea.width() - 32);
    }
}

// The page's own actions at the bottom stay visible and usable under a toast;
// buttons outside its place do not move it.
TEST_F(SnackBarTest, KeepsClearOfThePagesBottomActions) {
    auto* column = new QVBoxLayout(&window);
    auto* top = new AppButton(QStringLiteral("Filters"), AppButton::Variant::text, &window);
    column->addWidget(top, 0, Qt::AlignLeft);
    column->addStretch(1);
    auto* create = new AppButton(QStringLiteral("Create business"), AppButton::Variant::filled, &window);
    column->addWidget(create);
    QApplication::processEvents();

    AppSnackBar::success(&window, QStringLiteral("Saved"));
    AppToast* toast = AppSnackBar::current();
    ASSERT_TRUE(waitUntil([&] { return toast->entranceFinished(); }));
    EXPECT_FALSE(toast->geometry().intersects(create->geometry()));
    EXPECT_GE(toast->geometry().bottom(), create->geometry().top() - 16);
    EXPECT_GT(toast->geometry().top(), top->geometry().bottom());

    create->hide();
    window.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_GE(toast->geometry().bottom(), window.height() - 16);
}

// A kitchen's cards put a row of buttons every few lines: climbing over the
// bottom row must not land the toast on the row above, and buttons that come
// under it later (another page, a new card) push it clear too.
TEST_F(SnackBarTest, KeepsClearOfEveryRowOfButtonsAndOfButtonsThatCome) {
    window.resize(1000, 700);
    QList<AppButton*> buttons;
    const auto place = [&](int top) {
        auto* button = new AppButton(QStringLiteral("Start preparing"), AppButton::Variant::filled, &window);
        button->setGeometry(400, top, 200, 40);
        button->show();
        buttons << button;
    };
    place(630);
    place(570);
    QApplication::processEvents();

    AppSnackBar::info(&window, QStringLiteral("Soup is now Ready"), 5s);
    AppToast* toast = AppSnackBar::current();
    ASSERT_TRUE(waitUntil([&] { return toast->entranceFinished(); }));
    const auto covered = [&] {
        QStringList found;
        for (const AppButton* button : buttons)
            if (toast->geometry().intersects(button->geometry())) found << QString::number(button->y());
        return found;
    };
    EXPECT_EQ(covered(), QStringList());
    EXPECT_GT(toast->geometry().bottom(), 400) << "it stays as low as it can";

    place(toast->y() + 10);
    timers.advance(250ms);
    EXPECT_EQ(covered(), QStringList());
    EXPECT_EQ(window.children().last(), toast) << "a later sibling (a sheet) must not hide it";

    // Buttons from the bottom to the top leave no clear place: the bottom it is.
    for (int top = 10; top < 560; top += 50)
        place(top);
    timers.advance(250ms);
    EXPECT_GE(toast->geometry().bottom(), window.height() - 16);
}

// The toast slides and fades in; a window resized meanwhile gets a toast of
// its new size, placed and painted whole, and the slide goes on from there.
TEST_F(SnackBarTest, SlidesIntoThePlaceOfAWindowResizedMeanwhile) {
    FakeWidgetTime frames;
    window.resize(400, 500);
    AppSnackBar::success(&window, QStringLiteral("Order QV-T1-00042 sent to kitchen"));
    AppToast* toast = AppSnackBar::current();
    frames.advance(2 * AppAnimation::kFrame);
    window.grab(); // a frame at the old size
    window.resize(1000, 700);
    frames.advance(AppAnimation::kFrame);
    ASSERT_FALSE(toast->entranceFinished());
    EXPECT_EQ(toast->width(), 640);
    const QImage shown = window.grab().toImage();
    const QRect card = toast->geometry();
    const int middle = card.top() + (card.height() - 3) / 2;
    EXPECT_EQ(QColor(shown.pixel(card.right() - 8, middle)), QColor(shown.pixel(card.left() + 8, middle)))
        << "the card is painted across its new width";

    const int sliding = toast->y();
    frames.settle();
    ASSERT_TRUE(toast->entranceFinished());
    EXPECT_LT(toast->y(), sliding) << "still sliding up after the resize";
    EXPECT_NEAR(toast->geometry().center().x(), window.width() / 2, 1);
    EXPECT_LE(toast->geometry().bottom(), window.height() - 16 + 3);
    EXPECT_GE(toast->geometry().bottom(), window.height() - 16);
}

// A button under the toast's place that is not on show leaves the toast at
// the bottom; once it shows, the toast moves clear of it.
struct UnshownButtonCase {
    const char* name;
    // Builds the window's content around the button; returns what shows it.
    std::function<std::function<void()>(QWidget& window, AppButton*& button)> build;
};

const UnshownButtonCase kUnshownButtons[] = {
    // The shell keeps its other pages, hidden, in a stack.
    {"OnAPageNotShown",
     [](QWidget& window, AppButton*& button) -> std::function<void()> {
         auto* stack = new QStackedWidget(&window);
         stack->setGeometry(window.rect());
         stack->addWidget(new QWidget);
         auto* page = new QWidget;
         button = new AppButton(QStringLiteral("Send"), AppButton::Variant::filled, page);
         button->setGeometry(400, window.height() - 60, 200, 40);
         stack->addWidget(page);
         page->resize(window.size()); // as it was when last shown
         stack->show();
         return [stack] { stack->setCurrentIndex(1); };
     }},
    // A list's row below its viewport.
    {"ScrolledOutOfItsList",
     [](QWidget& window, AppButton*& button) -> std::function<void()> {
         auto* list = new QScrollArea(&window);
         list->setGeometry(0, 0, window.width(), 300);
         auto* rows = new QWidget;
         rows->resize(window.width(), 2000);
         button = new AppButton(QStringLiteral("Start preparing"), AppButton::Variant::filled, rows);
         button->setGeometry(400, window.height() - 60, 200, 40);
         list->setWidget(rows);
         list->show();
         return [list, &window] { list->resize(window.width(), window.height()); };
     }},
};

class SnackBarUnshownButton : public SnackBarTest, public ::testing::WithParamInterface<UnshownButtonCase> {};

TEST_P(SnackBarUnshownButton, MovesTheToastOnlyOnceShown) {
    AppButton* button = nullptr;
    const std::function<void()> show = GetParam().build(window, button);
    window.show();
    QApplication::processEvents();
    AppSnackBar::info(&window, QStringLiteral("Soup is now Ready"), 5s);
    AppToast* toast = AppSnackBar::current();
    ASSERT_TRUE(waitUntil([&] { return toast->entranceFinished(); }));
    const QRect atTheBottom = toast->geometry();
    EXPECT_GE(atTheBottom.bottom(), window.height() - 16);

    show();
    QApplication::processEvents();
    timers.advance(250ms);
    const QRect buttonArea(button->mapTo(&window, QPoint(0, 0)), button->size());
    ASSERT_TRUE(atTheBottom.intersects(buttonArea)) << "the case puts the button under the toast";
    EXPECT_FALSE(toast->geometry().intersects(buttonArea));
}

INSTANTIATE_TEST_SUITE_P(, SnackBarUnshownButton, ::testing::ValuesIn(kUnshownButtons),
                         [](const auto& info) { return std::string(info.param.name); });

// The page under a toast: stripes of two colours, so a picture of it placed
// a few pixels off shows, and a count of its paint events.
class ToastGround : public QWidget {
public:
    explicit ToastGround(QWidget* parent)
        : QWidget(parent) {}

    int paints = 0;
    QColor second = Qt::darkCyan;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter p(this);
        for (int y = 0; y < height(); y += 5)
            p.fillRect(0, y, width(), 5, (y / 5) % 2 ? second : QColor(Qt::yellow));
    }
};

// Every paint event of the widgets in one window.
class WindowPaints : public QObject {
public:
    explicit WindowPaints(QWidget* window)
        : m_window(window) {
        qApp->installEventFilter(this);
    }
    ~WindowPaints() override { qApp->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            ++count;
        return false;
    }

private:
    QWidget* m_window;
};

// The largest difference of one colour channel between two images over an area.
int largestDifference(const QImage& a, const QImage& b, const QRect& area) {
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

class SnackBarEntrance : public SnackBarTest {
protected:
    SnackBarEntrance() {
        ground->setGeometry(window.rect());
        ground->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(waitUntil([&] { return ground->paints > 0; }));
    }

    // Moves the entrance on by one frame and waits until it is on screen.
    bool nextFrame() {
        const int before = paints.count;
        frames.advance(AppAnimation::kFrame);
        return waitUntil([&] { return paints.count > before; }, 1s);
    }

    // What shows over the window besides the page and toasts.
    QStringList overlays() const {
        QStringList found;
        for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child != ground && !qobject_cast<const AppToast*>(child))
                found << QString::fromLatin1(child->metaObject()->className());
        return found;
    }

    FakeWidgetTime frames;
    ToastGround* ground = new ToastGround(&window);
    WindowPaints paints{&window};
};

// A frame of the entrance repaints the toast's own rectangle: the page under
// it is painted once for its picture, not again for every frame, and looks
// as before, the toast over it at the frame's place and opacity.
TEST_F(SnackBarEntrance, FramesPaintOnlyTheToastOverAPictureOfThePage) {
    const QImage page = window.grab().toImage();
    AppSnackBar::success(&window, QStringLiteral("Order QV-T1-00042 sent to kitchen"));
    AppToast* toast = AppSnackBar::current();
    ASSERT_TRUE(nextFrame());
    const int groundPaints = ground->paints;
    QList<QPoint> places;
    for (int frame = 2; frame <= 6; ++frame) {
        ASSERT_TRUE(nextFrame()) << "frame " << frame;
        places << toast->pos();
    }
    EXPECT_EQ(ground->paints, groundPaints) << "the page under the toast was repainted for its frames";
    EXPECT_GT(places.first().y(), places.last().y()) << "it slides up";
    ASSERT_FALSE(toast->entranceFinished());

    // Pointer input goes to the card, and beside it to the page.
    const QPoint card = toast->geometry().center();
    EXPECT_TRUE(toast->isAncestorOf(window.childAt(card)) || window.childAt(card) == toast);
    const QPoint below(toast->geometry().center().x(), toast->geometry().bottom() + 4);
    EXPECT_EQ(window.childAt(below), ground);

    // The sixth frame: the toast as it looks once in, at that frame's opacity
    // and place, over the page as it was.
    const QImage shown = window.grab().toImage();
    const QPoint place = places.last();
    const qreal opacity = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(6 * 16 / 180.0);
    frames.settle();
    ASSERT_TRUE(toast->entranceFinished());
    QPixmap look(toast->size());
    look.fill(Qt::transparent);
    toast->render(&look, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage expected = page;
    {
        QPainter p(&expected);
        p.setOpacity(opacity);
        p.drawPixmap(place, look);
    }
    const QRect way = toast->geometry().adjusted(0, 0, 0, 12);
    EXPECT_LE(largestDifference(shown, expected, way), 2);
}

// Once in place the toast is painted as itself again: what changed under it
// meanwhile shows around and beside the card.
TEST_F(SnackBarEntrance, OnceInPlaceThePageUnderItShowsAsItIsNow) {
    AppSnackBar::success(&window, QStringLiteral("Saved"));
    AppToast* toast = AppSnackBar::current();
    ASSERT_TRUE(nextFrame());
    ground->second = Qt::magenta;
    ground->update();
    ASSERT_TRUE(nextFrame());
    frames.settle();
    ASSERT_TRUE(toast->entranceFinished());
    EXPECT_EQ(overlays(), QStringList()) << "nothing of the entrance is left over the window";

    const QImage shown = window.grab().toImage();
    const QRect card = toast->geometry();
    const int x = card.center().x();
    bool newColourBelow = false;
    for (int y = card.bottom() + 1; y <= card.bottom() + 12; ++y)
        newColourBelow = newColourBelow || QColor(shown.pixel(x, y)) == QColor(Qt::magenta);
    EXPECT_TRUE(newColourBelow) << "the way the toast came in shows the page of now";
    EXPECT_EQ(QColor(shown.pixel(x, card.top() + 4)), toast->background()) << "the card shows opaque";
    // The card's corner is see-through.
    const QColor corner(shown.pixel(card.left(), card.top()));
    EXPECT_TRUE(corner == QColor(Qt::yellow) || corner == QColor(Qt::magenta)) << corner.name().toStdString();
}

// A toast shown while its window is hidden comes in once the window shows,
// and one whose window has no room for its way in fades as itself.
TEST_F(SnackBarEntrance, ComesInWhereItsWindowCannotBePictured) {
    for (const QSize size : {QSize(1000, 700), QSize(0, 0)}) {
        SCOPED_TRACE(size.width());
        window.hide();
        AppSnackBar::success(&window, QStringLiteral("Saved"));
        AppToast* toast = AppSnackBar::current();
        frames.advance(2 * AppAnimation::kFrame);
        window.resize(size);
        window.show();
        frames.advance(2 * AppAnimation::kFrame);
        window.grab();
        frames.settle();
        ASSERT_TRUE(toast->entranceFinished());
        EXPECT_EQ(overlays(), QStringList());
    }
}

// Qt walks a copy of a window's children to hide it or to tell it of a new
// language, the entrance's cover among them: a toast that drops its cover
// then must not delete it under that walk. The toast comes in again after.
TEST_F(SnackBarEntrance, ItsWindowHidesOrChangesLanguageDuringTheEntrance) {
    const std::function<void()> changes[] = {
        [&] { window.hide(); },
        [&] {
            QEvent language(QEvent::LanguageChange);
            QCoreApplication::sendEvent(&window, &language);
        },
    };
    for (const auto& change : changes) {
        AppSnackBar::success(&window, QStringLiteral("Saved"));
        AppToast* toast = AppSnackBar::current();
        ASSERT_TRUE(nextFrame());
        ASSERT_FALSE(overlays().isEmpty()) << "the entrance is covered";
        change();
        QCoreApplication::processEvents();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        frames.settle();
        ASSERT_TRUE(toast->entranceFinished());
        EXPECT_EQ(overlays(), QStringList());
    }
}

// What a cashier does: a dialog shows an error on itself and is closed, then
// deleted, while the error is still coming in.
TEST_F(SnackBarTest, ADialogClosedDuringItsToastsEntrance) {
    FakeWidgetTime frames;
    for (const int framesIn : {1, 3, 6}) {
        auto* dialog = new QDialog(&window);
        dialog->resize(500, 400);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        AppSnackBar::error(dialog, QStringLiteral("Please enter at least 10 characters"));
        for (int frame = 0; frame < framesIn; ++frame) {
            frames.advance(AppAnimation::kFrame);
            dialog->grab();
        }
        dialog->reject();
        delete dialog;
        QCoreApplication::processEvents();
        EXPECT_EQ(AppSnackBar::current(), nullptr) << framesIn;
    }
}

// A page's toast while a dialog open over its window would hide it shows on
// the dialog, and spends the rest of its time in the window once the dialog
// closes. A dialog clear of its place, or over another window, changes nothing.
TEST_F(SnackBarTest, ShowsOnADialogThatWouldHideItAndStaysAfterIt) {
    auto* page = new QWidget(&window);
    QDialog dialog(page);
    dialog.resize(400, 680);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    AppSnackBar::warning(page, QStringLiteral("PINs do not match"));
    QPointer<AppToast> toast = AppSnackBar::current();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->window(), &dialog);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_TRUE(dialog.rect().contains(toast->geometry()));

    dialog.reject();
    QCoreApplication::processEvents();
    ASSERT_TRUE(toast);
    EXPECT_EQ(AppSnackBar::current(), toast.data());
    EXPECT_EQ(toast->window(), &window);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_TRUE(window.rect().contains(toast->geometry()));
    timers.advance(3s);
    EXPECT_EQ(AppSnackBar::current(), nullptr);

    QDialog small(page);
    small.resize(300, 200);
    small.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&small));
    AppSnackBar::success(page, QStringLiteral("Copied to clipboard"));
    ASSERT_TRUE(AppSnackBar::current());
    EXPECT_EQ(AppSnackBar::current()->window(), &window) << "shown below the dialog, not on its buttons";
    small.reject();

    QWidget other;
    other.resize(1000, 700);
    other.show();
    QDialog elsewhere(&other);
    elsewhere.resize(400, 680);
    elsewhere.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    AppSnackBar::warning(page, QStringLiteral("Saved"));
    ASSERT_TRUE(AppSnackBar::current());
    EXPECT_EQ(AppSnackBar::current()->window(), &window);
}

TEST_F(SnackBarTest, WithoutAWindowNothingIsShown) {
    AppSnackBar::error(nullptr, QStringLiteral("lost"));
    EXPECT_EQ(AppSnackBar::current(), nullptr);
    EXPECT_EQ(timers.pendingCount(), 0);
}

} // namespace
} // namespace quorvane::test
