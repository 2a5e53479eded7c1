// Names of fields and columns, which match regardless of letter case.
#pragma once

#include <QString>

namespace zachet::db {

// True when `a` and `b` name the same field. Names of other lengths never match, whatever their
// letter case, so most names of a long list are passed over without comparing a letter; a name
// written as it is defined, the usual case, matches without folding a letter. Of names of one
// length, those of a numbered family (Q1 … Q50, Ans1 … Ans3) differ in their last character,
// which is compared first: a name of the family is passed over without folding the others.
inline bool sameName(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    const QChar x = a.back(), y = b.back();
    if (!x.isSurrogate() && !y.isSurrogate() && x.toCaseFolded() != y.toCaseFolded()) return false;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace zachet::db
