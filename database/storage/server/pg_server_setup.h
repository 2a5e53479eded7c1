// The server's side of a classroom: what `zachet-admin server init` makes beside the three
// tables, and what `check` reports about a server.
//
// A candidate's computer is not trusted. Its login (one per computer, a member of
// zachet_candidate) has no right on any table: it works through functions that run as the
// tables' owner (SECURITY DEFINER, with a fixed search_path):
//
//   zachet_enrol(date, fam, im, otch, grupp)     a new journal row, the server choosing its Id,
//                                                 with the row's lock, which the program keeps
//                                                 until it lets the journal go (pg_session.h);
//                                                 returns a secret token, of which the server
//                                                 keeps only a hash (test_token), and the row
//   zachet_register(date, fam, im, otch, grupp)   the same without the lock, returning the Id
//                                                 and the token (earlier versions' call)
//   zachet_row(id, token)                         that row, and no other
//   zachet_take_row(id, token)                    that row with its lock, or refused (ZA003)
//                                                 while another session has it
//   zachet_write(id, token, changes jsonb)        an answer, the score or the grade of that row:
//                                                 an answer names the chosen answer's stand-in
//                                                 (1, 2 or 3) and the server stores the real
//                                                 weight, once per question; the score must be
//                                                 the sum of the stored answers and the grade
//                                                 the grade scale's for it, or it is refused;
//                                                 returns the row as written
//   zachet_answer(id, token, question, chosen)    one answer, as zachet_write stores it, in one
//                                                 statement (nearly every write of a test)
//   zachet_open/close(table)                      the shared hold on a table that a view takes;
//                                                 closing lets the session's row locks on the
//                                                 table go too
//   zachet_lock_row/unlock_row(table, id, token)  the row lock of a journal row of its own; the
//                                                 unlock holds the key to the end of the
//                                                 caller's transaction, so that a statement may
//                                                 write the row and let its lock go at once
//   zachet_journal_size()                         how many rows the journal holds
//
// and reads the question bank through the view que_candidate, in which each weight that is a
// digit stands as its answer's own number (1, 2, 3), a weight that is not a digit as itself,
// an empty one empty: the test program's checks of a weight give what they give on the real
// bank, and the key never leaves the server. It may read the grade scale.
//
// The examiner's login (zachet_examiner) reads and changes the bank, reads the journal and the
// grade scale, and empties the journal only through zachet_empty_journal(), which refuses while
// any program holds the journal, and otherwise moves every row into test_archive and returns
// them, in one statement. Both roles take their locks only through the functions above, at most
// a handful at a time.
//
// Some of this needs more than the owner's rights: that no login but the owner may take the
// server's advisory locks or make large objects needs a superuser (the functions are the
// server's own), and that none may make temporary tables needs the database's owner. setUp()
// does what the login it runs as may do and returns the rest as statements for them.
#pragma once

#include "database/engine_private.h"

#include <QString>
#include <QStringList>

namespace zachet::db {

class PgSession;

namespace server_setup {

// What setUp() did, and what is left for a superuser or the database's owner.
struct Report {
    QStringList changed;     // one line per change
    QStringList others;      // one line per step left to another account
    QStringList statements;  // the SQL of those steps
};

// True when the three tables are there but not the functions of this version: the server was
// set up by an earlier version of zachet-admin, whose candidates' login could read the key.
bool isEarlierDesign(PgSession& session);

// Brings the roles, the tables beside the three, the view, the functions and every right to
// this version's design, in one transaction; the three tables must exist. Running it again
// changes nothing.
Report setUp(PgSession& session);

// What is wrong with the server, seen from the login of `session`, one line each: a login
// that is a superuser or owns the tables, settings stored on the login or the database, a
// design of an earlier version, a step of setUp() not yet done. Empty when nothing is.
QStringList problems(PgSession& session);

// One computer's login, a member of zachet_candidate with a connection limit of 2.
enum class LoginChange {
    Made,         // it was not there and has been made with `password`
    Kept,         // it is there and was left as it is
    NewPassword,  // it is there and now has `password`
};
LoginChange makeComputerLogin(PgSession& session, const QString& login, const QString& password,
                              bool newPassword);

// The database's name and the tables' schema, for naming the logins of a classroom.
QString databaseName(PgSession& session);
QString schemaName(PgSession& session);

}  // namespace server_setup
}  // namespace zachet::db
