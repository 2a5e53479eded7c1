/*
 * Keeps one title for the whole process and works out the fallback afresh on each call while none
 * is set.
 */
#include "ui/application_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zachet::ui {
namespace {
QString g_title;
}

QString titleFromExecutable(const QString& path) {
    // Only the last extension goes: my.app.exe gives My.app.
    const QString name = QFileInfo(path).completeBaseName();
    if (name.isEmpty()) return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString applicationTitle() {
    if (!g_title.isEmpty()) return g_title;
    return titleFromExecutable(QCoreApplication::applicationFilePath());
}

void setApplicationTitle(const QString& title) { g_title = title; }

}  // namespace zachet::ui
