#pragma once

class QLabel;
class QLayout;
class QString;
class QWidget;

namespace quorvane {

// A label for text users typed: shown as it is, never read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

// Starts a label's text where its line starts: at the right on a
// right-to-left page even when the text itself is Latin ("Sale #QV-T1-00001"),
// which Qt would otherwise place by the text's own direction.
void alignToReadingStart(QLabel* label);

// Empties a layout that is rebuilt on every change, nested layouts too. Its widgets are hidden at
// once and deleted later, since one of them may be sending the signal that
// asked for the rebuild.
void clearLayout(QLayout* layout);

} // namespace quorvane
