#pragma once

#include <QLayout>

#include <memory>
#include <vector>

namespace quorvane {

// Items at their preferred size left to right (right to left in a
// right-to-left page), wrapping onto further rows; one gap both ways unless
// the lines are given a gap of their own.
class AppFlowLayout : public QLayout {
public:
    AppFlowLayout(QWidget* parent, int spacing);
    ~AppFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    void setLineSpacing(int spacing) { m_lineSpacing = spacing; }

private:
    int place(const QRect& rect, bool apply) const;

    std::vector<std::unique_ptr<QLayoutItem>> m_items;
    int m_spacing;
    int m_lineSpacing = -1;
};

} // namespace quorvane
