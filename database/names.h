// Names of fields and columns, which match regardless of letter case.
#pragma once

#include <QString>

namespace zachet::db {

// True when `a` and `b` name the same field. Names of other lengths never match, whatever their
// letter case, so most names of a long list are passed over without comparing a letter; a name
// written as it is defined, the usual case, matches without folding a letter.
inline bool sameName(const QString& a, const QString& b) {
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

}  // namespace zachet::db
