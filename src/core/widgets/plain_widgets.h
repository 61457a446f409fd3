#pragma once

class QLabel;
class QLayout;
class QString;
class QWidget;

namespace quorvane {

// A label for text users typed: shown as it is, never read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

// Empties a layout that is rebuilt on every change, nested layouts too. Its widgets are hidden at
// once and deleted later, since one of them may be sending the signal that
// asked for the rebuild.
void clearLayout(QLayout* layout);

} // namespace quorvane
