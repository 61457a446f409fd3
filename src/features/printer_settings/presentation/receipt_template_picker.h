#pragma once

#include "core/utils/printer_settings.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace quorvane {

class AppAnimation;

// One template: a drawing of the receipt's look, its name and description.
class ReceiptTemplateCard : public QAbstractButton {
    Q_OBJECT
public:
    ReceiptTemplateCard(ReceiptTemplate receiptTemplate, QWidget* parent = nullptr);
    ReceiptTemplate receiptTemplate() const { return m_template; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setTexts(const QString& name, const QString& description);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReceiptTemplate m_template;
    bool m_selected = false;
    AppAnimation* m_change; // between the plain and the selected look
    QString m_name;
    QString m_description;
};

// The receipt layouts side by side. It keeps no choice of its own: a tap
// reports the card's template (also the selected one) and the page passes
// the new selection back in.
class ReceiptTemplatePicker : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptTemplatePicker(QWidget* parent = nullptr);
    void setSelected(ReceiptTemplate receiptTemplate);
    // Disabled cards take no taps.
    void setInert(bool inert);
    ReceiptTemplateCard* card(ReceiptTemplate receiptTemplate) const;

signals:
    void templateChosen(ReceiptTemplate receiptTemplate);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_caption;
    QList<ReceiptTemplateCard*> m_cards;
};

} // namespace quorvane
