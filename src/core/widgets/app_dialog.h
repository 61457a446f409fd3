#pragma once

#include "core/widgets/app_button.h"
#include "core/widgets/app_screen.h"

#include <QDialog>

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void restyle() override;

private:
    QHBoxLayout* m_header;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_leading = nullptr;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
};

} // namespace quorvane
