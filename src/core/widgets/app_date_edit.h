#pragma once

#include <QDateEdit>

namespace quorvane {

// The date field of every form: drawn like AppComboBox (a box, or bare inside
// an AppFieldFrame) with a chevron at the trailing end that opens a month to
// pick from. Typing works part by part: a click or Tab selects the part under
// it (Tab the day), so typed digits replace it; digits typed on a month name
// pick the month by its number. Left and Right step from part to part; Tab
// goes on to the next field.
class AppDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit AppDateEdit(QWidget* parent = nullptr);
    explicit AppDateEdit(QDate date, QWidget* parent = nullptr);

    // Without a box: only the text and the chevron.
    void setBare(bool bare);
    bool isBare() const { return m_bare; }

    // Opens the month to pick a day from, as the chevron does.
    void showPicker();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect chevronRect() const;
    QRect textRect() const;
    void placeEditor();
    void restylePicker();
    bool typeMonthDigit(int digit);

    bool m_bare = false;
    // A first month digit (0 or 1) that a second one may extend to 10-12.
    int m_monthDigit = -1;
};

} // namespace quorvane
