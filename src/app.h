#pragma once

#include <QWidget>

class QTranslator;

namespace quorvane {

class AppScope;
class AppSessionGate;
class AppThemeController;
class SyncBootstrapController;

// Root of the user interface: puts the theme and language preferences into
// effect and shows the session gate inside the sync bootstrap, which looks
// after the link to the cloud server and the offline banner.
class QuorvaneApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThemeChangeMs = 200;

    explicit QuorvaneApp(AppScope& scope, QWidget* parent = nullptr);
    ~QuorvaneApp() override;

    AppSessionGate& sessionGate() const { return *m_gate; }
    SyncBootstrapController& syncBootstrap() const { return *m_sync; }
    // The banner that says cloud sync is offline.
    QWidget* offlineBanner() const { return m_banner; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLanguage();
    void crossFadeFromCurrentLook();
    void placeBanner();
    void afterFirstFrame();

    AppScope& m_scope;
    AppThemeController* m_theme;
    SyncBootstrapController* m_sync;
    AppSessionGate* m_gate;
    QWidget* m_banner;
    QTranslator* m_qtTexts = nullptr;
    bool m_firstFrameSeen = false;
};

} // namespace quorvane
