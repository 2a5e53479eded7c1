// The option that paradox-dump and import-paradox share: the code page of a table's texts.
#pragma once

#include <QCommandLineOption>

namespace zachet::admin {

inline const QString kCodePageOption = QStringLiteral("codepage");

inline QCommandLineOption codePageOption() {
    return QCommandLineOption(kCodePageOption,
                              QStringLiteral("Read the texts in code page CP (cp1251, cp866, "
                                             "cp1252, ...) instead of the one the header names."),
                              QStringLiteral("CP"));
}

}  // namespace zachet::admin
