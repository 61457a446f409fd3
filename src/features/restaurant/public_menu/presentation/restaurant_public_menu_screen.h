#pragma once

#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QStackedWidget;

namespace quorvane {

class AppButton;
class AppScope;
class AppTitleBar;
class PublicMenuQrView;
class PublicMenuThemeCard;
class RestaurantPublicMenuController;
class ShellSession;

// Publishes the restaurant's menu as a read-only web page for customers: the
// design to use, a local preview, and the page's link and QR code to hand out.
class RestaurantPublicMenuScreen : public AppScreen {
    Q_OBJECT
public:
    struct Options {
        // Hands a web address to the browser; the desktop's when unset.
        std::function<void(const QUrl&)> openUrl;
    };
    RestaurantPublicMenuScreen(AppScope& scope, ShellSession& session, Options options = {},
                               QWidget* parent = nullptr);
    ~RestaurantPublicMenuScreen() override;

    RestaurantPublicMenuController& controller() const { return *m_controller; }
    // The first load or a refresh, as the refresh button runs it.
    void refresh();
    void copyLink();
    void shareLink();
    void saveQrCode();
    void openMenu();
    // The QR tile as saved: 712 pixels square for the 178-pixel tile.
    QImage qrImage() const;

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void bindBusiness();
    void sync();
    void relayout();
    QRectF shareAnchor() const;

    struct Holder;
    std::unique_ptr<Holder> m_holder;
    Options m_options;
    RestaurantPublicMenuController* m_controller;
    std::optional<QString> m_loadedFor;
    bool m_businessKnown = false;
    bool m_shown = false;

    AppTitleBar* m_titleBar;
    QStackedWidget* m_body;
    QWidget* m_content;
    QLabel* m_introTitle;
    QLabel* m_introText;
    QLabel* m_privacyTitle;
    QLabel* m_privacyText;
    QLabel* m_styleHeading;
    QLabel* m_styleHelp;
    QBoxLayout* m_themeRow;
    QList<PublicMenuThemeCard*> m_themeCards;
    QBoxLayout* m_actionRow;
    AppButton* m_preview;
    AppButton* m_publish;
    QLabel* m_error;
    QWidget* m_shareCard;
    QBoxLayout* m_shareLayout;
    QBoxLayout* m_shareText;
    PublicMenuQrView* m_qr;
    QLabel* m_statusText;
    QLabel* m_url;
    AppButton* m_copy;
    AppButton* m_share;
    AppButton* m_save;
    AppButton* m_open;
    AppButton* m_unpublish;
};

} // namespace quorvane
