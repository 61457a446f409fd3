#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace quorvane {

// The twelve category icons as a grid of six columns; the dialog around it
// keeps the selection and calls setSelectedKey when it changes.
class CategoryIconPicker : public QWidget {
    Q_OBJECT
public:
    CategoryIconPicker(const QString& selectedKey, std::function<void(const QString&)> onChanged,
                       const QString& label, QWidget* parent = nullptr);
    void setSelectedKey(const QString& key);
    QString selectedKey() const { return m_selected; }
    void setLabel(const QString& label);

private:
    QString m_selected;
    QLabel* m_label;
};

} // namespace quorvane
