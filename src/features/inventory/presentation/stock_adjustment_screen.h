/*
 * Declares a screen that shows one of five bodies, the ones bodyName() lists, in a stack. The main
 * body pairs a product picker (search field, list, empty text) with a form for direction, chosen
 * rows, reason and note. Leaving the page goes through the callbacks in Actions.
 */
#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/products/domain/product_entity.h"

#include <QList>

#include <functional>

// Forward declarations are enough for types used here only through pointers and references.
// Watch<ProductList> is held by value, so its header has to be included.
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppComboBox;
class AppListView;
class AppSearchField;
template <typename T>
class AppListModel;
class AppScope;
class AppSegmentedControl;
class AppTextField;
class AppTitleBar;
class StockNoticePanel;
class ShellSession;
class StockAdjustmentController;
struct StockChoice;

// Where managers record stock that came in or went out for several products
// at once, each with its own quantity and one shared direction, reason and
// note.
class StockAdjustmentScreen : public AppScreen {
    Q_OBJECT
public:
    // Passed in by whoever creates the screen, so this class need not know which pages lie behind
    // them.
    struct Actions {
        std::function<void()> openHistory;
        std::function<void()> back;
    };

    StockAdjustmentScreen(AppScope& scope, ShellSession& session, Actions actions, QWidget* parent = nullptr);
    ~StockAdjustmentScreen() override;

    // The reference is good only as long as the controller exists, so a caller must not keep it
    // beyond that.
    StockAdjustmentController& controller() const { return *m_controller; }
    // "noBusiness", "restricted", "loading", "error" or "page".
    QString bodyName() const;
    // Opens the product selector; returns the sheet's list for tests.
    AppListView* openSelector();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void takeProducts();
    void redraw();
    void redrawPicker();
    void redrawSelectedRows();
    void redrawReasons();
    void submit();

    // Scope and session are held by reference, so both must outlive the screen.
    AppScope& m_scope;
    ShellSession& m_session;
    Actions m_actions;
    StockAdjustmentController* m_controller;
    QString m_businessId;
    Watch<ProductList> m_products;
    QString m_pickerSignature;
    QString m_rowsSignature;

    AppTitleBar* m_bar;
    QStackedWidget* m_stack;
    StockNoticePanel* m_noBusiness;
    StockNoticePanel* m_restricted;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    QWidget* m_page;
    QWidget* m_pickerCard;
    QLabel* m_pickerTitle;
    QLabel* m_pickerCount;
    AppSearchField* m_search;
    AppListModel<StockChoice>* m_pickRows;
    AppListView* m_pickerList;
    QLabel* m_pickerEmpty;
    QLabel* m_formTitle;
    QLabel* m_formText;
    AppButton* m_history;
    QLabel* m_directionLabel;
    AppSegmentedControl* m_direction;
    QLabel* m_productsLabel;
    AppButton* m_select;
    AppButton* m_clear;
    QLabel* m_placeholder;
    QVBoxLayout* m_rows;
    QLabel* m_reasonLabel;
    AppComboBox* m_reason;
    QLabel* m_noteLabel;
    AppTextField* m_note;
    AppButton* m_submit;
};

} // namespace quorvane
