#pragma once

#include <QLineEdit>

class QAction;

namespace quorvane {

// A rounded, filled search box with a magnifier at the start of the line;
// icon, padding and text all follow the reading direction.
class AppSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit AppSearchField(QWidget* parent = nullptr);

    QAction* searchAction() const { return m_searchAction; }
    // The magnifier as drawn, in the field's coordinates.
    QRect searchIconRect() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void alignToLayout();

    QAction* m_searchAction;
    bool m_empty = true;
};

} // namespace quorvane
