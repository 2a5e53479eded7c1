// A database directory that a lab's Unix users share through one group, tried by the real
// programs and the admin tool run as those users (setpriv): a teacher, who opens the test
// program first with the umask and primary group of his own, and two candidates, members of the
// group. Whoever opens a table first, the files the engine makes beside it take the table's
// group and mode; `zachet-admin share` prepares a directory and `check` reports a file that a
// member of the group could not write; a journal that a candidate cannot write is said at
// start-up, and no candidate registers into it. The tests need root (to be those users) and
// skip without it.
#include "database/database.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <future>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zachet;
using testing::TempDatabase;

namespace {

// The users of the lab: numbers no account of the system has, in the system's group "users".
constexpr uid_t kTeacher = 4100;
constexpr uid_t kCandidates[] = {4101, 4102};

struct User {
    uid_t uid;
    gid_t primary;  // the user's own group, a number of no group
};

gid_t labGroup() {
    const group* g = ::getgrnam("users");
    return g ? g->gr_gid : 100;
}

class Lab {
public:
    explicit Lab(const TempDatabase& database) : m_database(database) {
        // The users reach the configuration and the directory, and a home each.
        QFile::setPermissions(QFileInfo(database.configPath()).path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                  QFile::ExeGroup);
        QFile::setPermissions(database.configPath(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(m_homes.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeOther);
        // The programs are run from where every user can reach them.
        QFile::setPermissions(m_programs.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadOther |
                                                     QFile::ExeOther);
        for (const char* program :
             {ZACHET_ADMIN_EXECUTABLE, TEST_DRIVER_PATH, EXAMINER_DRIVER_PATH})
            QFile::copy(QString::fromUtf8(program),
                        m_programs.filePath(QFileInfo(QString::fromUtf8(program)).fileName()));
    }

    QString program(const char* built) const {
        return m_programs.filePath(QFileInfo(QString::fromUtf8(built)).fileName());
    }

    // Runs `program` as `user` (a member of the lab's group) to its end.
    testing::ProgramRun run(const User& user, const char* built, const QStringList& args) {
        const QString home = m_homes.filePath(QString::number(user.uid));
        if (!QFileInfo::exists(home)) {
            QDir().mkpath(home);
            (void)::chown(QFile::encodeName(home).constData(), user.uid, user.primary);
        }
        QProcessEnvironment env = testing::programEnvironment(m_database);
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return testing::runMerged(env, QStringLiteral("setpriv"),
                                  QStringList{QStringLiteral("--reuid=%1").arg(user.uid),
                                              QStringLiteral("--regid=%1").arg(user.primary),
                                              QStringLiteral("--groups=%1").arg(labGroup()),
                                              QStringLiteral("--"), program(built)} +
                                      args);
    }

private:
    const TempDatabase& m_database;
    QTemporaryDir m_homes;
    QTemporaryDir m_programs;
};

User teacher() { return {kTeacher, kTeacher}; }
User candidate(int i) { return {kCandidates[i], kCandidates[i]}; }

QString modeOf(const QString& path, gid_t* gid = nullptr) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    if (gid) *gid = st.st_gid;
    return QString::number(st.st_mode & 07777, 8);
}

void setOwner(const QString& path, uid_t uid, gid_t gid, mode_t mode) {
    QCOMPARE(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The answers of every row of the results journal in `dir`, as numbers of answers.
QList<int> answersIn(const QString& dir, const QString& table = QStringLiteral("test.db")) {
    db::TableDefinition def = db::resultsJournalTable();
    def.fileName = table;
    QList<int> answers;
    for (const QVariantList& row : db::Database::openDirectory(dir)->readRows(def)) {
        int n = 0;
        for (int q = 1; q <= db::kQuestionCount; ++q) n += !row.at(5 + q).isNull();
        answers << n;
    }
    return answers;
}

const QStringList kWholeTest{QStringLiteral("50"), QStringLiteral("--result"),
                             QStringLiteral("--stay")};

}  // namespace

class SharedDirectoryTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (::geteuid() != 0) QSKIP("the tests run programs as other users, which needs root");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
    }

    void filesBesideATableTakeItsGroupWhoeverComesFirst() {
        // The directory and the tables made group-writable by hand, the directory not setgid.
        TempDatabase database;
        database.addQuestions(db::kQuestionCount);
        Lab lab(database);
        setOwner(database.path(), kTeacher, labGroup(), 0775);
        for (const char* table : {"que.db", "test.db", "Res.db"})
            setOwner(database.filePath(QLatin1String(table)), kTeacher, labGroup(), 0664);

        // The teacher tries the test program first, with a group and umask of his own.
        const auto first = lab.run(teacher(), TEST_DRIVER_PATH, {"-1", "--stay"});
        QVERIFY2(first.exitCode == 0, qPrintable(first.out));
        gid_t gid = 0;
        QCOMPARE(modeOf(database.filePath(QStringLiteral("test.db-lock")), &gid),
                 QStringLiteral("664"));
        QCOMPARE(gid, labGroup());
        // A candidate takes the whole test: every answer is stored.
        const auto test = lab.run(candidate(0), TEST_DRIVER_PATH, kWholeTest);
        QVERIFY2(test.exitCode == 0 && !test.out.contains(QStringLiteral("Cannot")),
                 qPrintable(test.out));
        QCOMPARE(answersIn(database.path()), QList<int>{50});
    }

    void aSharedDirectoryServesTwoCandidatesAndTheExaminer() {
        TempDatabase database;
        database.addQuestions(db::kQuestionCount);
        database.addGrade(50, QStringLiteral("удовлетворительно"), 3);
        Lab lab(database);
        // Files as the teacher made them with his own group and umask.
        setOwner(database.path(), kTeacher, kTeacher, 0755);
        for (const char* table : {"que.db", "test.db", "Res.db"})
            setOwner(database.filePath(QLatin1String(table)), kTeacher, kTeacher, 0644);
        const QString group = QString::fromLocal8Bit(::getgrgid(labGroup())->gr_name);

        const auto share =
            lab.run(teacher(), ZACHET_ADMIN_EXECUTABLE, {"share", database.path(), group});
        QVERIFY2(share.exitCode == 0, qPrintable(share.out));
        QVERIFY2(share.out.contains(QStringLiteral("test.db: group %1 -> %2, mode 0644 -> 0664")
                                        .arg(kTeacher)
                                        .arg(group)),
                 qPrintable(share.out));
        QCOMPARE(modeOf(database.path()), QStringLiteral("2775"));

        // The teacher first, then both candidates at once, then the examiner empties the journal.
        QVERIFY(lab.run(teacher(), TEST_DRIVER_PATH, {"-1", "--stay"}).exitCode == 0);
        auto firstRun = std::async(std::launch::async, [&] {
            return lab.run(candidate(0), TEST_DRIVER_PATH, kWholeTest);
        });
        const auto secondRun = lab.run(candidate(1), TEST_DRIVER_PATH, kWholeTest);
        const auto firstDone = firstRun.get();
        for (const auto& run : {firstDone, secondRun})
            QVERIFY2(run.exitCode == 0 && !run.out.contains(QStringLiteral("[Тест]")),
                     qPrintable(run.out));
        QCOMPARE(answersIn(database.path()), (QList<int>{50, 50}));
        const auto examiner = lab.run(teacher(), EXAMINER_DRIVER_PATH, {"--delete"});
        QVERIFY2(examiner.out.contains(QStringLiteral("Все записи удалены!")),
                 qPrintable(examiner.out));
        QCOMPARE(answersIn(database.path()), QList<int>());
        const auto copies = QDir(database.filePath(QStringLiteral("archive")))
                                .entryList({QStringLiteral("test-*.db")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        const QString copy = database.filePath(QStringLiteral("archive/") + copies.first());
        gid_t gid = 0;
        QCOMPARE(modeOf(copy, &gid), QStringLiteral("664"));
        QCOMPARE(gid, labGroup());
        QCOMPARE(answersIn(QFileInfo(copy).path(), copies.first()), (QList<int>{50, 50}));
        const auto check = lab.run(candidate(1), ZACHET_ADMIN_EXECUTABLE, {"check"});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out));

        // A lock file that lost its group is reported by check, and share gives it back.
        const QString lock = database.filePath(QStringLiteral("test.db-lock"));
        setOwner(lock, kTeacher, kTeacher, 0644);
        const auto report = lab.run(candidate(1), ZACHET_ADMIN_EXECUTABLE, {"check"});
        QCOMPARE(report.exitCode, 1);
        QVERIFY2(report.out.contains(
                     QStringLiteral("test.db-lock (group %1, mode 0644) is not in group %2")
                         .arg(kTeacher)
                         .arg(group)) &&
                     report.out.contains(
                         QStringLiteral("zachet-admin share %1 %2").arg(database.path(), group)),
                 qPrintable(report.out));
        const auto mend =
            lab.run(teacher(), ZACHET_ADMIN_EXECUTABLE, {"share", database.path(), group});
        QVERIFY2(mend.out.contains(QStringLiteral("test.db-lock: group %1 -> %2, mode 0644 -> 0664")
                                       .arg(kTeacher)
                                       .arg(group)),
                 qPrintable(mend.out));
        QVERIFY(lab.run(candidate(1), ZACHET_ADMIN_EXECUTABLE, {"check"}).exitCode == 0);
    }

    void aJournalTheCandidateCannotWriteIsSaidAtStartUp() {
        TempDatabase database;
        database.addQuestions(db::kQuestionCount);
        Lab lab(database);
        // The teacher's journal, mode 0644, in a directory everyone may write.
        QCOMPARE(::chmod(QFile::encodeName(database.path()).constData(), 0777), 0);
        const QString journal = database.filePath(QStringLiteral("test.db"));
        setOwner(journal, kTeacher, kTeacher, 0644);

        const auto test = lab.run(candidate(0), TEST_DRIVER_PATH, {"0", "--stay"});
        const QString says =
            QStringLiteral(
                "[Тест] Ответы не могут быть сохранены: пользователь %1 не может "
                "записывать в файл %2 (владелец %3, группа %3, права 0644), поэтому "
                "регистрация невозможна.")
                .arg(kCandidates[0])
                .arg(journal)
                .arg(kTeacher);
        QVERIFY2(test.out.contains(says), qPrintable(test.out));
        QVERIFY2(
            test.out.contains(QStringLiteral("zachet-admin share %1 ГРУППА").arg(database.path())),
            qPrintable(test.out));
        // Said once at start-up and again at "Да"; nothing else, and nothing stored.
        QCOMPARE(test.out.count(QStringLiteral("[Тест]")), 2);
        QVERIFY2(test.out.indexOf(says) < test.out.indexOf(QStringLiteral("answered")),
                 qPrintable(test.out));
        QCOMPARE(answersIn(database.path()), QList<int>());
    }
};

QTEST_GUILESS_MAIN(SharedDirectoryTest)
#include "tst_shared_directory.moc"
