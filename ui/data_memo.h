// A bound memo: multi-line text of one field of the current row (see bound_text_control.h for
// how it edits). It wraps its text at the control's width, has no scroll bars, takes Enter
// (also with Ctrl or Shift) as a new line, and leaves Tab to move the focus.
#pragma once

#include "ui/bound_text_control.h"

#include <QPlainTextEdit>

namespace zachet::ui {

class DataMemo : public BoundTextControl<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit DataMemo(QWidget* parent = nullptr);

protected:
    QString controlText() const override { return toPlainText(); }
    void showFieldText(const QString& text) override;
    void setWritable(bool writable) override;
    void acceptKey(QKeyEvent* event) override;
    bool isMultiLine() const override { return true; }
    bool hasSelection() const override { return textCursor().hasSelection(); }
    bool canUndo() const override { return document()->isUndoAvailable(); }
    void removeSelection() override { textCursor().removeSelectedText(); }
};

}  // namespace zachet::ui
