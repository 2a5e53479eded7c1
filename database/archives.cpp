/*
 * Turns a table name, time and sequence into an archive file name and reads them back. list()
 * learns these from the name alone, through parse(), so fileName() and the pattern must change
 * together. Nothing here opens or writes a file.
 */
#include "database/archives.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace zachet::db::archive {

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// Cuts at the first dot, so "a.b.db" gives "a".
QString stemOf(const QString& tableName) { return tableName.section(QLatin1Char('.'), 0, 0); }

}  // namespace

QString fileName(const QString& tableName, const QDateTime& made, int sequence) {
    QString name = stemOf(tableName) + QLatin1Char('-') + made.toString(kStampFormat);
    // Sequence 1 stays unwritten; parse() reads a missing number back as 1.
    if (sequence > 1) name += QStringLiteral("-%1").arg(sequence);
    return name + QStringLiteral(".db");
}

std::optional<ArchiveFile> parse(const QString& fileName) {
    // The end anchor rejects names still ending in ".part".
    static const QRegularExpression pattern(
        QStringLiteral("^(.+)-(\\d{8}-\\d{6})(?:-(\\d+))?\\.db$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(fileName);
    if (!match.hasMatch()) return std::nullopt;
    const QDateTime made = QDateTime::fromString(match.captured(2), kStampFormat);
    // Eight digits can still be no date: 20261340 has month 13.
    if (!made.isValid()) return std::nullopt;
    const int sequence = match.captured(3).isEmpty() ? 1 : match.captured(3).toInt();
    // The path stays empty here; list() fills it in.
    return ArchiveFile{QString(), fileName, match.captured(1), made, sequence};
}

QString folderOf(const QString& directory) {
    return QDir(directory).filePath(QString::fromLatin1(kFolder));
}

QList<ArchiveFile> list(const QString& directory, const QString& tableName) {
    const QDir folder(folderOf(directory));
    QList<ArchiveFile> found;
    for (const QString& name : folder.entryList(QDir::Files)) {
        auto file = parse(name);
        if (!file) continue;
        // compare() is nonzero when the stems differ.
        if (!tableName.isEmpty() && file->stem.compare(stemOf(tableName), Qt::CaseInsensitive))
            continue;
        file->path = QFileInfo(folder.filePath(name)).absoluteFilePath();
        found << *file;
    }
    // Sequences compare as numbers, so copy 10 precedes copy 9.
    std::stable_sort(found.begin(), found.end(), [](const ArchiveFile& a, const ArchiveFile& b) {
        return a.made != b.made ? a.made > b.made : a.sequence > b.sequence;
    });
    return found;
}

}  // namespace zachet::db::archive
