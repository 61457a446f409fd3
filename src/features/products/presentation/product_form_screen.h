#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/categories/domain/category_entity.h"
#include "features/products/domain/product_entity.h"
#include "features/products/presentation/product_form_rules.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppComboBox;
class AppFieldFrame;
class AppIconButton;
class AppScope;
class AppSwitchRow;
class AppTextField;
class AppTitleBar;
class ProductFormController;
class ShellSession;

enum class ProductImageSource { gallery, camera };

// The desktop's picture picker: a file chosen from the gallery, nothing when
// cancelled; throws for the camera, which desktops do not offer.
std::optional<QString> pickProductImageFile(QWidget* parent, ProductImageSource source);

// Adds a product to the catalogue or edits one. A new product's opening
// quantity is stored with it as one stock movement; an edit never touches
// the stock.
class ProductFormScreen : public AppScreen {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> close;
        // Opens the camera scanner; done hears the code, or nothing when the
        // scanner was closed. Without it the scan button is disabled.
        std::function<void(QWidget* parent, std::function<void(const std::optional<QString>&)> done)>
            scanBarcode;
        // A picture file the user chose, or nothing when cancelled; throws
        // where the source is not available.
        std::function<std::optional<QString>(QWidget* parent, ProductImageSource source)> pickImage;
    };

    ProductFormScreen(AppScope& scope, ShellSession& session, const QString& businessId,
                      const std::optional<QString>& productId, Actions actions, QWidget* parent = nullptr);
    ~ProductFormScreen() override;

    // "loading", "notFound" or "form".
    QString bodyName() const;
    QString title() const;
    AppTextField* field(const QString& objectName) const;
    AppSwitchRow* serviceSwitch() const { return m_service; }
    AppSwitchRow* trackSwitch() const { return m_track; }
    AppSwitchRow* availableSwitch() const { return m_available; }
    AppComboBox* categoryBox() const { return m_category; }
    AppFieldFrame* categoryField() const { return m_categoryFrame; }
    std::optional<QString> imagePath() const { return m_imagePath; }
    bool isPickingImage() const { return m_pickingImage; }
    bool isWideLayout() const { return m_wide; }
    ProductFormController& controller() const { return *m_controller; }
    void save();
    void scanBarcode();
    QCoro::Task<void> pickImage(ProductImageSource source);

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load();
    void buildForm();
    void fill(const std::optional<ProductEntity>& product);
    void syncFlags();
    void syncImage();
    void syncCategories();
    void arrange();
    bool restaurant() const;
    bool editing() const { return m_product.has_value(); }

    AppScope& m_scope;
    QString m_businessId;
    std::optional<QString> m_productId;
    Actions m_actions;
    ProductFormController* m_controller;
    std::optional<ProductEntity> m_product;
    ProductFormFlags m_flags;
    std::optional<QString> m_categoryId;
    std::optional<QString> m_imagePath;
    // Files picked on this page and not stored with the product: a later pick
    // replaces them, and nothing else refers to them.
    QStringList m_pickedHere;
    bool m_pickingImage = false;
    bool m_wide = false;
    bool m_filled = false;
    Watch<QList<CategoryEntity>> m_categories;

    AppTitleBar* m_titleBar;
    AppButton* m_saveTop;
    AppButton* m_saveBottom;
    QWidget* m_footer;
    QHBoxLayout* m_footerRow;
    QStackedWidget* m_stack;
    QWidget* m_loading;
    QLabel* m_notFound;
    QWidget* m_scroll = nullptr;
    QWidget* m_form = nullptr;
    QHBoxLayout* m_columns = nullptr;
    QVBoxLayout* m_left = nullptr;
    QVBoxLayout* m_right = nullptr;
    QWidget* m_leftHolder = nullptr;
    QWidget* m_basic = nullptr;
    QWidget* m_switches = nullptr;
    QLabel* m_switchesHeader = nullptr;
    QWidget* m_pricing = nullptr;
    QWidget* m_stockBlock = nullptr;
    QWidget* m_organization = nullptr;
    QWidget* m_imageBlock = nullptr;
    QLabel* m_imageHeader = nullptr;
    QWidget* m_visibility = nullptr;
    AppTextField* m_name = nullptr;
    AppTextField* m_description = nullptr;
    AppTextField* m_price = nullptr;
    AppTextField* m_cost = nullptr;
    AppTextField* m_stock = nullptr;
    AppTextField* m_sku = nullptr;
    AppTextField* m_barcode = nullptr;
    AppComboBox* m_category = nullptr;
    AppFieldFrame* m_categoryFrame = nullptr;
    QProgressBar* m_categoryLoading = nullptr;
    QLabel* m_categoryError = nullptr;
    AppIconButton* m_newCategory = nullptr;
    AppIconButton* m_scan = nullptr;
    AppSwitchRow* m_service = nullptr;
    AppSwitchRow* m_track = nullptr;
    AppSwitchRow* m_available = nullptr;
    QStackedWidget* m_imageArea = nullptr;
    QLabel* m_noImage = nullptr;
    QWidget* m_imageButtons = nullptr;
    QProgressBar* m_imageBusy = nullptr;
    AppButton* m_gallery = nullptr;
    AppButton* m_camera = nullptr;
    AppButton* m_removeImage = nullptr;
};

} // namespace quorvane
