// The results journal as a guarded login works on it (pg_session.h): through the server's
// functions (pg_server_setup.h), which let a program read back and write only the rows that it
// registered.
//
// Registration gives a row the server's next Id and a secret token, which the session keeps
// for the rest of the program's run; every later read, lock and write names the row with it.
// The registration also takes the row's lock, which the session keeps while the journal is
// open here (pg_session.h): an edit of the row then asks the server nothing, and what the
// server returned for the row last (the registration's row, or the write's) is the row. An
// answer is so one call of the server's, whose result is the row written.
// An answer carries the stand-in of the chosen answer's weight that the bank's view gave the
// program, and the server stores the real weight; the row that comes back holds it, so that
// the score the program works out from the row is the real one. The score and the grade are
// checked by the server against the stored answers and the grade scale. To the view above,
// the journal is a table that holds this program's rows (or, for a login that may read the
// whole journal, every row) and whose writes store what the server makes of them.
#pragma once

#include "database/engine_private.h"

#include "database/storage/storage.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace zachet::db {

class PgResult;
class PgSession;
struct ServerTable;

class CandidateJournal {
public:
    CandidateJournal(std::shared_ptr<PgSession> session, std::shared_ptr<const ServerTable> table);

    // The columns the reads below return, as TableHandle::setColumns gives them.
    void setColumns(const QVector<int>& columns);
    // The program's own rows, in Id order (which is their key order).
    std::optional<Row> first();
    std::optional<Row> last();
    std::optional<Row> after(const Row& row);
    std::optional<Row> before(const Row& row);
    std::optional<Row> byKey(qint64 key);
    // The program's own rows matching `where`, for a query.
    QList<Row> select(const QVector<int>& columns, const std::optional<Condition>& where);

    // Registers a new row with the candidate's particulars (only they may be given) and
    // returns its Id.
    qint64 insert(const QVector<int>& columns, const QVector<QVariant>& values);
    // Takes the row lock of `key` for an edit (TableHandle::lockRow), reading the row with it
    // when the session does not hold it already.
    void lockRow(qint64 key);
    // Writes the row's answers, score or grade. A second answer to a question is refused by the
    // server and changes nothing: the first answer stays, and the row read back holds it.
    void update(qint64 key, const QVector<int>& columns, const QVector<QVariant>& values);

private:
    std::optional<Row> fetch(qint64 id, const QVector<int>& columns);
    std::optional<Row> firstOf(const QList<qint64>& ids);
    // The row of a result whose columns from `first` on are every column of the journal; none
    // when it has no row.
    std::optional<QVector<QVariant>> wholeRow(const PgResult& r, int first) const;
    // Refuses, naming `what`, on a server whose functions are older than these calls.
    void checkVersion(const QString& what) const;

    std::shared_ptr<PgSession> m_session;
    std::shared_ptr<const ServerTable> m_table;
    QVector<int> m_columns;
};

// The statements of CandidateJournal that a test sends, which the session prepares with its
// connection.
QStringList candidateStatements();

}  // namespace zachet::db
