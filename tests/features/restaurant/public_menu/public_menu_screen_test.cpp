// Decoded texts as UTF-8, the reader's coming form.
#define ZX_USE_UTF8
#include "features/restaurant/public_menu/presentation/restaurant_public_menu_screen.h"

#include "core/utils/money_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_snack_bar.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/categories/categories_providers.h"
#include "features/products/products_providers.h"
#include "features/restaurant/public_menu/data/restaurant_public_menu_api.h"
#include "features/restaurant/public_menu/presentation/public_menu_preview.h"
#include "features/restaurant/public_menu/presentation/public_menu_qr.h"
#include "features/restaurant/public_menu/presentation/restaurant_public_menu_controller.h"
#include "features/restaurant/public_menu/public_menu_providers.h"
#include "features/shell/presentation/shell_session.h"
#include "platform/platform_registry.h"
#include "support/app_scope_fixture.h"
#include "support/fake_cloud_server.h"
#include "support/fake_file_chooser.h"
#include "support/fake_printing.h"
#include "support/member_session.h"
#include "support/wait.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quorvane::test {
namespace {

// The outcome of reading one picture: the text held by the code and its error correction level.
// Both strings stay empty when nothing could be read, so a test can expect an empty text where no
// readable code should be.
struct Decoded {
    QString text;
    QString ecLevel;
};

// Turns the picture into one grey byte per pixel, the layout the reader's Lum format stands for,
// and looks for QR codes alone. The grey conversion drops alpha, which is why the tile tests first
// paint a tile with transparent corners onto white.
Decoded decodeQr(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into the pixels of grey, so grey has to stay alive until the reader
    // returns. The row length is passed along because QImage pads scan lines to a multiple of four
    // bytes: a picture 711 pixels wide takes 712 bytes a row, and without that number the rows
    // would be read askew.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    // An unreadable picture is an ordinary result here and not a test failure: the case of an
    // address beyond the limit expects exactly this empty answer.
    if (!result.isValid()) return {};
    return {QString::fromStdString(result.text()), QString::fromStdString(result.ecLevel())};
}

// A restaurant with a pairing code that the fake server knows, its menu read
// from the real catalogue tables.
class PublicMenuTest : public AppScopeTestBase<> {
protected:
    PublicMenuTest()
        : AppScopeTestBase(AppConfig::restaurant(), {.fakeSync = true}) {}

    // The code is stored with blanks around it while the server knows it bare, so the tests that
    // reach the server under ZINC2345 also check the trimming. addBusiness has to come first,
    // since setCode reads the business through setup.businessId.
    void SetUp() override {
        setup = addBusiness(u"Le Zinc"_s);
        setCode(u"  ZINC2345  "_s);
        server.businessFor(u"ZINC2345"_s).businessId = setup.businessId;
    }

    // Reads the row afresh on each call and blocks until it is there, so a code changed by setCode
    // shows up at the next read. It dereferences the result without a check and therefore needs a
    // stored business.
    BusinessEntity business() {
        return *scope[businessRepositoryProvider].read()->getById(setup.businessId).result();
    }
    // Writes the whole entity back with one field changed, and waits for the write so that the
    // controller's next read finds the new code. A null code removes it.
    void setCode(const std::optional<QString>& code) {
        BusinessEntity b = business();
        b.syncCode = code;
        scope[businessRepositoryProvider].read()->update(b).waitForFinished();
    }
    QString addCategory(const QString& name) {
        CategoryEntity category;
        category.businessId = setup.businessId;
        category.name = name;
        category.createdAt = clock.now();
        return scope[categoryRepositoryProvider].read()->create(category).result();
    }
    // By default a product has no category, is available and has no picture, so a test names only
    // what it is about. The price is 12.5 throughout, and the id of the new row is returned.
    QString addProduct(const QString& name, std::optional<QString> categoryId = std::nullopt,
                       bool available = true, std::optional<QString> image = std::nullopt) {
        ProductEntity product;
        product.businessId = setup.businessId;
        product.name = name;
        product.price = 12.5;
        product.categoryId = std::move(categoryId);
        product.isAvailable = available;
        product.image = std::move(image);
        product.createdAt = product.updatedAt = clock.now();
        return scope[productRepositoryProvider].read()->create(product).result();
    }

    // The address is handed over as a function because server is declared further down and is
    // built after this member; it may be called only once the whole fixture exists.
    std::shared_ptr<RestaurantPublicMenuApi> api = std::make_shared<RestaurantPublicMenuApi>(
        RestaurantPublicMenuApi::Dependencies{.serverUrl = [this] { return server.baseUrl(); }});

    // The controller over the scope's repositories, with the dialogs answered here.
    std::unique_ptr<RestaurantPublicMenuController> controller(std::optional<BusinessEntity> shown = {}) {
        RestaurantPublicMenuController::Dependencies deps;
        auto& categories = scope[categoryRepositoryProvider];
        auto& products = scope[productRepositoryProvider];
        // Evaluated whenever the controller asks, so a test can flip noBusiness between two
        // operations. noBusiness wins over a given business, and without a given one the stored
        // row is read again.
        deps.business = [this, shown]() -> std::optional<BusinessEntity> {
            if (noBusiness) return std::nullopt;
            return shown ? shown : std::optional(business());
        };
        deps.categories = [&categories] { return categories.read(); };
        deps.products = [&products] { return products.read(); };
        deps.sync = [this]() -> SyncService& { return sync; };
        deps.api = [this]() -> RestaurantPublicMenuApi& { return *api; };
        deps.preferences = &store;
        // Ends at once, as if the user had closed the notice, and leaves a count behind. The
        // fixture's members are captured here, so a controller must not outlive its test.
        deps.showNotice = [this]() -> QCoro::Task<void> {
            ++notices;
            co_return;
        };
        // Reads confirm at the moment of the question, which lets one test refuse first and agree
        // later with the same controller.
        deps.confirmUnpublish = [this]() -> QCoro::Task<bool> { co_return confirm; };
        deps.showPreview = [this](PublicMenuPreview preview) -> QCoro::Task<void> {
            previews << preview;
            co_return;
        };
        auto made = std::make_unique<RestaurantPublicMenuController>(std::move(deps),
                                                                     AppLocalizations(AppLanguage::en));
        // The messages of successive controllers land in one list owned by the fixture, in the
        // order they were raised. A test that counts them for a second controller has to clear the
        // list first.
        QObject::connect(made.get(), &RestaurantPublicMenuController::notice,
                         [this](AppSnackKind kind, const QString& text) {
                             messages << std::pair{kind, text};
                         });
        return made;
    }

    // Runs an operation to its end (QCoro::waitFor never returns from a throw).
    void run(QCoro::Task<void> task) {
        bool done = false;
        // The task and the flag come in as parameters, not captures: the lambda is a temporary
        // that is gone after this statement, while parameters live on in the coroutine's own frame
        // as long as it is suspended.
        auto finishing = [](QCoro::Task<void> inner, bool& flag) -> QCoro::Task<void> {
            co_await inner;
            // Reached only if the inner task ended without throwing. After a throw the flag stays
            // false and the wait below fails once its 20 seconds are over, instead of hanging the
            // run.
            flag = true;
        }(std::move(task), done);
        // A failed ASSERT returns from this helper alone; the test that called it goes on with its
        // next line.
        ASSERT_TRUE(waitUntil([&] { return done; }, 20s));
    }

    QList<FakeCloudServer::Request> menuRequests() const {
        return server.requestsTo(u"/restaurant_menu.php"_s);
    }

    // In this mode the server keeps what is published, which tests read back through publicMenu().
    // An answer put in with queue() is given to the next request in place of the normal one, and
    // later requests reach the store again.
    FakeCloudServer server{FakeCloudServer::Mode::store};
    FirstBusinessSetupResult setup;
    bool noBusiness = false;
    bool confirm = true;
    int notices = 0;
    QList<PublicMenuPreview> previews;
    QList<std::pair<AppSnackKind, QString>> messages;
};

TEST_F(PublicMenuTest, LoadShowsTheNoticeOncePerBusinessAndReadsTheStatus) {
    server.queue(
        {.status = 200, .body = R"({"menu":{"url":"https://m.example/zinc","slug":"zinc","theme":7}})"});
    auto c = controller();
    // Chosen before loading so that the change is visible: the answer's theme is the number 7, and
    // the expected harvest shows that load replaced midnight by the default and did not leave the
    // old choice standing.
    c->selectTheme(u"midnight"_s);
    run(c->load());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(store.getBool(publicMenuNoticeKey(setup.businessId)), true);
    EXPECT_FALSE(c->isLoading());
    ASSERT_TRUE(c->status());
    EXPECT_EQ(c->selectedTheme(), "harvest"); // a theme that is not a text
    EXPECT_EQ(menuRequests().last().header("X-Quorvane-Sync-Code"), "ZINC2345");

    // A refresh does not ask again; another business does, once.
    server.queue({.status = 500, .body = "down"});
    run(c->load());
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(c->status()); // a failed refresh clears what was shown
    EXPECT_TRUE(c->errorText().value_or(QString()).contains("Request failed (500)"));
    BusinessEntity other = business();
    // Only the id differs, and the row is not in the store. As the notice is remembered under a
    // key made from the business id, a new id is enough for it to be shown again, although both
    // controllers share one preference store.
    other.id = u"other-business"_s;
    auto second = controller(other);
    run(second->load());
    EXPECT_EQ(notices, 2);
}

TEST_F(PublicMenuTest, LoadWithoutBusinessOrCodeAsksNothing) {
    noBusiness = true;
    auto c = controller();
    run(c->load());
    EXPECT_EQ(c->errorText(), AppLocalizations(AppLanguage::en).noBusinessSelected());
    // Without a business there is no id to remember the notice under, so load has to stop with its
    // error before it gets to the notice.
    EXPECT_EQ(notices, 0);

    noBusiness = false;
    // Blanks, and the placeholder every business without online sync holds.
    for (const QString& code : {u"   "_s, u" 000000 "_s}) {
        setCode(code);
        // The list is shared by the controllers of both rounds; the count of one below holds only
        // if the messages of the round before are gone.
        messages.clear();
        auto blank = controller();
        run(blank->load());
        EXPECT_FALSE(blank->errorText());
        EXPECT_FALSE(blank->status());
        run(blank->publish());
        run(blank->unpublish());
        // Load, publish and unpublish together leave a single warning: a business without a usable
        // code is no error when the page loads, and the three calls must not repeat the same
        // message.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first(), std::pair(AppSnackKind::warning,
                                              AppLocalizations(AppLanguage::en).publicMenuNeedsCloudSync()));
    }
    EXPECT_TRUE(menuRequests().isEmpty());
    // A publish without a usable code stops even before the sync. With a code but no dishes the
    // sync does run, as the next test expects.
    EXPECT_EQ(sync.runs, 0);
}

TEST_F(PublicMenuTest, PublishWithNothingAvailableSyncsButSendsNoMenu) {
    addProduct(u"Off the menu"_s, std::nullopt, false);
    auto c = controller();
    run(c->publish());
    // Having nothing to show holds back the upload but not the sync: one run is counted although
    // no menu request follows.
    EXPECT_EQ(sync.runs, 1);
    EXPECT_TRUE(menuRequests().isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(),
              std::pair(AppSnackKind::warning, AppLocalizations(AppLanguage::en).publicMenuNeedsItems()));
    // The early way out has to release the busy state too, otherwise the screen would stay locked
    // after a mere warning.
    EXPECT_FALSE(c->isBusy());
}

TEST_F(PublicMenuTest, PublishSendsTheCatalogueAndShowsTheLivePage) {
    const QString mains = addCategory(u"Mains"_s);
    addCategory(u"Desserts"_s); // no product: still listed
    // A picture path made of blanks counts as no picture, which the has_image check below expects
    // to come out as false.
    addProduct(u"Steak"_s, mains, true, u"   "_s);
    addProduct(u"Hidden"_s, mains, false);
    addProduct(u"Bread"_s);
    auto c = controller();
    c->selectTheme(u"bistro"_s);
    run(c->publish());

    // On failure the controller's own error text is printed, since a missing status alone would
    // not tell why the publish failed.
    ASSERT_TRUE(c->status()) << c->errorText().value_or(QString()).toStdString();
    EXPECT_TRUE(c->isPublished());
    EXPECT_EQ(c->status()->theme, "bistro");
    EXPECT_EQ(messages.last(),
              std::pair(AppSnackKind::success, AppLocalizations(AppLanguage::en).publicMenuPublished()));
    const FakeCloudServer::StoredMenu* stored = server.publicMenu(u"ZINC2345"_s);
    ASSERT_TRUE(stored);
    // Every category of the business, the one made with it included.
    EXPECT_EQ(stored->menu.value("categories").toArray().size(),
              scope[categoryRepositoryProvider].read()->listByBusiness(setup.businessId).result().size());
    // The comparison above would also hold for two empty lists. This floor makes sure that Mains
    // and Desserts at least were sent, the second of them without a single product.
    EXPECT_GE(stored->menu.value("categories").toArray().size(), 2);
    const QJsonArray products = stored->menu.value("products").toArray();
    // Three products were added and two arrive: Steak and Bread. Hidden is unavailable and is left
    // out, not sent with a mark.
    ASSERT_EQ(products.size(), 2);
    QStringList names;
    for (const QJsonValue& p : products)
        names << p.toObject().value("name").toString();
    EXPECT_EQ(names.size(), 2);
    EXPECT_FALSE(names.contains("Hidden"));
    for (const QJsonValue& p : products) {
        const QJsonObject product = p.toObject();
        EXPECT_EQ(product.value("has_image"), QJsonValue(false));
        if (product.value("name") == QJsonValue("Bread")) {
            // Bread has no category, and the key must be present with a null. A key left out would
            // read as Undefined, which Qt does not treat as equal to Null.
            EXPECT_EQ(product.value("category_id"), QJsonValue(QJsonValue::Null));
        }
    }

    // A refused update keeps the page shown and says why.
    server.queue({.status = 422, .body = R"({"error":"<b>menu too large</b>"})"});
    run(c->publish());
    EXPECT_TRUE(c->isPublished());
    // The server's words are kept as plain text with the angle brackets in place. Only the start
    // is compared, so the controller may add something after them.
    EXPECT_TRUE(c->errorText().value_or(QString()).startsWith("<b>menu too large</b>"));
    EXPECT_EQ(messages.last().first, AppSnackKind::error);
    EXPECT_FALSE(c->isBusy());
}

TEST_F(PublicMenuTest, UnpublishOnlyAfterConfirmationKeepsTheLink) {
    addProduct(u"Soup"_s);
    auto c = controller();
    run(c->publish());
    ASSERT_TRUE(c->isPublished());
    // A copy, because the controller's status changes with the later steps and the last comparison
    // needs the one from when the page was live.
    const RestaurantPublicMenuStatus live = *c->status();

    confirm = false;
    run(c->unpublish());
    EXPECT_TRUE(c->isPublished());
    // The one request is that of the publish above: a refused confirmation must send nothing to
    // the server.
    EXPECT_EQ(menuRequests().size(), 1);

    confirm = true;
    server.queue({.status = 503, .body = "busy"});
    run(c->unpublish());
    EXPECT_TRUE(c->isPublished()); // a failure changes nothing
    EXPECT_EQ(messages.last().first, AppSnackKind::error);

    // The queued 503 was used up by the attempt before, so this one reaches the stored menu. It
    // also shows that a failed unpublish can simply be tried again.
    run(c->unpublish());
    EXPECT_EQ(c->status(), live.offline());
    // The server still has an entry under the code after the page is taken down; it is only marked
    // as not published.
    EXPECT_FALSE(server.publicMenu(u"ZINC2345"_s)->published);
    EXPECT_EQ(messages.last(),
              std::pair(AppSnackKind::success, AppLocalizations(AppLanguage::en).publicMenuUnpublished()));
}

TEST_F(PublicMenuTest, PreviewTakesTheAvailableProductsInTheSelectedTheme) {
    auto c = controller();
    // The catalogue holds no product yet. The preview then gives the same warning as a publish
    // without dishes and opens nothing.
    run(c->preview());
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_EQ(messages.last(),
              std::pair(AppSnackKind::warning, AppLocalizations(AppLanguage::en).publicMenuNeedsItems()));

    addProduct(u"Tea"_s);
    addProduct(u"Gone"_s, std::nullopt, false);
    c->selectTheme(u"midnight"_s);
    run(c->preview());
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews.first().theme, "midnight");
    EXPECT_EQ(previews.first().businessName, "Le Zinc");
    ASSERT_EQ(previews.first().products.size(), 1);
    EXPECT_EQ(previews.first().products.first().name, "Tea");
    // This looks at requests to any address of the server, not just those to the menu address that
    // menuRequests() filters out.
    EXPECT_TRUE(server.requests().isEmpty()); // nothing leaves the device
}

TEST(PublicMenuQr, TheSavedTileDecodesToTheLinkWithTransparentCorners) {
    const QString url = u"https://menus.example.com/m/le-zinc-4f2a?lang=fr"_s;
    const QImage tile = publicMenuQrTile(url, 4);
    // The same side length is expected of the file saved in the screen test further down, which
    // ties the picture behind the save button to this tile.
    ASSERT_EQ(tile.size(), QSize(712, 712));
    EXPECT_EQ(qAlpha(tile.pixel(0, 0)), 0);
    // x = 356 is the middle of the 712 pixels and y = 20 lies just below the top edge, so the
    // point falls in the margin above the code. It has to be opaque white, while the corner tested
    // above is fully transparent.
    EXPECT_EQ(tile.pixelColor(356, 20), QColor(Qt::white));
    QImage flat(tile.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    // The painter is a temporary and ends with this statement, so the painting is finished before
    // flat is decoded.
    QPainter(&flat).drawImage(0, 0, tile);
    const Decoded decoded = decodeQr(flat);
    EXPECT_EQ(decoded.text, url);
    // H is the highest of the four QR error correction levels. It costs room, which lowers the
    // number of bytes an address may have, so the level and the length limit tested below belong
    // together.
    EXPECT_EQ(decoded.ecLevel, "H");
}

// The server's answer is outside input: an address the code cannot carry
// is refused where the answer is read, and the tile never throws for one.
TEST(PublicMenuQr, TheLongestAddressAnAnswerMayCarryStillDraws) {
    const QString base = u"https://menus.example.com/m/"_s;
    // Appends the fill for as long as the result stays within the given number of UTF-8 bytes.
    // With a one-byte letter the size is met exactly; with a two-byte letter the result may end
    // one byte short, when the bytes left after the base are an odd number.
    const auto padded = [&](qsizetype bytes, const QString& fill) {
        QString url = base;
        while (url.toUtf8().size() + fill.toUtf8().size() <= bytes)
            url += fill;
        return url;
    };
    // The last case asks for two bytes more than the limit and not one: with a two-byte letter,
    // limit + 1 could stop at the limit itself and be accepted, while limit + 2 always gives at
    // least limit + 1. The limit counts bytes, so the accented addresses reach it with fewer
    // characters.
    const struct {
        const char* name;
        QString url;
        bool accepted;
    } cases[] = {
        {"at the limit", padded(RestaurantPublicMenuStatus::kMaxUrlBytes, u"a"_s), true},
        {"one byte over", padded(RestaurantPublicMenuStatus::kMaxUrlBytes + 1, u"a"_s), false},
        {"two-byte letters at the limit", padded(RestaurantPublicMenuStatus::kMaxUrlBytes, u"é"_s), true},
        {"two-byte letters over it", padded(RestaurantPublicMenuStatus::kMaxUrlBytes + 2, u"é"_s), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The slug and the published flag are valid in each case, so the length of the address
        // alone decides whether the answer is accepted.
        const std::optional<RestaurantPublicMenuStatus> status = RestaurantPublicMenuStatus::fromJson(
            QJsonObject{{u"url"_s, c.url}, {u"slug"_s, u"le-zinc"_s}, {u"published"_s, true}});
        EXPECT_EQ(status.has_value(), c.accepted) << c.url.toUtf8().size();
        // The tile is asked for with the refused addresses as well. It must still return a picture
        // and not throw, because its caller may hold an address that did not come through
        // fromJson.
        const QImage tile = publicMenuQrTile(c.url, 4);
        QImage flat(tile.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, tile);
        const Decoded decoded = decodeQr(flat);
        // What is accepted is drawn whole; what is not leaves a plain tile.
        EXPECT_EQ(decoded.text, c.accepted ? c.url : QString());
    }
}

TEST(PublicMenuQr, FileNamesKeepOnlySafeSlugCharacters) {
    // Characters outside the kept set are dropped, not replaced, and letters become lower case:
    // Café Zinc loses the é and the blank and gives cafzinc. When nothing is left, as with dots
    // and backslashes alone, the hyphen before the slug goes too and the bare name remains.
    const std::pair<const char*, const char*> cases[] = {
        {"a/../b", "quorvane-menu-ab.png"},
        {"le-zinc-42", "quorvane-menu-le-zinc-42.png"},
        {"Café Zinc", "quorvane-menu-cafzinc.png"},
        {"..\\..", "quorvane-menu.png"},
        {"", "quorvane-menu.png"},
    };
    for (const auto& [slug, name] : cases)
        EXPECT_EQ(publicMenuQrFileName(QString::fromUtf8(slug)), QString::fromUtf8(name)) << slug;
}

TEST(PublicMenuQr, OnlyWebAddressesAreOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"https://m.example/zinc", true},
        {"HTTP://m.example/zinc", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mailto:owner@example.com", false},
        {"https://", false},
        {"/menu/zinc", false},
    };
    for (const auto& [url, openable] : cases)
        EXPECT_EQ(isOpenableMenuUrl(QUrl(QString::fromUtf8(url), QUrl::StrictMode)), openable) << url;
}

TEST(PublicMenuPreviewLayout, GroupsFollowTheFirstProductOfEachCategory) {
    auto category = [](const char* id, const char* name) {
        CategoryEntity c;
        c.id = QString::fromUtf8(id);
        c.name = QString::fromUtf8(name);
        return c;
    };
    const QList<CategoryEntity> categories = {category("c1", "Starters"), category("c2", "Mains")};
    auto product = [](const char* name, std::optional<QString> category) {
        ProductEntity p;
        p.name = QString::fromUtf8(name);
        p.categoryId = std::move(category);
        return p;
    };
    // Steak opens the group of c2 before Soup opens that of c1, so Mains precedes Starters
    // although the category list has them the other way round. Fish and Tea join groups already
    // open. Lost names a category that is not in the list and gets an untitled group of its own,
    // apart from the products without any category.
    const QList<PreviewGroup> groups = previewGroups(
        categories, {product("Steak", u"c2"_s), product("Water", std::nullopt), product("Soup", u"c1"_s),
                     product("Lost", u"gone"_s), product("Fish", u"c2"_s), product("Tea", std::nullopt)});
    QStringList seen;
    for (const PreviewGroup& g : groups) {
        QStringList names;
        for (const ProductEntity& p : g.products)
            names << p.name;
        // Each group is written as one string, title and dishes together, so a single comparison
        // checks the order of groups, the order within them and which have no title.
        seen << g.title.value_or(u"(more)"_s) + ":" + names.join(',');
    }
    EXPECT_EQ(seen, QStringList({"Mains:Steak,Fish", "(more):Water,Tea", "Starters:Soup", "(more):Lost"}));

    PublicMenuPreview preview{
        u"Le Zinc"_s,
        u"EUR"_s,
        u"neon"_s,
        categories,
        {product("Soup", u"c1"_s), product("Water", std::nullopt), product("Lost", u"x"_s)}};
    QWidget host;
    // Declared after host, so it is destroyed first and takes itself off its parent's list of
    // children. In the other order host would try to delete an object that lives on the stack.
    PublicMenuPreviewSheet sheet(preview, &host);
    // The sheet puts the same heading on both untitled groups and does not merge them: Water has
    // no category, while Lost has one that is unknown.
    EXPECT_EQ(sheet.headings(), QStringList({"Starters", "More items", "More items"}));
    // An unknown design is drawn as the default one.
    EXPECT_EQ(sheet.palette().background, PreviewPalette::forTheme(u"harvest"_s).background);
    EXPECT_EQ(PreviewPalette::forTheme(u"midnight"_s).accent, QColor::fromRgba(0xFFEF9D57));
}

// A menu of count dishes spread over three categories, every fifth one with a description.
PublicMenuPreview largePreviewMenu(int count) {
    PublicMenuPreview preview{u"Le Zinc"_s, u"EUR"_s, u"harvest"_s, {}, {}};
    for (int c = 0; c < 3; ++c) {
        CategoryEntity category;
        category.id = u"c"_s + QString::number(c);
        category.name = u"Category "_s + QString::number(c);
        preview.categories << category;
    }
    for (int i = 0; i < count; ++i) {
        ProductEntity product;
        product.id = u"p"_s + QString::number(i);
        product.name = u"Dish "_s + QString::number(i);
        product.price = 4.5;
        // Dishes are dealt out in turn, so a category's dishes are not neighbours in the list.
        // With 3,000 of them the last is number 2999: 2999 % 3 = 2 puts it at the end of the third
        // category, and 2999 % 5 = 4 leaves it without a description. The scrolling test relies on
        // both.
        product.categoryId = u"c"_s + QString::number(i % 3);
        if (i % 5 == 0) product.description = u"House recipe"_s;
        preview.products << product;
    }
    return preview;
}

// The cards the sheet holds now, in the order of their places on screen.
QList<QWidget*> previewCards(const QWidget& sheet) {
    QList<QWidget*> cards = sheet.findChildren<QWidget*>(u"publicMenuPreviewCard"_s);
    // findChildren follows the order of the object tree, which says nothing about where a card
    // stands. The y positions are relative to the parent, so sorting by them needs cards that
    // share one.
    std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return cards;
}

// A year's menu opens with the cards on screen only, in either reading
// direction with the picture on the side reading starts from, and the last
// dish is reached by scrolling.
TEST(PublicMenuPreviewLayout, OnlyTheCardsOnScreenExistAndTheLastIsReached) {
    constexpr int kDishes = 3'000;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QWidget host;
        host.setLayoutDirection(direction);
        host.resize(900, 700);
        PublicMenuPreviewSheet sheet(largePreviewMenu(kDishes), &host);
        // The host has no layout, so the sheet gets its size by hand. The size matters here,
        // because it decides how many cards fit on screen.
        sheet.setGeometry(host.rect());
        host.show();
        QCoreApplication::processEvents();

        const QList<QWidget*> first = previewCards(sheet);
        ASSERT_FALSE(first.isEmpty());
        // The bound is loose on purpose of the check: a 700-pixel-high sheet shows a handful of
        // cards, while one card per dish would give 3,000.
        EXPECT_LT(first.size(), 20);
        EXPECT_EQ(first.first()->accessibleName(),
                  "Dish 0, " + formatMoney(u"EUR"_s, 4.5) + ", House recipe");

        // The picture strip holds its icon only, whatever the texts beside it.
        const QImage card = first.first()->grab().toImage();
        const PreviewPalette palette = sheet.palette();
        int foreign = 0;
        for (int x = 2; x < 110; ++x) {
            for (int y = 20; y < 100; ++y) {
                // The block from 26 to 85 across and 30 to 89 down, 60 pixels each way, is where
                // the icon may paint. The remaining pixels of the strip must have the plain
                // picture background, so a text reaching into it is counted as foreign.
                if (x >= 26 && x < 86 && y >= 30 && y < 90) continue;
                // For right to left the same distance is measured from the other edge: x = 2
                // becomes width - 3. One loop thereby tests both directions.
                const int at = direction == Qt::LeftToRight ? x : card.width() - 1 - x;
                if (card.pixelColor(at, y) != palette.imageBackground) ++foreign;
            }
        }
        EXPECT_EQ(foreign, 0);
        // A point near the edge away from the picture, 10 pixels above the bottom, must show the
        // card's own colour. It catches a picture strip drawn on the wrong side.
        const int textX = direction == Qt::LeftToRight ? card.width() - 30 : 30;
        EXPECT_EQ(card.pixelColor(textX, card.height() - 10), palette.card);

        auto* scroll = sheet.findChild<QAbstractScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // Lines measured on the way may lengthen the list: follow its end.
        for (int pass = 0; pass < 5; ++pass) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        const QList<QWidget*> last = previewCards(sheet);
        ASSERT_FALSE(last.isEmpty());
        EXPECT_LT(last.size(), 20);
        // The third category's group comes last, and its last dish is the catalogue's.
        EXPECT_EQ(last.last()->accessibleName(), "Dish 2999, " + formatMoney(u"EUR"_s, 4.5));
        // The last card has to end inside the visible area. Being created is not enough, as a card
        // cut off at the bottom would show that the scroll range is too short.
        EXPECT_LE(last.last()->geometry().bottom(), scroll->viewport()->height());
    }
}

// Each dish is a line of the menu with its name and price, and its
// description as stored unless it is blank.
TEST(PublicMenuPreviewLayout, LinesCarryTheDescriptionOnlyWhenNotBlank) {
    struct Case {
        std::optional<QString> description;
        QString line;
    };
    const QString price = formatMoney(u"EUR"_s, 4.5);
    // Blanks decide only whether a description is shown, not how: the second case keeps its
    // blanks, so three stand after the comma, one from the separator and two from the text. The
    // third has nothing but blanks and gives the same line as no description.
    const std::vector<Case> cases = {
        {u"Slow-cooked"_s, "Soup, " + price + ", Slow-cooked"},
        {u"  with bread  "_s, "Soup, " + price + ",   with bread  "},
        {u"   "_s, "Soup, " + price},
        {std::nullopt, "Soup, " + price},
    };
    for (const Case& c : cases) {
        PublicMenuPreview preview{u"Le Zinc"_s, u"EUR"_s, u"bistro"_s, {}, {}};
        ProductEntity soup;
        soup.name = u"Soup"_s;
        soup.price = 4.5;
        soup.description = c.description;
        preview.products << soup;
        QWidget host;
        PublicMenuPreviewSheet sheet(preview, &host);
        // One heading and one dish. The rows are asked directly, so the sheet need not be shown
        // for this.
        ASSERT_EQ(sheet.rows().rowCount(), 2);
        EXPECT_EQ(sheet.rows().data(sheet.rows().index(0), Qt::DisplayRole).toString(), "More items");
        EXPECT_EQ(sheet.rows().data(sheet.rows().index(1), Qt::DisplayRole).toString(), c.line);
    }
}

// The screen as a user meets it: the share card's buttons.
class PublicMenuScreenTest : public PublicMenuTest {
protected:
    void SetUp() override {
        // Has to run first: the admin and the business id used below come from the setup it fills
        // in.
        PublicMenuTest::SetUp();
        StaffEntity admin = setup.admin;
        session.staff = admin;
        scope[authSessionProvider].login(admin);
        // Marks the notice as already seen for this business, so that loading the screen does not
        // stop to show it.
        store.setBool(publicMenuNoticeKey(setup.businessId), true);
        scope.overrideWith(restaurantPublicMenuApiProvider, api);
        // The registry is one instance for the whole process, so what is set here would reach into
        // later tests if TearDown did not take it out again.
        PlatformRegistry::instance().setShareService(share);
        // Publishing needs at least one available product; without it openPublished would end in a
        // warning and no live page.
        addProduct(u"Soup"_s);
    }
    void TearDown() override {
        PlatformRegistry::instance().setShareService(nullptr);
        PlatformRegistry::instance().setFileChooser(nullptr);
    }

    std::unique_ptr<RestaurantPublicMenuScreen> openPublished() {
        // Addresses the screen wants opened are collected in opened and do not reach a browser.
        // The lambda holds the fixture, which outlives the screen.
        auto screen = std::make_unique<RestaurantPublicMenuScreen>(
            scope, session,
            RestaurantPublicMenuScreen::Options{.openUrl = [this](const QUrl& url) { opened << url; }});
        screen->resize(900, 700);
        screen->show();
        // Loaded once the signed-in business is known (the first pass may run before).
        EXPECT_TRUE(waitUntil(
            [&] { return !screen->controller().isLoading() && !screen->controller().errorText(); }, 20s));
        bool done = false;
        auto publishing = [](RestaurantPublicMenuController& c, bool& flag) -> QCoro::Task<void> {
            QCoro::Task<void> inner = c.publish();
            co_await inner;
            flag = true;
        }(screen->controller(), done);
        // EXPECT and not ASSERT, because this function returns a value and ASSERT can only be used
        // where a plain return is allowed.
        EXPECT_TRUE(waitUntil([&] { return done; }, 20s));
        EXPECT_TRUE(screen->controller().isPublished())
            << screen->controller().errorText().value_or(QString()).toStdString();
        return screen;
    }

    MemberSession session;
    std::shared_ptr<FakeShareService> share = std::make_shared<FakeShareService>();
    QList<QUrl> opened;
};

TEST_F(PublicMenuScreenTest, SavesTheQrWhereChosenOrSharesItWithoutADialog) {
    auto screen = openPublished();
    ASSERT_TRUE(screen->controller().status());
    const RestaurantPublicMenuStatus status = *screen->controller().status();
    EXPECT_TRUE(screen->findChild<QWidget*>("publicMenuShareCard")->isVisible());

    // No save dialog on this platform: the image goes to the share sheet.
    screen->saveQrCode();
    ASSERT_EQ(share->shared.size(), 1);
    EXPECT_EQ(share->shared.first().mimeType, "image/png");
    EXPECT_EQ(share->shared.first().fileName, publicMenuQrFileName(status.slug));
    EXPECT_EQ(share->shared.first().subject, "View our menu: " + status.url);
    // The shared bytes are decoded as a whole picture, so this covers the PNG encoding as well as
    // the address inside the code.
    EXPECT_EQ(decodeQr(QImage::fromData(share->shared.first().bytes)).text, status.url);

    auto chooser = std::make_shared<FakeFileChooser>();
    PlatformRegistry::instance().setFileChooser(chooser);
    screen->saveQrCode(); // cancelled
    QTemporaryDir dir;
    chooser->answer = dir.filePath(u"menu.png"_s);
    screen->saveQrCode();
    // Still the one image from before: once a file chooser exists, neither a cancelled dialog nor
    // a finished save falls back to sharing.
    EXPECT_EQ(share->shared.size(), 1);
    // The name was suggested twice, once for the cancelled dialog and once for the one that was
    // answered.
    EXPECT_EQ(chooser->suggested, QStringList(2, publicMenuQrFileName(status.slug)));
    QFile saved(*chooser->answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QImage png = QImage::fromData(saved.readAll());
    EXPECT_EQ(png.size(), QSize(712, 712));
}

TEST_F(PublicMenuScreenTest, TheLinkStartsOnTheReadingSideBesideTheCode) {
    auto screen = openPublished();
    auto* link = screen->findChild<QLabel*>("publicMenuUrl");
    ASSERT_NE(link, nullptr);
    const std::pair<Qt::LayoutDirection, Qt::Alignment> cases[] = {
        {Qt::LeftToRight, Qt::AlignLeft},
        {Qt::RightToLeft, Qt::AlignRight},
    };
    for (const auto& [direction, side] : cases) {
        screen->setLayoutDirection(direction);
        // The width alternates because resizing to the present size sends no resize event: the
        // screen starts at 900, goes to 901 and comes back to 900. Each round therefore makes the
        // page lay itself out again.
        screen->resize(direction == Qt::LeftToRight ? 901 : 900, 700);
        // AlignAbsolute has to be part of the result. Without it Qt itself would swap left and
        // right in a right-to-left layout, and the side chosen by the screen would be turned round
        // a second time.
        EXPECT_EQ(link->alignment() & Qt::AlignHorizontal_Mask, side | Qt::AlignAbsolute) << direction;
    }
    // Under the code on a narrow page it is centred.
    screen->resize(420, 700);
    EXPECT_EQ(link->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_F(PublicMenuScreenTest, SharesAndOpensTheLinkOnlyWhileLive) {
    auto screen = openPublished();
    ASSERT_TRUE(screen->controller().status());
    const QString url = screen->controller().status()->url;
    screen->shareLink();
    EXPECT_EQ(share->sharedTexts, QStringList("View our menu: " + url));
    auto* open = screen->findChild<AppButton*>("publicMenuOpen");
    ASSERT_TRUE(open->isEnabled());
    open->click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl(url)}));

    bool done = false;
    // Started without waiting for its end, because it halts at the confirmation dialog, and the
    // test itself has to press the button there before the flag can become true.
    auto unpublishing = [](RestaurantPublicMenuController& c, bool& flag) -> QCoro::Task<void> {
        QCoro::Task<void> inner = c.unpublish();
        co_await inner;
        flag = true;
    }(screen->controller(), done);
    // The confirmation is a dialog of the window.
    QDialog* dialog = nullptr;
    // The single equals sign is meant: the condition stores what it finds, so the loop ends when
    // the dialog exists and the pointer is ready for use.
    ASSERT_TRUE(waitUntil(
        [&] { return (dialog = screen->window()->findChild<QDialog*>("publicMenuUnpublishDialog")); }));
    dialog->findChild<AppButton*>("publicMenuUnpublishConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return done; }, 20s));
    EXPECT_FALSE(open->isEnabled());
    // The card stays although the page is offline, since the link is kept and a later publish
    // brings it back to life.
    EXPECT_TRUE(screen->findChild<QWidget*>("publicMenuShareCard")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>("publicMenuStatus")->text(), "Menu offline");
    EXPECT_FALSE(screen->findChild<QWidget*>("publicMenuUnpublish")->isVisible());
    // Calls the action directly, past the disabled button, so the check of the live state must sit
    // in openMenu itself. The count remains at the one address opened earlier.
    screen->openMenu();
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(PublicMenuScreenTest, NeverOpensAServerAddressThatIsNotAWebPage) {
    server.setMode(FakeCloudServer::Mode::scripted);
    // The default answer serves any request the screen makes. It says published, so nothing but
    // the kind of address can keep the menu from opening.
    server.setDefaultAnswer(
        {.status = 200, .body = R"x({"menu":{"url":"javascript:alert(1)","slug":"x","published":true}})x"});
    auto screen = std::make_unique<RestaurantPublicMenuScreen>(
        scope, session,
        RestaurantPublicMenuScreen::Options{.openUrl = [this](const QUrl& url) { opened << url; }});
    screen->show();
    // The status arrives, so reading the answer does not turn this address down. The refusal is up
    // to openMenu, which is tested next.
    ASSERT_TRUE(waitUntil([&] { return screen->controller().status().has_value(); }, 20s));
    screen->openMenu();
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace quorvane::test
