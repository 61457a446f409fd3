#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace quorvane {

// The filled, outlined box of AppTextField around another editor (a
// drop-down, a text of several lines), with the same floating label.
class AppFieldFrame : public QWidget {
public:
    // Shared with AppTextField so both kinds of field line up in a form.
    static constexpr int kTopPadding = 26; // room for the floating label
    static constexpr int kBottomPadding = 8;
    static constexpr int kFloatingLabelTop = 9;
    static constexpr int kSingleLineHeight = 60;

    // With labelAlwaysUp the label never rests inside the box, for editors
    // that always show a value.
    AppFieldFrame(QWidget* editor, bool labelAlwaysUp, QWidget* parent = nullptr);

    // The height that shows `lines` lines of body text in a text editor.
    static int heightForTextLines(int lines);

    QWidget* editor() const { return m_editor; }
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    // Shown in the editor once the label has moved out of the way.
    void setHint(const QString& hint);
    void setHasContent(bool hasContent);
    bool isLabelFloating() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool editorHasFocus() const;
    void alignToLayout();
    void refresh();

    QWidget* m_editor;
    bool m_labelAlwaysUp;
    bool m_hasContent = false;
    QString m_label;
    QString m_hint;
};

// A borderless editor of several lines to put in an AppFieldFrame: Tab moves
// on instead of typing a tab, long lines wrap.
QPlainTextEdit* newFramedTextArea(const QString& objectName, const QString& text = {});

} // namespace quorvane
