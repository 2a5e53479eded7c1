#include "ui/data_memo.h"

namespace zachet::ui {

DataMemo::DataMemo(QWidget* parent) : BoundTextControl(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { noteTextChange(); });
    editingChanged();
}

void DataMemo::showFieldText(const QString& text) {
    if (text != toPlainText()) setPlainText(text);
}

void DataMemo::setWritable(bool writable) {
    // Not QPlainTextEdit's read-only mode: that would also take away moving the cursor and
    // selecting with the keyboard.
    setTextInteractionFlags(writable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void DataMemo::acceptKey(QKeyEvent* event) {
    if (!isNewLineKey(*event) || event->modifiers() == Qt::NoModifier) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Ctrl+Enter and Shift+Enter start a new line as Enter does, not a soft line break.
    QKeyEvent plain(QEvent::KeyPress, event->key(), Qt::NoModifier, QStringLiteral("\r"));
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
}

}  // namespace zachet::ui
