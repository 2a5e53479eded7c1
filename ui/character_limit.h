// A limit on the characters of a line edit, counted as a text(n) field counts them
// (db::leftCharacters): a character outside the Basic Multilingual Plane, an emoji, is one
// character, two UTF-16 units, and is never split. QLineEdit's own maxLength counts UTF-16 units,
// so a one-character edit given an emoji kept half of its surrogate pair.
//
// It behaves as maxLength does: a change that would go past the limit keeps as much of what was
// typed or pasted as fits (the text before the cursor is the new text, so the characters just
// before the cursor go), and a change of which nothing fits is refused, the text and its undo
// history staying as they were.
#pragma once

#include <QValidator>

namespace zachet::ui {

class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    explicit CharacterLimit(QObject* parent = nullptr) : QValidator(parent) {}

    // At most `characters` characters; 0 or less: no limit.
    void setLimit(int characters) { m_limit = characters; }
    int limit() const { return m_limit; }

    State validate(QString& input, int& pos) const override;

private:
    int m_limit = 0;
    // The text last accepted, to tell a change of which nothing fits.
    mutable QString m_accepted;
};

}  // namespace zachet::ui
