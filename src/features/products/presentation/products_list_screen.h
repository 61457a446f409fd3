/*
 * Joins the live data of one business to the widgets that show it. Watches on the current
 * business, its products and its categories sit beside a ProductsListModel, an item model and a
 * grid view, while a stacked widget and its pages cover the states without a catalogue. Navigation
 * and file picking come in as callbacks, so the screen names no other page. The public accessors
 * expose its inner parts read-only or as pointers and references that remain tied to the screen's
 * lifetime.
 */
#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/categories/domain/category_entity.h"
#include "features/products/domain/product_entity.h"
#include "features/products/presentation/products_list_model.h"

#include <QList>

#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidget;

namespace quorvane {

class AppButton;
class AppIconButton;
class AppTitleBar;
class AppScope;
class CatalogueFileActions;
class ProductAvailabilityController;
class ProductsGridView;
class ProductsListItemModel;
class ShellSession;

// The catalogue of the business in use: product cards narrowed by a search
// and a category chip, each product switched on or off in place.
class ProductsListScreen : public AppScreen {
    Q_OBJECT
public:
    // Pages the catalogue leads to; an absent action hides its control.
    struct Actions {
        // An empty productId is a valid call and means no existing product is named, so a handler
        // must test it before reading it.
        std::function<void(const QString& businessId, const std::optional<QString>& productId)> openProduct;
        std::function<void(const ProductEntity& product)> openHistory;
        std::function<void()> openRestock;
        // Each of these may be unset, and calling an empty std::function throws
        // std::bad_function_call, so test it first.
        std::function<void()> back;
        // The spreadsheet the user chose to import, or nothing when cancelled.
        std::function<std::optional<QString>(QWidget* parent)> pickCsvFile;
    };

    // The scope is held by reference and must outlive the screen; the actions are kept by value.
    ProductsListScreen(AppScope& scope, ShellSession& session, Actions actions, QWidget* parent = nullptr);
    ~ProductsListScreen() override;

    const ProductsListModel& list() const { return m_list; }
    ProductsGridView* grid() const { return m_grid; }
    QLineEdit* searchField() const { return m_search; }
    // Dereferences a plain pointer, as fileActions() does, so both controllers must exist before
    // either accessor is used.
    ProductAvailabilityController& availability() const { return *m_availability; }
    CatalogueFileActions& fileActions() const { return *m_fileActions; }
    AppIconButton* fileMenuButton() const { return m_fileMenu; }
    // The import and export menu's entries, as the menu button runs them.
    enum class FileAction { exportPdf, exportCsv, downloadTemplate, importCsv };
    void runFileAction(FileAction action);
    // The page shown now: "noBusiness", "loading", "error", "empty" or "catalogue".
    QString bodyName() const;
    QString noticeText() const;
    QString countText() const;
    QList<QAbstractButton*> chips() const;

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;
    // By Qt's rule, returning true stops the event from reaching the watched object; events not
    // handled here should go on to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chainFocus();
    void followBusiness(const std::optional<BusinessEntity>& business);
    void sync();
    void rebuildChips();
    void refilter();
    void restoreCurrentCard();
    void showMenu(int row, const QPoint& at);
    void showFileMenu();
    void placeAddButton();
    void syncRestockIcon();
    bool restaurant() const;

    AppScope& m_scope;
    Actions m_actions;
    ProductsListModel m_list;
    ProductsListItemModel* m_items;
    ProductAvailabilityController* m_availability;
    CatalogueFileActions* m_fileActions;
    // Empty when no business is in use, so check it before dereferencing.
    std::optional<BusinessEntity> m_business;
    // Members are destroyed in reverse order: the three watches go before m_business and m_list
    // declared above them, but after the chip categories and product id below.
    Watch<std::optional<BusinessEntity>> m_businessWatch;
    Watch<ProductList> m_products;
    Watch<QList<CategoryEntity>> m_categories;
    QList<CategoryEntity> m_chipCategories;
    // An id rather than a row, because a product's row can shift whenever the search or chip
    // narrows the list.
    QString m_currentProductId;

    AppTitleBar* m_titleBar;
    AppIconButton* m_fileMenu;
    AppButton* m_restock;
    QStackedWidget* m_stack;
    QWidget* m_noBusiness;
    QLabel* m_noBusinessTitle;
    QLabel* m_noBusinessText;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QLabel* m_emptyText;
    QWidget* m_catalogue;
    QBoxLayout* m_toolbarRow;
    QLineEdit* m_search;
    QLabel* m_count;
    QWidget* m_chipStrip;
    QHBoxLayout* m_chipRow;
    QStackedWidget* m_results;
    ProductsGridView* m_grid;
    QLabel* m_notice;
    AppButton* m_add;
};

} // namespace quorvane
