// A bound edit: one line of text showing one field of the current row (see
// bound_text_control.h for how it edits). Bound to a text(n) field it takes at most n
// characters, counted as the field counts them (character_limit.h). An empty field shows the
// empty text.
#pragma once

#include "ui/bound_text_control.h"
#include "ui/character_limit.h"

#include <QLineEdit>

namespace zachet::ui {

class DataEdit : public BoundTextControl<QLineEdit> {
    Q_OBJECT
public:
    explicit DataEdit(QWidget* parent = nullptr);

    // The most characters the edit takes: the size of its text(n) field, else 0 (no limit).
    int characterLimit() const { return m_limit->limit(); }

protected:
    QString controlText() const override { return text(); }
    void showFieldText(const QString& text) override;
    void editingChanged() override;
    void setWritable(bool writable) override { QLineEdit::setReadOnly(!writable); }
    bool isMultiLine() const override { return false; }
    bool hasSelection() const override { return hasSelectedText(); }
    bool canUndo() const override { return isUndoAvailable(); }
    void removeSelection() override { del(); }

private:
    CharacterLimit* m_limit;
};

}  // namespace zachet::ui
