#pragma once

#include "core/theme/app_theme.h"

#include <Qt>

class QColor;
class QLabel;
class QLayout;
class QScrollArea;
class QString;
class QWidget;

namespace quorvane {

// Parts shared by the list pages that rebuild themselves on every change.

// Empties a page's root layout. Its widgets leave the tree at once, so
// nothing finds the old page's widgets, and are deleted later, since one of
// them may be sending the signal that asked for the rebuild.
void discardPageWidgets(QLayout* root);

// Where a line starts on the page. A Latin name on a right-to-left page would
// otherwise start at the left, as its own text direction says.
Qt::Alignment lineStart();

// A label for text users typed, in a theme text style (weight 0: the style's
// own), starting at the line start.
QLabel* plainLabel(const QString& text, AppTextStyle style, const QColor& color, QWidget* parent = nullptr,
                   int weight = 0);

// The one text of a page that has nothing else to show, centred.
QLabel* centredNotice(const QString& text, const QString& objectName);

// A vertical scroll over content that shows the page's own background.
QScrollArea* pageScroll(QWidget* content);

// Keeps a page's floating add button at its bottom end corner, also when the
// page's direction changes.
void placeFloatingButton(QWidget* button, QWidget* page, int minimumHeight = 0);

} // namespace quorvane
