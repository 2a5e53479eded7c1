// The journal stamp: how a table file and the -wal written on top of it are known to belong
// together, from their contents alone.
//
// Nothing in SQLite ties a -wal to its database but the name (table_file_check.h), and the
// times of the two files move for reasons that have nothing to do with either (chmod, chown,
// cp -a, rsync -a, a move to another disk, a clock set back). Nor does the database header's
// change counter help: in WAL mode SQLite writes it only in commits that change page 1, and
// then from the value the connection read when it last read page 1, so it does not grow with
// the commits. So the engine keeps a stamp of its own in page 1's header:
//
//   user_version (offset 60)     the stamp: the salt-2 of the round of the -wal that wrote it
//                                (1 in place of 0); 0 in a file no stamp was ever written to
//   application_id (offset 68)   the stamp before it
//
// After each of its commits a writer looks at the -wal it wrote into (wal_file.h): when no
// committed frame of the log's present round holds page 1 with that round's stamp, it writes
// one, in a commit of its own that changes nothing else (both fields at once; about once per
// round, which lasts until a checkpoint has copied the whole log into the file, some thousand
// writes or the end of the last program). So each round of the log holds, soon after its first
// write, a page 1 that steps the stamp from the one of the file it was written on top of.
//
// A -wal that nobody has open then fits the file beside it (fitOf) when:
//   - the file's page 1 is one of the journal's own page-1 images: a checkpoint copied it
//     there, so the file is the one the journal was written for, as far as the checkpoint got;
//   - or else, in the order of the log, every page 1 the journal holds either keeps the stamp
//     of the one before it (the file's, for the first) or steps from it (its application_id is
//     that stamp), and at least one steps: the journal was written on top of this file's stamp.
// It is foreign when a page 1 neither keeps nor steps the stamp before it (the file beside it
// was put there after the journal was written: a copy of another moment, restored by hand), or
// when the file is not a WAL file at all (a backup or an archive copy, which are written in the
// rollback journal mode) or has pages of another size. A journal with no stamped page 1 (a
// writer that died between its first commit of a round and the stamp, an earlier version of
// the engine, another SQLite program) proves nothing either way: table_file_check.h decides.
//
// What the stamp cannot tell apart: a copy taken by hand while programs wrote (against the
// README's rule), during the round before the journal's, after a checkpoint had copied that
// round's stamp into it. Every other copy of another moment carries another stamp.
#pragma once

#include "database/engine_private.h"

#include "database/storage/files/wal_file.h"

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace zachet::db::table_file {

// The stamp a round of the log with this salt-2 writes.
std::uint32_t stampOf(std::uint32_t salt2);

// Keeps the -wal of one writing connection stamped.
class JournalStamp {
public:
    JournalStamp(sqlite3* db, const QString& tablePath);

    // Whether the round of the -wal that the last commit went into has its stamp; reads only
    // what the -wal gained since the last call. Never throws.
    bool roundIsStamped();
    // Writes the stamp of the log's present round in a commit of its own, unless a committed
    // page 1 of that round holds it already. The caller holds the write turn (write_wait.h).
    // False when it could not be written (busy, a full disk): a later commit tries again.
    bool writeStamp();

private:
    sqlite3* m_db;
    QString m_walPath;
    wal::Scanner m_scanner;
    std::uint32_t m_stampedSalt1 = 0, m_stampedSalt2 = 0;  // the round seen stamped
    bool m_stamped = false;
};

// How a -wal that nobody has open fits the table file beside it (see above).
enum class Fit {
    Nothing,   // no committed frame: replaying it changes nothing
    Belongs,   // written on top of this file
    Unproven,  // no stamp to tell by
    Foreign,   // written for another copy of the file
};

struct JournalFit {
    Fit fit = Fit::Nothing;
    QString why;  // for Foreign: what shows it, to follow "the journal ... beside it"
};

// `file` and `journal`: the whole table file and the whole -wal.
JournalFit fitOf(const QByteArray& file, const QByteArray& journal);

}  // namespace zachet::db::table_file
