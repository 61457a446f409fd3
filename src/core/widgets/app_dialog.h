#pragma once

#include "core/state/key_burst.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_screen.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppIconButton;

// A modal dialog with rounded corners: title, content, actions at the end.
// Subclasses override restyle() and retranslate() as pages do, calling
// AppDialog::restyle() for the title.
class AppDialog : public AppScreenHooks<QDialog> {
    Q_OBJECT
public:
    explicit AppDialog(const QString& title, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    // A scrolling part of the content shows the dialog's surface, not the
    // window colour a scroll area fills its view and its widget with, and
    // takes no Tab stop: focus on it would show nowhere. setContent does it
    // for a content that scrolls as a whole.
    static void onDialogSurface(QScrollArea* scroll);
    // For a dialog kept and opened again in another language.
    void setTitle(const QString& title);
    // A kept dialog opened again takes the language of the page that opens
    // it: a dialog is a window of its own, and the language the root widget
    // is given never reaches it. Retranslates only when it changed.
    void followLocaleOf(const QWidget* opener);
    // A badge before the title (nullptr removes it).
    void setLeading(QWidget* leading);
    // A second line under the title, at most two lines high; hidden while empty.
    void setSubtitle(const QString& subtitle);
    // A close button at the end of the header; it rejects the dialog.
    AppIconButton* addCloseButton();
    // For a dialog whose content opens with its own header.
    void hideTitle();
    // Adds an action button; accept/reject decide how it closes the dialog.
    AppButton* addAction(const QString& text, AppButton::Variant variant, QDialog::DialogCode result);
    // An action that leaves the dialog open; the caller connects it.
    AppButton* addButton(const QString& text, AppButton::Variant variant);
    // What Return does: the button takes the keys when the dialog opens, and
    // while it is disabled Return does nothing, never what another button does.
    // A scanner's Return, the end of a burst of keys told on `keys`, never
    // presses it: the dialog stays open and says the scan was not taken.
    void setMainAction(AppButton* button, Scheduler& keys);

protected:
    // The keys go to the main action, or to the dialog while it is disabled.
    // For a dialog that rebuilt the part holding them.
    void keysToMainAction();
    // Takes this height about the middle the dialog was opened at, kept
    // `inset` inside its window; before it is first shown it only takes it.
    // The middle is the one worked out, not the one the window system last
    // reported, which can lag a move behind.
    void resizeKeepingPlace(int height, int inset = 0);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void restyle() override;

private:
    // True for a scanner's Return, which is then refused.
    bool refusesScannedReturn(QWidget* receiver, const QKeyEvent& key);

    QHBoxLayout* m_header;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_leading = nullptr;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
    QPointer<AppButton> m_mainAction;
    std::unique_ptr<KeyBurst> m_keys;
    bool m_afterCharacter = false;  // the last key typed a character
    std::optional<QPoint> m_middle; // where the last show placed it
};

} // namespace quorvane
