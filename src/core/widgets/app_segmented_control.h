#pragma once

#include "core/widgets/app_icons.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace quorvane {

// A row of mutually exclusive choices (period filters, modes).
class AppSegmentedControl : public QWidget {
    Q_OBJECT
public:
    // neutral: the quiet highlight of filters; primary and error: a choice
    // whose consequence has that colour (adding or removing stock).
    enum class Tone { neutral, primary, error };

    explicit AppSegmentedControl(const QStringList& segments, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    // New labels for the same choices (a new language).
    void setSegments(const QStringList& segments);
    void setCurrentIndex(int index);
    // A toned segment, once selected, is tinted and labelled in its colour.
    void setSegmentTone(int index, Tone tone);
    Tone segmentTone(int index) const;
    // An icon before the label, in the label's colour.
    void setSegmentIcon(int index, AppIconKind icon);
    int count() const { return int(m_segments.size()); }
    // The segment's rectangle as drawn (mirrored in right-to-left).
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QStringList m_segments;
    QList<Tone> m_tones;
    QList<std::optional<AppIconKind>> m_icons;
    int m_current = 0;
    bool m_focusRing = false;
};

} // namespace quorvane
