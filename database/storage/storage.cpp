#include "database/storage/storage.h"
#include "database/storage/table_file_format.h"

#include "database/error.h"
#include "database/names.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace zachet::db {

void takeSharedHold(const QString& tableName, const std::function<bool()>& tryShared) {
    QElapsedTimer waited;
    waited.start();
    while (!tryShared()) {
        if (waited.elapsed() >= kExclusiveWaitMs)
            throwEngineError(QStringLiteral("Table '%1' is being emptied or written whole by "
                                            "another program; try again")
                                 .arg(tableName));
        QThread::msleep(5);
    }
}

int TableSchema::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (sameName(columns.at(i).name, name)) return i;
    return -1;
}

namespace {
[[noreturn]] void noFiles(const Storage& storage) {
    throwEngineError(QStringLiteral("The %1 keeps no table files: back it up with its own tools")
                         .arg(storage.description()));
}
}  // namespace

std::unique_ptr<TableHold> Storage::holdTables(const QStringList&) { noFiles(*this); }
void Storage::backupTable(const QString&, const QString&) { noFiles(*this); }
KeptAs Storage::keepTable(const QString&, const QString&) { noFiles(*this); }
void Storage::restoreTables(const QStringList&, const QString&) { noFiles(*this); }

namespace table_file {

QString declaredType(FieldType type, int size) {
    switch (type) {
        case FieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case FieldType::Integer: return QStringLiteral("INTEGER");
        case FieldType::Number: return QStringLiteral("REAL");
        case FieldType::Text: return QStringLiteral("VARCHAR(%1)").arg(size);
        case FieldType::Memo: return QStringLiteral("TEXT");
        case FieldType::Date: return QStringLiteral("DATE");
    }
    return {};
}

std::optional<FieldType> fieldTypeOf(const QString& declared, bool isKey, int* size) {
    const QString t = declared.trimmed().toUpper();
    *size = 0;
    if (isKey && t == QStringLiteral("INTEGER")) return FieldType::AutoInc;
    if (t == QStringLiteral("INTEGER") || t == QStringLiteral("INT")) return FieldType::Integer;
    if (t == QStringLiteral("REAL") || t == QStringLiteral("DOUBLE") ||
        t == QStringLiteral("FLOAT"))
        return FieldType::Number;
    if (t == QStringLiteral("TEXT") || t == QStringLiteral("CLOB")) return FieldType::Memo;
    if (t == QStringLiteral("DATE")) return FieldType::Date;
    static const QRegularExpression text(QStringLiteral("^(VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)$"));
    const auto m = text.match(t);
    if (m.hasMatch()) {
        *size = m.captured(2).toInt();
        return FieldType::Text;
    }
    return std::nullopt;
}

}  // namespace table_file

}  // namespace zachet::db
