// What the data module checks so that no candidate registers into a test that cannot be stored
// or read: the results journal writable by this user, the question bank readable. Each refusal
// names the file and says what to do about it.
#include "programs/test/unit1.h"

#include "database/connection.h"
#include "database/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::testprogram {

namespace {

const QString kDatabase = QStringLiteral("db");

QString userName(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

// "Ответы не могут быть сохранены: ..." for the file `path` that this user cannot write.
QString cannotStore(const QString& path) {
    struct stat st {};
    QString owner;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        owner = QStringLiteral(" (владелец %1, группа %2, права %3)")
                    .arg(userName(st.st_uid), groupName(st.st_gid))
                    .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QStringLiteral(
               "Ответы не могут быть сохранены: пользователь %1 не может записывать в файл "
               "%2%3, поэтому регистрация невозможна. Файл должен принадлежать группе, в "
               "которую входят все, кто проходит тест, и быть доступным этой группе для записи "
               "(например, права 0664). Администратор готовит весь каталог командой: "
               "zachet-admin share %4 ГРУППА")
        .arg(userName(::geteuid()), QDir::toNativeSeparators(path), owner,
             QFileInfo(path).absolutePath());
}

}  // namespace

void TDM1::checkJournalWritable() {
    const QString file = Table1->unwritableFile();
    if (file.isEmpty()) return;
    m_cannotStore = cannotStore(file);
    throw db::DatabaseError(db::ErrorKind::Engine, m_cannotStore);
}

void TDM1::checkRegistration() {
    // A closed journal refuses as the view refuses any change: "Table1: Cannot perform ...".
    if (!Table1->isActive()) Table1->insert();
    if (!m_cannotStore.isEmpty()) throw db::DatabaseError(db::ErrorKind::Engine, m_cannotStore);
    readBank([this] {
        Q(1)->close();
        Q(1)->prepare();
    });
}

void TDM1::readBank(const std::function<void()>& step) {
    try {
        step();
    } catch (const db::DatabaseError& e) {
        // A server that cannot be reached says so itself, and comes back; a directory's bank
        // that cannot be read stays so until it is restored.
        const QString directory = db::Connection::directoryOf(kDatabase);
        if (directory.isEmpty()) throw;
        m_bankFailure =
            QStringLiteral(
                "Банк вопросов %1 не читается: он повреждён или его нет (%2). Тест не "
                "начат, результат не записан. Восстановите банк из резервной копии: "
                "zachet-admin restore КАТАЛОГ_КОПИИ %3 (что с ним, покажет "
                "zachet-admin check %3)")
                .arg(QDir(directory).filePath(QStringLiteral("que.db")), e.message(), directory);
        throw db::DatabaseError(db::ErrorKind::Engine, m_bankFailure);
    }
}

}  // namespace zachet::testprogram
