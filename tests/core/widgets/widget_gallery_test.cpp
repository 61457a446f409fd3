/*
 * Renders each widget kind on a plain host in light, dark and right-to-left looks, and checks the
 * grabbed image for size and for signs of a blank picture. A table of builders supplies the kinds;
 * the parameterised test sets up the theme, calls one builder, shows the host and samples its
 * pixels. Dialogs are windows of their own and get a separate test. The theme, the application
 * style sheet and the snack bar scheduler are shared by the whole process, so teardown resets the
 * last two. With QUORVANE_GALLERY_DIR set, the images are also saved for viewing.
 */
#include "core/theme/app_theme_controller.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_navigation.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/widget_style.h"
#include "shared/widgets/product_image.h"
#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The values index the name arrays below through int(look), so a new or moved entry must be
// matched in those arrays.
enum class Look { light, dark, rightToLeft };

struct GalleryCase {
    // Becomes part of the test name and of the image file name, so it must be unique and made of
    // letters and digits only.
    const char* name;
    QSize size;
    // Builds the widget kind on the host; returns the widget to grab.
    std::function<QWidget*(QWidget* host, bool rtl)> build;
};

QString say(bool rtl, const char* english, const char* arabic) {
    return rtl ? QString::fromUtf8(arabic) : QString::fromUtf8(english);
}

// The layout reparents the child to the host. Its margins leave a 240-pixel host 208 pixels for
// the child, and the closing stretch takes up spare height so that the child is not pulled tall.
QWidget* inColumn(QWidget* host, QWidget* child) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(child);
    layout->addStretch(1);
    return host;
}

// The second and third entries carry a one-digit and a three-digit number, the others none, so
// both lengths and the plain form are drawn.
QList<AppNavDestination> destinations(bool rtl) {
    return {{appIcon(AppIconKind::home, Qt::black), say(rtl, "Home", "الرئيسية")},
            {appIcon(AppIconKind::cart, Qt::black), say(rtl, "Sell", "بيع"), 3},
            {appIcon(AppIconKind::receipt, Qt::black), say(rtl, "Sales", "المبيعات"), 120},
            {appIcon(AppIconKind::settings, Qt::black), say(rtl, "Settings", "الإعدادات")}};
}

// The builders run from the test body, not while this table is initialised, because a QWidget
// cannot be created before the QApplication exists.
const GalleryCase kKinds[] = {
    {"FilledButton",
     {240, 84},
     [](QWidget* h, bool rtl) {
         return inColumn(h, new AppButton(say(rtl, "Complete sale", "إتمام البيع")));
     }},
    {"OutlinedButton",
     {240, 80},
     [](QWidget* h, bool rtl) {
         return inColumn(h, new AppButton(say(rtl, "Cancel", "إلغاء"), AppButton::Variant::outlined));
     }},
    {"TextField",
     {360, 120},
     [](QWidget* h, bool rtl) {
         auto* field = new AppTextField(say(rtl, "Price", "السعر"));
         field->setText(QStringLiteral("12.50"));
         // Text and error are set together, so one picture covers a filled field in its error
         // state.
         field->setErrorText(say(rtl, "Price must be positive", "يجب أن يكون السعر موجبًا"));
         return inColumn(h, field);
     }},
    {"Card",
     {320, 140},
     [](QWidget* h, bool rtl) {
         auto* card = new AppCard;
         auto* layout = new QVBoxLayout(card);
         layout->addWidget(new QLabel(say(rtl, "Today's sales", "مبيعات اليوم")));
         layout->addWidget(new QLabel(QStringLiteral("$1,234.50")));
         return inColumn(h, card);
     }},
    {"Chip",
     {260, 64},
     [](QWidget* h, bool rtl) {
         auto* row = new QWidget;
         auto* layout = new QHBoxLayout(row);
         auto* on = new AppChip(say(rtl, "Paid", "مدفوع"));
         // One chip is checked and the other left alone, to show both states side by side.
         on->setChecked(true);
         layout->addWidget(on);
         layout->addWidget(new AppChip(say(rtl, "Refunded", "مسترد")));
         layout->addStretch(1);
         return inColumn(h, row);
     }},
    {"SwitchRow",
     {380, 100},
     [](QWidget* h, bool rtl) {
         auto* row = new AppSwitchRow(say(rtl, "Sounds", "الأصوات"),
                                      say(rtl, "Play a tone after each scan", "تشغيل نغمة بعد كل مسح"));
         row->setChecked(true);
         return inColumn(h, row);
     }},
    {"SegmentedControl",
     {380, 72},
     [](QWidget* h, bool rtl) {
         auto* control = new AppSegmentedControl(
             {say(rtl, "Day", "يوم"), say(rtl, "Week", "أسبوع"), say(rtl, "Month", "شهر")});
         control->setCurrentIndex(1);
         return inColumn(h, control);
     }},
    {"NavigationRail",
     {80, 340},
     [](QWidget* h, bool rtl) {
         auto* rail = new AppNavigationRail(destinations(rtl), h);
         rail->setCurrentIndex(1);
         // The host already has its final size when a builder runs, so its rect can be copied here
         // without a layout. The rail then covers the host edge to edge.
         rail->setGeometry(h->rect());
         return h;
     }},
    {"BottomBar",
     {400, 80},
     [](QWidget* h, bool rtl) {
         auto* bar = new AppBottomBar(destinations(rtl), h);
         bar->setGeometry(h->rect());
         return h;
     }},
    {"BottomSheet",
     {480, 360},
     [](QWidget* h, bool rtl) {
         auto* content = new QLabel(say(rtl, "Cart is empty", "السلة فارغة"));
         content->setAlignment(Qt::AlignCenter);
         // The sheet is opened over the host, so the host is returned and the grab takes in both.
         AppBottomSheet::open(h, content, 240);
         return h;
     }},
    {"Toast",
     {480, 160},
     [](QWidget* h, bool rtl) {
         // The host is shown here, ahead of the test's own show(), so that the toast appears on a
         // visible window.
         h->show();
         AppSnackBar::success(h, say(rtl, "Sale completed", "تم إتمام البيع"));
         // Waits for the entrance to end, or the grab would catch the toast halfway in. current()
         // is tested first because it can be null.
         waitUntil([] { return AppSnackBar::current() && AppSnackBar::current()->entranceFinished(); });
         return h;
     }},
    {"ErrorPanel",
     {480, 300},
     [](QWidget* h, bool rtl) {
         return inColumn(h,
                         new AppErrorPanel(say(rtl, "Could not load sales", "تعذر تحميل المبيعات"), [] {}));
     }},
    {"InlineErrorText",
     {320, 80},
     [](QWidget* h, bool rtl) {
         return inColumn(h,
                         new AppInlineErrorText(say(rtl, "The PIN must have 4 digits and may not repeat one",
                                                    "يجب أن يتكون الرقم السري من 4 أرقام")));
     }},
    {"ImagePreviewPlaceholder",
     {320, 152},
     [](QWidget* h, bool) {
         // The builder ignores the direction, as it has no text to translate. The 120 passed here
         // and two margins of 16 add up to the host's height of 152.
         return inColumn(h, productImagePreview(QStringLiteral("sync_asset:key"), 120));
     }},
    {"ImageTile",
     {140, 140},
     [](QWidget* h, bool) {
         auto* tile = productImageTile(std::nullopt, appIcon(AppIconKind::image, Qt::black),
                                       appTheme().colors.onSurfaceVariant, h);
         // Leaves an 8-pixel border, so the tile is 124 by 124 and the page background that the
         // test looks for stays visible around it.
         tile->setGeometry(h->rect().adjusted(8, 8, -8, -8));
         return h;
     }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const GalleryCase& c, std::ostream* os) {
    *os << c.name;
}

using GalleryParam = std::tuple<GalleryCase, Look>;

// The destructor runs after the test body's theme controller is gone and resets the process-wide
// state, so one look does not leak into the next test.
class WidgetGallery : public ::testing::TestWithParam<GalleryParam> {
protected:
    ~WidgetGallery() override {
        AppSnackBar::setScheduler(nullptr);
        qApp->setStyleSheet(QString());
    }
};

QRgb appTheme_pageBackground() {
    return AppThemeController::current().pageBackground.rgba();
}

TEST_P(WidgetGallery, RendersAtItsSize) {
    const auto& [kind, look] = GetParam();
    // Created before the builder runs, so the widgets are built under the look being tested. The
    // right-to-left look uses the light theme.
    AppThemeController controller(AppFlavor::restaurant, look == Look::dark
                                                             ? AppThemeController::Mode::dark
                                                             : AppThemeController::Mode::light);
    const bool rtl = look == Look::rightToLeft;
    QWidget host;
    host.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    host.setAutoFillBackground(true);
    host.resize(kind.size);
    QWidget* shown = kind.build(&host, rtl);
    host.show();
    // Lets pending layout and paint events run before sizes are measured.
    QApplication::processEvents();

    // Content that needs more room (wrapped Arabic text) may grow the host,
    // never shrink or widen it.
    EXPECT_EQ(host.width(), kind.size.width());
    EXPECT_GE(host.height(), kind.size.height());
    const QImage image = shown->grab().toImage();
    // A grab is in device pixels: at a ratio of 2, a 240 by 84 host gives a 480 by 168 image.
    // Comparing with the host works because each builder returns the host itself.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), host.size());
    QSet<QRgb> colours;
    // Every second pixel in both directions is enough to find the colours at a quarter of the
    // cost.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 3) << "looks blank";
    // The 80-pixel rail and the bottom bar fill the host, so no page background need show there.
    // The bottom sheet is exempt as well.
    EXPECT_TRUE(colours.contains(appTheme_pageBackground()) || kind.size.width() <= 80 ||
                std::string(kind.name) == "BottomBar" || std::string(kind.name) == "BottomSheet");

    const QByteArray dir = qgetenv("QUORVANE_GALLERY_DIR");
    if (!dir.isEmpty()) {
        static const char* looks[] = {"light", "dark", "rtl"};
        // Gives names such as Card_dark.png. The directory must exist already, since save() does
        // not create it, and a failed save does not fail the test.
        image.save(QString::fromUtf8(dir) + QStringLiteral("/%1_%2.png").arg(kind.name, looks[int(look)]));
    }
}

// Joins kind and look, as in CardDark. GoogleTest accepts neither spaces nor punctuation here, and
// no duplicates.
std::string galleryName(const ::testing::TestParamInfo<GalleryParam>& info) {
    static const char* looks[] = {"Light", "Dark", "RightToLeft"};
    return std::string(std::get<0>(info.param).name) + looks[int(std::get<1>(info.param))];
}

// Combine pairs each kind with each look, so 15 kinds and 3 looks make 45 tests.
INSTANTIATE_TEST_SUITE_P(, WidgetGallery,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::Values(Look::light, Look::dark, Look::rightToLeft)),
                         galleryName);

TEST(WidgetGalleryDialog, RendersInEveryLook) {
    for (Look look : {Look::light, Look::dark, Look::rightToLeft}) {
        AppThemeController controller(AppFlavor::retail, look == Look::dark
                                                             ? AppThemeController::Mode::dark
                                                             : AppThemeController::Mode::light);
        const bool rtl = look == Look::rightToLeft;
        AppDialog dialog(say(rtl, "Delete product?", "حذف المنتج؟"));
        dialog.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        dialog.setContent(new QLabel(say(rtl, "This cannot be undone.", "لا يمكن التراجع عن ذلك.")));
        dialog.addAction(say(rtl, "Cancel", "إلغاء"), AppButton::Variant::text, QDialog::Rejected);
        dialog.addAction(say(rtl, "Delete", "حذف"), AppButton::Variant::filled, QDialog::Accepted);
        dialog.resize(360, 200);
        dialog.show();
        const QImage image = dialog.grab().toImage();
        EXPECT_EQ(image.width() / image.devicePixelRatio(), 360);
        EXPECT_GE(image.height() / image.devicePixelRatio(), 200);
        // Rounded corners leave the very corner transparent.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // At a device pixel ratio of 1 this is the middle of a 360 by 200 dialog. It must be bare
        // surface, so a label or button reaching that point would fail the check.
        EXPECT_EQ(image.pixelColor(180, 100).rgb(),
                  AppThemeController::current().colors.surfaceContainerHigh.rgb());
        const QByteArray dir = qgetenv("QUORVANE_GALLERY_DIR");
        if (!dir.isEmpty())
            image.save(QString::fromUtf8(dir) + QStringLiteral("/Dialog_%1.png").arg(int(look)));
    }
    // This test has no fixture to reset the application style sheet for it.
    qApp->setStyleSheet(QString());
}

} // namespace
} // namespace quorvane::test
