/*
 * Builds and reads the names of archive copies, and answers from those names alone which copies a
 * folder holds and in what order. Listing passes each name in the folder through the parser, drops
 * what it rejects and sorts the rest. The next number comes from that same listing taken over all
 * tables, so they share one sequence. The clock pointer is the only state kept between calls that
 * can change.
 */
#include "database/archives.h"

#include "database/storage/files/archive_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace zachet::db::archive {

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

QString stemOf(const QString& tableName) { return tableName.section(QLatin1Char('.'), 0, 0); }

Clock clock = &QDateTime::currentDateTime;

}  // namespace

QString fileName(const QString& tableName, qint64 number, const QDateTime& made) {
    return QStringLiteral("%1-%2-%3.db")
        .arg(stemOf(tableName))
        .arg(number, 4, 10, QLatin1Char('0'))
        .arg(made.toString(kStampFormat));
}

std::optional<ArchiveFile> parse(const QString& fileName) {
    // Must be tried first: the older pattern would also accept "test-0012-20261222-113005.db",
    // with "test-0012" as its stem. At most 18 digits, so the number fits a qint64.
    static const QRegularExpression numbered(
        QStringLiteral("^(.+)-(\\d{4,18})-(\\d{8}-\\d{6})\\.db$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression earlier(
        QStringLiteral("^(.+)-(\\d{8}-\\d{6})(?:-(\\d+))?\\.db$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto match = numbered.match(fileName); match.hasMatch()) {
        const QDateTime made = QDateTime::fromString(match.captured(3), kStampFormat);
        // The pattern checks only digits; a month 13 is rejected here.
        if (!made.isValid()) return std::nullopt;
        return ArchiveFile{
            QString(), fileName, match.captured(1), made, match.captured(2).toLongLong(), 1};
    }
    const auto match = earlier.match(fileName);
    if (!match.hasMatch()) return std::nullopt;
    const QDateTime made = QDateTime::fromString(match.captured(2), kStampFormat);
    if (!made.isValid()) return std::nullopt;
    const int sameSecond = match.captured(3).isEmpty() ? 1 : match.captured(3).toInt();
    return ArchiveFile{QString(), fileName, match.captured(1), made, 0, sameSecond};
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
        if (!tableName.isEmpty() && file->stem.compare(stemOf(tableName), Qt::CaseInsensitive))
            continue;
        file->path = QFileInfo(folder.filePath(name)).absoluteFilePath();
        found << *file;
    }
    // Unnumbered copies hold 0 and so sort last; dates decide only between equal numbers.
    std::stable_sort(found.begin(), found.end(), [](const ArchiveFile& a, const ArchiveFile& b) {
        if (a.number != b.number) return a.number > b.number;
        return a.made != b.made ? a.made > b.made : a.sameSecond > b.sameSecond;
    });
    return found;
}

qint64 nextNumber(const QString& directory) {
    // With no numbered copy the result is 1.
    qint64 highest = 0;
    for (const ArchiveFile& file : list(directory)) highest = std::max(highest, file.number);
    return highest + 1;
}

int sweep(const QString& directory) {
    const QString folder = folderOf(directory);
    const FolderLock lock(folder, 0);
    // Returns 0 both when the lock is not obtained and when nothing was removed.
    return lock.isHeld() ? removeUnfinished(folder) : 0;
}

Clock setClock(Clock next) {
    // Null restores the system clock, so now() can call the pointer unchecked.
    return std::exchange(clock, next ? next : &QDateTime::currentDateTime);
}

QDateTime now() { return clock(); }

}  // namespace zachet::db::archive
