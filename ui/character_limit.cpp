#include "ui/character_limit.h"

#include "database/field.h"

namespace zachet::ui {
namespace {

// Code points; a lone surrogate counts as one, as in db::leftCharacters.
int characterCount(const QString& text) { return int(text.toUcs4().size()); }

// Where the character that ends at `pos` begins.
int characterBefore(const QString& text, int pos) {
    if (pos >= 2 && text.at(pos - 1).isLowSurrogate() && text.at(pos - 2).isHighSurrogate())
        return pos - 2;
    return pos - 1;
}

}  // namespace

QValidator::State CharacterLimit::validate(QString& input, int& pos) const {
    if (m_limit > 0 && characterCount(input) > m_limit) {
        // What was just typed or pasted ends at the cursor: its last characters go. A text set
        // whole, with too little before the cursor, loses its end instead.
        const int cursor = qBound(0, pos, int(input.size()));
        int from = cursor;
        for (int excess = characterCount(input) - m_limit; excess > 0 && from > 0; --excess)
            from = characterBefore(input, from);
        const QString kept = db::leftCharacters(input.left(from) + input.mid(cursor), m_limit);
        if (kept == m_accepted) return Invalid;
        input = kept;
        pos = qMin(from, int(input.size()));
    }
    m_accepted = input;
    return Acceptable;
}

}  // namespace zachet::ui
