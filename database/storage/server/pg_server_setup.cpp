// The server's side of a classroom (pg_server_setup.h): the SQL of the roles, side tables, view
// and functions, the rights of each role, and the steps that need a superuser or the
// database's owner.
#include "database/storage/server/pg_server_setup.h"

#include "database/error.h"
#include "database/field.h"
#include "database/storage/server/pg_session.h"
#include "database/tables.h"

#include <QSet>
#include <set>
#include <utility>

namespace zachet::db::server_setup {

namespace {

// The version of the functions below; zachet_version() returns it.
constexpr int kVersion = PgSession::kFunctionsVersion;
// The table numbers of the lock keys (PgSession): the bank and the journal.
constexpr int kBank = 1;
// kBank and kJournal go into the SQL as @BANK@ and @JOURNAL@, and a lock's key is the space plus
// this number. They must stay the numbers that the programs pass to zachet_open and
// zachet_lock_row: otherwise two sessions would hold different keys for the same row and both
// believe they have it.
constexpr int kJournal = 2;
// Locks one session may hold through the functions: a program holds at most its three tables
// and one row.
constexpr int kMaxLocks = 8;
// Rows one login may have in the journal: many days of tests on one computer, and a bound on
// what a computer can add to the server's disk.
constexpr int kMaxRows = 1000;

// Every statement has IF NOT EXISTS, so setUp() can run the whole text when just one of the
// objects is absent. LIKE test copies the journal's columns as they are at that moment, and
// zachet_empty_journal inserts its three values followed by gone.* by position. A change to the
// journal's columns must therefore be made in test_archive too, in the same order.
const char kSideTables[] = R"SQL(
CREATE TABLE IF NOT EXISTS test_token (
    id integer PRIMARY KEY,  -- a row of test, or one that was there
    token bytea NOT NULL,    -- sha256 of the secret that zachet_register returned
    login name NOT NULL      -- the login that registered it
);
CREATE INDEX IF NOT EXISTS test_token_login ON test_token (login);
CREATE SEQUENCE IF NOT EXISTS test_archive_number;
CREATE TABLE IF NOT EXISTS test_archive (
    archive integer NOT NULL,  -- one number for the rows of one emptying
    archived timestamptz NOT NULL,
    archived_by name NOT NULL,
    LIKE test
);
)SQL";

// Each weight that is a digit stands as its answer's own number; the others as they are.
const char kView[] = R"SQL(
CREATE OR REPLACE VIEW que_candidate AS
    SELECT id, nom, q,
           ans1, CASE WHEN b1 IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9') THEN '1'
                      ELSE b1 END AS b1,
           ans2, CASE WHEN b2 IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9') THEN '2'
                      ELSE b2 END AS b2,
           ans3, CASE WHEN b3 IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9') THEN '3'
                      ELSE b3 END AS b3
    FROM que;
)SQL";

// Every function runs with the search_path of the transaction that makes it: the tables'
// schema, then pg_temp (pg_catalog comes first by itself). @...@ are filled in by
// functionsSql().
const char kFunctions[] = R"SQL(
CREATE OR REPLACE FUNCTION zachet_version() RETURNS integer LANGUAGE sql IMMUTABLE
    AS 'SELECT @VERSION@';

CREATE OR REPLACE FUNCTION zachet_deny(why text) RETURNS void LANGUAGE plpgsql
    SET search_path FROM CURRENT AS $$
BEGIN
    RAISE EXCEPTION 'permission denied: %', why USING ERRCODE = 'insufficient_privilege';
END $$;

-- Called before a function takes one more advisory lock for the session: refused while the
-- session holds @MAX_LOCKS@. Reading pg_locks holds up every other session's locking for a
-- moment (40 registrations at once queue behind it), so it is read only when a bound on the
-- session's locks says the limit may be near. The bound is a temporary sequence of the
-- tables' owner: its value survives a rollback, as a lock taken in a transaction that rolls
-- back stays with the session, and a program's login can neither change it nor make it; one
-- that is gone (DISCARD TEMP) or not the owner's is counted afresh from pg_locks, as every
-- time where the owner may not make temporary objects.
CREATE OR REPLACE FUNCTION zachet_check_locks() RETURNS void LANGUAGE plpgsql
    SET search_path FROM CURRENT AS $$
DECLARE
    bound regclass := to_regclass('pg_temp.zachet_lock_bound');
    ours boolean := false;
    held bigint;
BEGIN
    IF bound IS NOT NULL THEN
        ours := EXISTS (SELECT 1 FROM pg_class c WHERE c.oid = bound AND c.relkind = 'S'
                        AND c.relowner = (SELECT r.oid FROM pg_roles r
                                          WHERE r.rolname = current_user));
        IF ours AND nextval(bound) <= @MAX_LOCKS@ THEN
            RETURN;
        END IF;
    END IF;
    held := (SELECT count(*) FROM pg_locks
             WHERE locktype = 'advisory' AND pid = pg_backend_pid());
    IF held >= @MAX_LOCKS@ THEN
        PERFORM zachet_deny('this session holds as many locks as a program needs');
    END IF;
    IF bound IS NULL AND has_database_privilege(current_database(), 'TEMPORARY') THEN
        CREATE TEMP SEQUENCE zachet_lock_bound;
        bound := to_regclass('pg_temp.zachet_lock_bound');
        ours := true;
    END IF;
    IF ours THEN
        PERFORM setval(bound, held + 1);
    END IF;
END $$;

CREATE OR REPLACE FUNCTION zachet_check_token(row_id integer, secret text) RETURNS void
    LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
BEGIN
    IF secret IS NULL OR NOT EXISTS (SELECT 1 FROM test_token k WHERE k.id = row_id
                                     AND k.token = sha256(convert_to(secret, 'UTF8'))) THEN
        PERFORM zachet_deny(format('row %s of the results journal was not registered by this '
                                   'program', row_id));
    END IF;
END $$;

CREATE OR REPLACE FUNCTION zachet_check_table(tab integer) RETURNS void LANGUAGE plpgsql
    SET search_path FROM CURRENT AS $$
BEGIN
    IF tab IS NULL OR tab NOT IN (1, 2, 3) THEN
        PERFORM zachet_deny(format('there is no table %s', tab));
    END IF;
END $$;

CREATE OR REPLACE FUNCTION zachet_open(tab integer) RETURNS boolean LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    PERFORM zachet_check_table(tab);
    PERFORM zachet_check_locks();
    RETURN pg_try_advisory_lock_shared(@TABLE_SPACE@ + tab, 0);
END $$;

-- The row locks the session keeps on the table's rows (a program keeps its registered row's
-- while it has the journal open) go with the table.
CREATE OR REPLACE FUNCTION zachet_close(tab integer) RETURNS void LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    IF tab IN (1, 2, 3) THEN
        PERFORM pg_advisory_unlock(@ROW_SPACE@ + tab, l.objid::text::integer)
            FROM pg_locks l
            WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid() AND l.objsubid = 2
              AND l.classid = (@ROW_SPACE@ + tab)::oid AND l.mode = 'ExclusiveLock' AND l.granted;
        PERFORM pg_advisory_unlock_shared(@TABLE_SPACE@ + tab, 0);
    END IF;
END $$;

CREATE OR REPLACE FUNCTION zachet_lock_row(tab integer, row_id integer, secret text)
    RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    IF tab = @JOURNAL@ THEN
        PERFORM zachet_check_token(row_id, secret);
    ELSIF tab IS DISTINCT FROM @BANK@
          OR NOT pg_has_role(session_user, 'zachet_examiner', 'USAGE') THEN
        PERFORM zachet_deny(format('row %s of table %s is not this login''s to lock', row_id, tab));
    END IF;
    PERFORM zachet_check_locks();
    RETURN pg_try_advisory_lock(@ROW_SPACE@ + tab, row_id);
END $$;

-- The key stays held to the end of the caller's transaction: a statement that writes the row
-- and lets its lock go in one lets the next holder in only once the write is committed.
CREATE OR REPLACE FUNCTION zachet_unlock_row(tab integer, row_id integer) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    IF tab IN (1, 2, 3) THEN
        IF pg_try_advisory_xact_lock(@ROW_SPACE@ + tab, row_id) THEN
            PERFORM pg_advisory_unlock(@ROW_SPACE@ + tab, row_id);
        END IF;
    END IF;
END $$;

CREATE OR REPLACE FUNCTION zachet_add_row(day date, fam text, im text, otch text, grupp text)
    RETURNS TABLE (token text, entry test) LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
    made test;
    secret text := replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', '');
BEGIN
    IF (SELECT count(*) FROM test_token k JOIN test j ON j.id = k.id
        WHERE k.login = session_user) >= @MAX_ROWS@ THEN
        PERFORM zachet_deny(format('the login %s has registered %s tests since the results '
                                   'journal was last emptied', session_user, @MAX_ROWS@));
    END IF;
    INSERT INTO test (date, fam, im, otch, grupp) VALUES ($1, $2, $3, $4, $5)
        RETURNING * INTO made;
    INSERT INTO test_token VALUES (made.id, sha256(convert_to(secret, 'UTF8')), session_user);
    RETURN QUERY SELECT secret, made;
END $$;

CREATE OR REPLACE FUNCTION zachet_register(day date, fam text, im text, otch text, grupp text)
    RETURNS TABLE (id integer, token text) LANGUAGE sql SECURITY DEFINER
    SET search_path FROM CURRENT
    AS 'SELECT (a.entry).id, a.token FROM zachet_add_row($1, $2, $3, $4, $5) a';

-- As zachet_register, returning the whole row, and with the row lock of the new row, which the
-- program keeps until it lets the journal go (held: false when some other session has the
-- new Id's lock).
CREATE OR REPLACE FUNCTION zachet_enrol(day date, fam text, im text, otch text, grupp text)
    RETURNS TABLE (token text, held boolean, entry test) LANGUAGE plpgsql SECURITY DEFINER
    SET search_path FROM CURRENT AS $$
DECLARE
    a record;
BEGIN
    PERFORM zachet_check_locks();
    SELECT * INTO a FROM zachet_add_row($1, $2, $3, $4, $5);
    RETURN QUERY SELECT a.token, pg_try_advisory_lock(@ROW_SPACE@ + @JOURNAL@, (a.entry).id),
                        a.entry;
END $$;

CREATE OR REPLACE FUNCTION zachet_row(row_id integer, secret text) RETURNS SETOF test
    LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    PERFORM zachet_check_token(row_id, secret);
    RETURN QUERY SELECT * FROM test WHERE test.id = row_id;
END $$;

-- The row with its row lock, which the program keeps as zachet_enrol's; refused with the state
-- ZA003 while another session holds it. The row is read once the lock is had, so it holds every
-- write committed before. No row when it is gone (the lock is still taken).
CREATE OR REPLACE FUNCTION zachet_take_row(row_id integer, secret text) RETURNS SETOF test
    LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    PERFORM zachet_check_token(row_id, secret);
    PERFORM zachet_check_locks();
    IF NOT pg_try_advisory_lock(@ROW_SPACE@ + @JOURNAL@, row_id) THEN
        RAISE EXCEPTION 'row % of the results journal is locked by another session', row_id
            USING ERRCODE = 'ZA003';
    END IF;
    -- A session's lock outlives its transaction: one that cannot read the row lets it go.
    BEGIN
        RETURN QUERY SELECT * FROM test WHERE test.id = row_id;
    EXCEPTION WHEN OTHERS THEN
        PERFORM pg_advisory_unlock(@ROW_SPACE@ + @JOURNAL@, row_id);
        RAISE;
    END;
END $$;

-- An answer {"q7": 2} names the stand-in of the answer chosen; the real weight is stored, once.
-- The score {"summ": 37} must be the sum of the stored answers, the grade {"itog": 4, "prim":
-- "хорошо"} what the grade scale gives for that sum (both empty where it has no row for it).
-- jsonb keeps its keys shortest first, so answers given with the score count in it.
CREATE OR REPLACE FUNCTION zachet_write(row_id integer, secret text, changes jsonb)
    RETURNS SETOF test LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    r test;
    k text;
    v jsonb;
    n integer;
    chosen numeric;
    w text;
    total double precision;
BEGIN
    PERFORM zachet_check_token(row_id, secret);
    IF jsonb_typeof(changes) IS DISTINCT FROM 'object' THEN
        PERFORM zachet_deny('the changes are not an object');
    END IF;
    SELECT * INTO r FROM test WHERE test.id = row_id FOR UPDATE;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    FOR k, v IN SELECT e.key, e.value FROM jsonb_each(changes) e LOOP
        IF (CASE WHEN k ~ '^q[0-9]{1,2}$' THEN substr(k, 2)::integer BETWEEN 1 AND @QUESTIONS@
                 ELSE false END) THEN
            n := substr(k, 2)::integer;
            chosen := CASE WHEN jsonb_typeof(v) = 'number' THEN (v #>> '{}')::numeric END;
            IF chosen IS NULL OR chosen NOT IN (1, 2, 3) THEN
                PERFORM zachet_deny(format('%s is not an answer to question %s', v, n));
            END IF;
            IF to_jsonb(r) ->> k IS NOT NULL THEN
                RAISE EXCEPTION 'permission denied: question % has been answered already', n
                    USING ERRCODE = 'ZA001';
            END IF;
            SELECT CASE chosen WHEN 1 THEN b.b1 WHEN 2 THEN b.b2 ELSE b.b3 END INTO w
                FROM que b WHERE b.nom = n ORDER BY b.id LIMIT 1;
            IF w IS NULL OR w !~ '^[0-9]$' THEN
                PERFORM zachet_deny(format('answer %s to question %s has no weight', chosen, n));
            END IF;
            r := jsonb_populate_record(r, jsonb_build_object(k, w::double precision));
        ELSIF k = 'summ' THEN
            total := @SUM@;
            IF jsonb_typeof(v) IS DISTINCT FROM 'number'
               OR abs((v #>> '{}')::double precision - total) > 1e-9 THEN
                PERFORM zachet_deny(format('the score %s is not %s, the sum of the answers stored',
                                           v, total));
            END IF;
            r.summ := total;
        ELSIF k = 'itog' AND jsonb_typeof(v) IN ('number', 'null') THEN
            r.itog := (v #>> '{}')::double precision;
        ELSIF k = 'prim' AND jsonb_typeof(v) IN ('string', 'null') THEN
            r.prim := v #>> '{}';
        ELSE
            PERFORM zachet_deny(format('%s cannot be written into field %s of the results '
                                       'journal', v, k));
        END IF;
    END LOOP;
    IF changes ?| ARRAY['itog', 'prim'] THEN
        total := @SUM@;
        IF NOT (EXISTS (SELECT 1 FROM res g WHERE g.n = total
                        AND (NOT (changes ? 'itog') OR (g.ocenka IS NULL AND r.itog IS NULL)
                             OR abs(g.ocenka - r.itog) <= 1e-9 * greatest(1, abs(g.ocenka)))
                        AND (NOT (changes ? 'prim') OR coalesce(g.data, '') = coalesce(r.prim, '')))
                OR (NOT EXISTS (SELECT 1 FROM res g WHERE g.n = total)
                    AND (NOT (changes ? 'itog') OR r.itog IS NULL)
                    AND (NOT (changes ? 'prim') OR coalesce(r.prim, '') = ''))) THEN
            PERFORM zachet_deny(format('the grade is not the grade scale''s for the score %s',
                                       total));
        END IF;
    END IF;
    UPDATE test SET @ASSIGN@ WHERE test.id = row_id RETURNING * INTO r;
    RETURN NEXT r;
END $$;

-- One answer, as zachet_write({"qN": chosen}) stores it, in one statement: the answer's real
-- weight into an empty qN of a row of the program's. Whatever that statement does not write
-- (a refusal, a row that is gone) goes to zachet_write, which says why.
CREATE OR REPLACE FUNCTION zachet_answer(row_id integer, secret text, question integer,
                                         chosen double precision)
    RETURNS SETOF test LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    RETURN QUERY
        UPDATE test t SET @ANSWER_SET@
        FROM (SELECT CASE WHEN b.w IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9')
                          THEN b.w::double precision END AS v
              FROM (SELECT CASE chosen WHEN 1 THEN q.b1 WHEN 2 THEN q.b2 WHEN 3 THEN q.b3 END AS w
                    FROM que q WHERE q.nom = question ORDER BY q.id LIMIT 1) b) a
        WHERE t.id = row_id AND question BETWEEN 1 AND @QUESTIONS@ AND a.v IS NOT NULL
          AND (@ANSWER_NOW@) IS NULL
          AND EXISTS (SELECT 1 FROM test_token k WHERE k.id = row_id
                      AND k.token = sha256(convert_to(secret, 'UTF8')))
        RETURNING t.*;
    IF NOT FOUND THEN
        RETURN QUERY SELECT * FROM zachet_write(row_id, secret,
                                                jsonb_build_object('q' || question, chosen));
    END IF;
END $$;

CREATE OR REPLACE FUNCTION zachet_journal_size() RETURNS bigint LANGUAGE sql
    SECURITY DEFINER SET search_path FROM CURRENT AS 'SELECT count(*) FROM test';

CREATE OR REPLACE FUNCTION zachet_in_use(tab integer) RETURNS boolean LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    PERFORM zachet_check_table(tab);
    RETURN NOT pg_try_advisory_xact_lock(@TABLE_SPACE@ + tab, 0);
END $$;

-- The rows go into test_archive in the statement that deletes them: a row written meanwhile
-- is either in both or in neither, and stays. The exclusive hold lasts to the caller's
-- commit, so that the caller may keep its own copy of the rows before any of them goes.
CREATE OR REPLACE FUNCTION zachet_empty_journal() RETURNS SETOF test LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    archive_number integer;
BEGIN
    IF NOT pg_try_advisory_xact_lock(@TABLE_SPACE@ + @JOURNAL@, 0) THEN
        RAISE EXCEPTION 'the results journal is open in a program and cannot be emptied'
            USING ERRCODE = 'ZA002';
    END IF;
    archive_number := nextval('test_archive_number');
    RETURN QUERY
        WITH gone AS (DELETE FROM test RETURNING *),
             kept AS (INSERT INTO test_archive
                      SELECT archive_number, now(), session_user, gone.* FROM gone)
        SELECT * FROM gone ORDER BY gone.id;
END $$;
)SQL";

// Fills the marks in kFunctions. The parts that name each question's column are built from
// kQuestionCount, so that the sum, the write and the single answer cover the same columns q1 to
// the last.
QString functionsSql() {
    QStringList sum, assign, answerSet, answerNow;
    for (int n = 1; n <= kQuestionCount; ++n) {
        // For @SUM@. An unanswered question is null and counts as 0; without coalesce one such
        // question would make the whole sum null. Answers of 2 in q1 and 5 in q3 with the rest
        // empty give 7.
        sum << QStringLiteral("coalesce(r.q%1, 0)").arg(n);
        // For @ASSIGN@, with which zachet_write stores the record r that it has worked on. It
        // writes back unchanged columns as well, which loses nothing because the row was read FOR
        // UPDATE. The date, the names and the group are not in the list, so no set of changes can
        // reach them.
        assign << QStringLiteral("q%1 = r.q%1").arg(n);
        // For @ANSWER_SET@. An UPDATE cannot choose its column by a parameter, so each qN is
        // assigned: for question 7, q7 takes the weight a.v and every other column its own old
        // value. arg() fills each %1 in the text with the same number.
        answerSet << QStringLiteral("q%1 = CASE WHEN question = %1 THEN a.v ELSE t.q%1 END").arg(n);
        // For @ANSWER_NOW@, the value that the question has now: question 7 gives t.q7.
        // zachet_answer writes only where it is null, which keeps the first answer. A number
        // outside the questions matches no branch and gives null as well, so the BETWEEN test
        // beside it is what stops those.
        answerNow << QStringLiteral("WHEN %1 THEN t.q%1").arg(n);
    }
    assign << QStringLiteral("summ = r.summ") << QStringLiteral("itog = r.itog")
           << QStringLiteral("prim = r.prim");
    // Read as UTF-8 because the text holds Cyrillic letters.
    QString sql = QString::fromUtf8(kFunctions);
    // Named marks are replaced rather than numbered ones filled by arg(), since the SQL has
    // percent signs of its own in RAISE and format(). None of the texts put in holds a mark, so
    // the order of the replacements does not matter.
    sql.replace(QLatin1String("@VERSION@"), QString::number(kVersion))
        .replace(QLatin1String("@MAX_LOCKS@"), QString::number(kMaxLocks))
        .replace(QLatin1String("@MAX_ROWS@"), QString::number(kMaxRows))
        .replace(QLatin1String("@TABLE_SPACE@"), QString::number(PgSession::kTableSpace))
        .replace(QLatin1String("@ROW_SPACE@"), QString::number(PgSession::kRowSpace))
        .replace(QLatin1String("@BANK@"), QString::number(kBank))
        .replace(QLatin1String("@JOURNAL@"), QString::number(kJournal))
        .replace(QLatin1String("@QUESTIONS@"), QString::number(kQuestionCount))
        .replace(QLatin1String("@SUM@"), sum.join(QStringLiteral(" + ")))
        .replace(QLatin1String("@ASSIGN@"), assign.join(QStringLiteral(", ")))
        .replace(QLatin1String("@ANSWER_SET@"), answerSet.join(QStringLiteral(", ")))
        .replace(QLatin1String("@ANSWER_NOW@"), QStringLiteral("CASE question ") +
                                                    answerNow.join(QLatin1Char(' ')) +
                                                    QStringLiteral(" END"));
    return sql;
}

// --- rights ---------------------------------------------------------------------------------

const QString kCandidate = QStringLiteral("zachet_candidate");
// The role names are compared with what quote_ident returns for a grantee. Being lower-case
// letters and underscores, they come back without quotes and match.
const QString kExaminer = QStringLiteral("zachet_examiner");
// The spelling that relationRights() and functionRights() give to the grantee number 0, so that it
// can be looked up in the designs, and also the keyword that GRANT and REVOKE take.
const QString kPublic = QStringLiteral("PUBLIC");

// Every right on the classroom's relations other than their owner's: (grantee, relation,
// privilege); nothing else is allowed.
using Grant = std::tuple<QString, QString, QString>;
// tableRights() brings the server to exactly this set: it revokes what is not listed and grants
// what is absent. A right given by hand therefore lasts until the next setUp(), and a new one
// belongs here. The candidate has nothing on que or test, whose contents reach it through the view
// and through functions that run with their owner's rights.
const std::set<Grant>& tableDesign() {
    static const std::set<Grant> design{
        {kCandidate, QStringLiteral("que_candidate"), QStringLiteral("SELECT")},
        {kCandidate, QStringLiteral("res"), QStringLiteral("SELECT")},
        {kExaminer, QStringLiteral("que"), QStringLiteral("SELECT")},
        {kExaminer, QStringLiteral("que"), QStringLiteral("UPDATE")},
        {kExaminer, QStringLiteral("test"), QStringLiteral("SELECT")},
        {kExaminer, QStringLiteral("res"), QStringLiteral("SELECT")}};
    return design;
}

// Who may run each function; the helpers (zachet_deny, zachet_check_*) only their owner.
const std::set<std::pair<QString, QString>>& functionDesign() {
    // A new function starts with the server's default, EXECUTE for PUBLIC, which functionRights()
    // revokes unless it is listed here. A function that is added to kFunctions and not to this set
    // can so be run by its owner alone.
    static const std::set<std::pair<QString, QString>> design = [] {
        std::set<std::pair<QString, QString>> d{{QStringLiteral("zachet_version"), kPublic}};
        // What any program needs to open a table, lock a row and let both go. zachet_lock_row
        // itself tells the roles apart: a journal row takes its token, a row of the bank takes
        // membership of the examiner role.
        for (const char* f : {"zachet_open", "zachet_close", "zachet_lock_row", "zachet_unlock_row",
                              "zachet_journal_size"})
            for (const QString& role : {kCandidate, kExaminer}) d.insert({QLatin1String(f), role});
        // These either make a row and return its token or act on a row only when given its token,
        // directly or through zachet_write.
        for (const char* f : {"zachet_register", "zachet_enrol", "zachet_row", "zachet_take_row",
                              "zachet_write", "zachet_answer"})
            d.insert({QLatin1String(f), kCandidate});
        // These look at the journal as a whole and ask for no token, so the candidate role is left
        // out.
        for (const char* f : {"zachet_in_use", "zachet_empty_journal"})
            d.insert({QLatin1String(f), kExaminer});
        return d;
    }();
    return design;
}

// The relations whose rights are the design's, as a WHERE condition on pg_class c.
const char kOurRelations[] =
    "c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND "
    "(c.relname IN ('que', 'test', 'res', "
    "'que_candidate', 'test_token', 'test_archive', 'test_archive_number') OR "
    "c.oid = pg_get_serial_sequence(quote_ident(current_schema()) || '.test', 'id')::regclass)";

// The rights on those relations that are not their owners': grantee (quoted, or PUBLIC),
// relation, privilege, and the column for a right on one column (empty otherwise).
PgResult relationRights(PgSession& session) {
    // aclexplode gives one row for each grantee and privilege. Where a relation has never had a
    // GRANT its relacl is null, and acldefault supplies the rights it has by default. The second
    // SELECT adds rights on single columns, which are kept with the column and which the first
    // would miss. The one arg() fills both %1 marks with the same condition.
    return session.run(
        QStringLiteral(
            "SELECT CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(g.rolname) END, "
            "c.relname, a.privilege_type, '' FROM pg_class c CROSS JOIN LATERAL "
            "aclexplode(coalesce(c.relacl, acldefault(CASE WHEN c.relkind = 'S' THEN 's' ELSE "
            "'r' END::\"char\", c.relowner))) a LEFT JOIN pg_roles g ON g.oid = a.grantee "
            "WHERE %1 AND a.grantee <> c.relowner "
            "UNION ALL SELECT CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(g.rolname) "
            "END, c.relname, a.privilege_type, quote_ident(t.attname) FROM pg_class c JOIN "
            "pg_attribute t ON t.attrelid = c.oid CROSS JOIN LATERAL aclexplode(t.attacl) a "
            "LEFT JOIN pg_roles g ON g.oid = a.grantee WHERE %1 AND t.attacl IS NOT NULL "
            "ORDER BY 1, 2, 3")
            .arg(QLatin1String(kOurRelations)));
}

// Both lists are empty when the rights are already the design's. problems() looks only at the
// statements and runs none; setUp() runs them and adds the sentences to its report.
struct RightsChange {
    QStringList said;        // for the report
    QStringList statements;  // what makes the rights the design's
};

// Compares the rights on the server with tableDesign() and returns the difference without changing
// anything, so it serves the check as well as the set-up. The revocations come before the grants
// in the list, so that no REVOKE can take away what a GRANT of the same run has given.
RightsChange tableRights(PgSession& session) {
    RightsChange change;
    const PgResult r = relationRights(session);
    std::set<Grant> actual;
    // Gathers the privileges for the report, so that three of them taken from one role on one
    // table make one sentence, while the statements stay one for each privilege.
    std::map<std::pair<QString, QString>, QStringList> revoked;  // (grantee, relation)
    for (int i = 0; i < r.rows(); ++i) {
        const QString grantee = QString::fromUtf8(r.text(i, 0));
        const QString relation = QString::fromUtf8(r.text(i, 1));
        const QString privilege = QString::fromUtf8(r.text(i, 2));
        const QString column = QString::fromUtf8(r.text(i, 3));
        // A right on a single column is never the design's, even when the same privilege on the
        // whole table is: it is not counted as present, and it is revoked.
        if (column.isEmpty() && tableDesign().count({grantee, relation, privilege})) {
            actual.insert({grantee, relation, privilege});
            continue;
        }
        // The form that REVOKE wants for a column: UPDATE on ans1 becomes "UPDATE (ans1)", giving
        // "REVOKE UPDATE (ans1) ON que FROM ..." for the role that has it.
        const QString what =
            column.isEmpty() ? privilege : QStringLiteral("%1 (%2)").arg(privilege, column);
        revoked[{grantee, relation}] << what;
        change.statements << QStringLiteral("REVOKE %1 ON %2 FROM %3").arg(what, relation, grantee);
    }
    for (const auto& [who, what] : revoked)
        change.said << QStringLiteral("revoked %1 on %2 from %3")
                           .arg(what.join(QStringLiteral(", ")), who.second, who.first);
    // Whatever the design lists and the server did not show is granted. The relations must exist
    // by the time the statements run, which is why setUp() makes the view before it asks for the
    // rights.
    for (const auto& [grantee, relation, privilege] : tableDesign()) {
        if (actual.count({grantee, relation, privilege})) continue;
        change.said << QStringLiteral("granted %1 on %2 to %3").arg(privilege, relation, grantee);
        change.statements
            << QStringLiteral("GRANT %1 ON %2 TO %3").arg(privilege, relation, grantee);
    }
    return change;
}

// Does for the functions what tableRights() does for the relations, over every function of the
// schema whose name begins with "zachet_" (the backslash makes the underscore a plain character in
// LIKE). A function without an access list of its own shows up with PUBLIC, as acldefault tells.
RightsChange functionRights(PgSession& session) {
    RightsChange change;
    const PgResult r = session.run(QStringLiteral(
        "SELECT p.proname, p.oid::regprocedure::text, CASE WHEN a.grantee = 0 THEN 'PUBLIC' "
        "ELSE quote_ident(g.rolname) END FROM pg_proc p LEFT JOIN LATERAL "
        "aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a ON a.grantee <> "
        "p.proowner LEFT JOIN pg_roles g ON g.oid = a.grantee WHERE p.pronamespace = "
        "(SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND p.proname LIKE "
        "'zachet\\_%' ORDER BY 1, 3"));
    // GRANT and REVOKE get the function with its argument types, such as zachet_open(integer). The
    // map keeps one signature for a name, which relies on no two functions of the schema sharing
    // one.
    std::map<QString, QString> signatures;  // by name
    std::set<std::pair<QString, QString>> actual;
    for (int i = 0; i < r.rows(); ++i) {
        const QString name = QString::fromUtf8(r.text(i, 0));
        signatures[name] = QString::fromUtf8(r.text(i, 1));
        // The LEFT JOIN keeps a function that nobody but its owner may run as a row with a null
        // grantee. Its signature has been noted by now, so the loop over the design can still
        // grant it.
        if (r.isNull(i, 2)) continue;  // only its owner may run it
        const QString grantee = QString::fromUtf8(r.text(i, 2));
        actual.insert({name, grantee});
        if (!functionDesign().count({name, grantee}))
            change.statements << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM %2")
                                     .arg(signatures[name], grantee);
    }
    // A function that the design names and the server does not have is passed over, since there is
    // no signature to grant on.
    for (const auto& [name, grantee] : functionDesign())
        if (!actual.count({name, grantee}) && signatures.count(name))
            change.statements << QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
                                     .arg(signatures[name], grantee);
    // One sentence stands for all the statements, however many functions they touch.
    if (!change.statements.isEmpty())
        change.said << QStringLiteral("let each role run its functions, and no one else");
    return change;
}

// --- the steps ------------------------------------------------------------------------------

bool ask(PgSession& session, const QString& sql) { return session.run(sql).text(0, 0) == "t"; }

// The first column of the first row as text; the callers ask queries that give one row.
QString one(PgSession& session, const QString& sql) {
    return QString::fromUtf8(session.run(sql).text(0, 0));
}

// A step that another account must take when this login may not, with its statements.
struct Step {
    QString says;            // what it does, in the report
    QString problem;         // what is wrong while it is not done, for check
    QStringList statements;  // empty when it is done
    bool allowed = false;    // this login may take it
};

// The roles that the loops of databaseStep() and schemaStep() ask about, as REVOKE takes them. All
// are named even when only one has the right: revoking a right that a role does not have is no
// error.
const char kRoleGroups[] = "PUBLIC, zachet_candidate, zachet_examiner";

// Asks the server about the two roles by name, which is an error there when a role does not exist.
// setUp() makes them before it comes here, and problems() returns earlier on a server that has no
// functions yet.
Step databaseStep(PgSession& session) {
    Step s;
    // The plain name is for the sentences; the statement below asks for the quoted one.
    const QString database = one(session, QStringLiteral("SELECT current_database()"));
    s.says = QStringLiteral(
                 "no login but the owner may make temporary tables or schemas in the "
                 "database %1")
                 .arg(database);
    s.problem = QStringLiteral(
                    "every login may make temporary tables or schemas in the "
                    "database %1, and so fill the server's disk")
                    .arg(database);
    // A role's answer includes what PUBLIC has, so PUBLIC alone makes all three true. The two
    // roles are asked as well to catch a right that was granted to one of them directly.
    bool needed = false;
    for (const char* role : {"public", "zachet_candidate", "zachet_examiner"})
        needed |= ask(session, QStringLiteral("SELECT has_database_privilege('%1', "
                                              "current_database(), 'TEMPORARY') OR "
                                              "has_database_privilege('%1', current_database(), "
                                              "'CREATE')")
                                   .arg(QLatin1String(role)));
    // Without a statement the step counts as done. Where the tables' owner does not own the
    // database, this can take the right to temporary objects from it too; zachet_check_locks then
    // finds no place for its sequence and counts the locks in pg_locks at every call.
    if (needed)
        s.statements << QStringLiteral("REVOKE CREATE, TEMPORARY ON DATABASE %1 FROM %2")
                            .arg(one(session,
                                     QStringLiteral("SELECT quote_ident(current_database())")),
                                 QLatin1String(kRoleGroups));
    // USAGE on the owner's role is true for the owner itself, for a login that inherits its
    // rights, and for a superuser.
    s.allowed = ask(session, QStringLiteral("SELECT pg_has_role(current_user, d.datdba, 'USAGE') "
                                            "FROM pg_database d WHERE d.datname = "
                                            "current_database()"));
    return s;
}

// The functions run with their owner's rights and look names up in this schema, so whoever may
// create objects in it could put a function or an operator of their own where those names are
// looked up. Works as databaseStep() does, with the one privilege CREATE.
Step schemaStep(PgSession& session) {
    Step s;
    // Quoted at once, since it goes into the statement as well as into the sentences.
    const QString schema = one(session, QStringLiteral("SELECT quote_ident(current_schema())"));
    s.says = QStringLiteral("no login but the owner may make objects in the schema %1").arg(schema);
    s.problem = QStringLiteral("every login may make objects in the schema %1").arg(schema);
    bool needed = false;
    for (const char* role : {"public", "zachet_candidate", "zachet_examiner"})
        needed |= ask(session, QStringLiteral("SELECT has_schema_privilege('%1', "
                                              "current_schema(), 'CREATE')")
                                   .arg(QLatin1String(role)));
    if (needed)
        s.statements << QStringLiteral("REVOKE CREATE ON SCHEMA %1 FROM %2")
                            .arg(schema, QLatin1String(kRoleGroups));
    // The right to revoke lies with the schema's owner, who may be neither the owner of the tables
    // nor that of the database, so it is asked for separately.
    s.allowed = ask(session, QStringLiteral("SELECT pg_has_role(current_user, n.nspowner, 'USAGE') "
                                            "FROM pg_namespace n WHERE n.nspname = "
                                            "current_schema()"));
    return s;
}

// The server's own functions that let any login take advisory locks (with which it could hold
// the programs' locks, or fill the lock table) or make large objects; only the tables' owner
// keeps the advisory ones, for the functions above.
const char kServerFunctions[] =
    "p.pronamespace = 'pg_catalog'::regnamespace AND (p.proname LIKE 'pg\\_%advisory%' OR "
    "p.proname IN ('lo_create', 'lo_creat', 'lo_from_bytea', 'lo_import'))";

// Builds two kinds of statement: one takes the server's functions from PUBLIC, the other gives the
// advisory ones back to the tables' owner. Each is worked out from what the server shows now, so a
// step that was carried out in part lists only what is left of it.
Step superuserStep(PgSession& session) {
    Step s;
    s.says = QStringLiteral(
        "no login but the tables' owner may take the server's advisory locks "
        "or make large objects");
    s.problem = QStringLiteral(
        "every login may take the server's advisory locks (and so hold "
        "the programs' locks or fill the lock table) and make large "
        "objects");
    // Finds the functions that PUBLIC can still run; after the REVOKE they are no longer found.
    // The cast gives each with its argument types, since several of the advisory functions share a
    // name.
    const PgResult revoke =
        session.run(QStringLiteral("SELECT p.oid::regprocedure::text FROM pg_proc p WHERE %1 AND "
                                   "has_function_privilege('public', p.oid, 'EXECUTE') ORDER BY 1")
                        .arg(QLatin1String(kServerFunctions)));
    for (int i = 0; i < revoke.rows(); ++i)
        s.statements << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC")
                            .arg(QString::fromUtf8(revoke.text(i, 0)));
    // The owner keeps the advisory ones unless it is a superuser, which needs no right.
    const PgResult grant = session.run(
        QStringLiteral("SELECT p.oid::regprocedure::text, quote_ident(o.rolname) FROM pg_proc p, "
                       "pg_class c JOIN pg_roles o ON o.oid = c.relowner WHERE %1 AND p.proname "
                       "LIKE 'pg\\_%advisory%' AND c.oid = to_regclass('test') AND NOT "
                       "o.rolsuper AND NOT EXISTS (SELECT 1 FROM aclexplode(p.proacl) a WHERE "
                       "a.grantee = o.oid) ORDER BY 1")
            .arg(QLatin1String(kServerFunctions)));
    // The functions of kFunctions that take locks run as the tables' owner, so once PUBLIC has
    // lost the right the owner needs one of its own, or every zachet_open would fail. The query
    // looks for a grant to the owner itself and not for the right in general, so it is listed even
    // while PUBLIC still has its own.
    for (int i = 0; i < grant.rows(); ++i)
        s.statements << QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
                            .arg(QString::fromUtf8(grant.text(i, 0)),
                                 QString::fromUtf8(grant.text(i, 1)));
    // These functions belong to the server and not to the database's owner, so only a superuser is
    // taken as allowed.
    s.allowed = ask(session, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = "
                                            "current_user"));
    return s;
}

// Each step reads the server's state at the call and changes nothing, so the check and the set-up
// can share them.
QList<Step> otherSteps(PgSession& session) {
    return {databaseStep(session), schemaStep(session), superuserStep(session)};
}

// Compares the text of zachet_version's body instead of calling it, so a server without the
// function gives an empty text and false rather than an error. Only the number is compared: a
// change to kView or kFunctions reaches a server that is already set up only when the version is
// raised with it.
bool functionsAreCurrent(PgSession& session) {
    return ask(session, QStringLiteral("SELECT coalesce((SELECT prosrc FROM pg_proc WHERE oid = "
                                       "to_regproc('zachet_version')), '') = 'SELECT %1'")
                            .arg(kVersion));
}

// Keeps the order of the list, in which tableRights() puts its revocations before its grants.
void runAll(PgSession& session, const QStringList& statements) {
    for (const QString& sql : statements) session.execute(sql);
}

}  // namespace

// True where the journal is there and the version function is not. A schema without the tables
// gives false, as there is nothing in it to upgrade.
bool isEarlierDesign(PgSession& session) {
    return ask(session, QStringLiteral("SELECT to_regclass('test') IS NOT NULL AND "
                                       "to_regproc('zachet_version') IS NULL"));
}

// Looks before each step and does only what is not done, so a second run on a server in order
// changes nothing. The order matters: the roles come before the rights that name them, the side
// tables and the view before the grants, and the steps that may need another account last.
Report setUp(PgSession& session) {
    Report report;
    // Everything down to commit() is one transaction, role changes included, since the server
    // makes roles in transactions too. SET LOCAL ROLE and the local search_path below end with it.
    PgTransaction transaction(session);
    // The owner of test stands for the owner of all the tables. The name comes quoted, because it
    // goes into SET LOCAL ROLE as well as into the message.
    const QString owner =
        one(session, QStringLiteral("SELECT quote_ident(o.rolname) FROM pg_class c JOIN "
                                    "pg_roles o ON o.oid = c.relowner WHERE c.oid = "
                                    "to_regclass('test')"));
    const bool superuser = ask(session, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE "
                                                       "rolname = current_user"));
    // MEMBER is asked and not USAGE, because what is needed is to become the owner with SET ROLE,
    // not to have its rights without doing so. A superuser may do that without being a member.
    if (!ask(session, QStringLiteral("SELECT pg_has_role(current_user, c.relowner, 'MEMBER') "
                                     "FROM pg_class c WHERE c.oid = to_regclass('test')")) &&
        !superuser)
        throwEngineError(QStringLiteral("Server '%1': the tables belong to %2; set the server up "
                                        "as that login (or as a superuser)")
                             .arg(session.service(), owner));
    // Roles belong to the whole server and not to one database, so the set-up of another database
    // may have made them already.
    for (const QString& role : {kCandidate, kExaminer}) {
        if (ask(session, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                                        "'%1')")
                             .arg(role)))
            continue;
        // Asked beforehand so that the refusal can say how to mend it.
        if (!ask(session, QStringLiteral("SELECT rolcreaterole OR rolsuper FROM pg_roles WHERE "
                                         "rolname = current_user")))
            throwEngineError(QStringLiteral("Server '%1': the login that sets it up may not make "
                                            "roles; give it CREATEROLE (ALTER ROLE ... "
                                            "CREATEROLE, as a superuser)")
                                 .arg(session.service()));
        // NOLOGIN, since these are groups that carry rights. The logins that programs use become
        // members of them, as makeComputerLogin() does for a candidate's computer.
        session.execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
        report.changed << QStringLiteral("made the role %1").arg(role);
    }
    // The functions and the side tables belong to the tables' owner, whoever runs this.
    session.execute(QStringLiteral("SET LOCAL ROLE %1").arg(owner));
    // Without USAGE on the schema the rights on the relations and functions in it are of no use.
    // Either role lacking it leads to a grant to both, which does nothing for one that has it
    // already.
    if (!ask(session, QStringLiteral("SELECT has_schema_privilege('zachet_candidate', "
                                     "current_schema(), 'USAGE') AND has_schema_privilege("
                                     "'zachet_examiner', current_schema(), 'USAGE')"))) {
        session.execute(
            QStringLiteral("GRANT USAGE ON SCHEMA %1 TO zachet_candidate, "
                           "zachet_examiner")
                .arg(one(session, QStringLiteral("SELECT quote_ident(current_schema())"))));
        report.changed << QStringLiteral("let both roles use the tables' schema");
    }
    bool sideTables = true;
    // The archive's number sequence is looked for like the tables, as zachet_empty_journal needs
    // it.
    for (const char* table : {"test_token", "test_archive", "test_archive_number"}) {
        if (ask(session,
                QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(table))))
            continue;
        sideTables = false;
        // Made a QByteArray so that the characters are compared and not the pointers. The sequence
        // is left out of the report, whose sentence speaks of tables.
        if (QByteArray(table) != "test_archive_number")
            report.changed << QStringLiteral("made the table %1").arg(QLatin1String(table));
    }
    // Runs as the tables' owner, who so owns the side tables too, and before the functions that
    // read and write them.
    if (!sideTables) session.execute(QString::fromUtf8(kSideTables));
    if (!functionsAreCurrent(session)) {
        // The functions run with the search_path they are made with: the tables' schema only.
        session.execute(
            QStringLiteral("SELECT set_config('search_path', "
                           "quote_ident(current_schema()) || ', pg_temp', true)"));
        // The view and the functions go as one text. SET search_path FROM CURRENT in each function
        // keeps the value set just above. In the text zachet_add_row must stay before
        // zachet_register, whose body is plain SQL and is checked when it is made. CREATE OR
        // REPLACE leaves existing rights as they are, so the loop below has to put them right.
        session.execute(QString::fromUtf8(kView) + functionsSql());
        report.changed << QStringLiteral(
                              "made the view que_candidate and the functions through "
                              "which the programs' logins work (version %1)")
                              .arg(kVersion);
    }
    // Both differences are worked out before the first statement runs. That is harmless as one
    // concerns relations and the other functions, and both are still carried out as the tables'
    // owner.
    for (const RightsChange& change : {tableRights(session), functionRights(session)}) {
        runAll(session, change.statements);
        report.changed << change.said;
    }
    // The steps that follow ask what current_user may do. Under the owner's role a superuser's own
    // rights would not count, and steps that this login may take would be handed to someone else.
    session.execute(QStringLiteral("RESET ROLE"));
    for (const Step& step : otherSteps(session)) {
        if (step.statements.isEmpty()) continue;
        // A step that this login may not take does not fail the set-up: its sentence and its
        // statements go into the report for the account that may run them, and the rest is still
        // committed.
        if (step.allowed) {
            runAll(session, step.statements);
            report.changed << step.says;
        } else {
            report.others << step.says;
            report.statements << step.statements;
        }
    }
    transaction.commit();
    return report;
}

// Looks without changing anything and returns one sentence for each thing found, with its remedy;
// an empty list means that nothing was found. The order matters: what concerns the login and the
// stored settings can be asked on any server, while the checks of the design need the tables and
// then the roles.
QStringList problems(PgSession& session) {
    QStringList found;
    const QString login = one(session, QStringLiteral("SELECT current_user"));
    // Asks in one row whether the login is a superuser and whether it has the rights of the owner
    // of any of the three tables. The LEFT JOIN keeps the row where the tables do not exist, and
    // coalesce then makes the second answer false.
    const PgResult who = session.run(QStringLiteral(
        "SELECT r.rolsuper, coalesce(bool_or(pg_has_role(current_user, c.relowner, 'USAGE')), "
        "false) FROM pg_roles r LEFT JOIN pg_class c ON c.oid IN (to_regclass('que'), "
        "to_regclass('test'), to_regclass('res')) WHERE r.rolname = current_user GROUP BY "
        "r.rolsuper"));
    const QString ownLogin = QStringLiteral(
        "; give every computer a login of its own "
        "(zachet-admin server logins)");
    // The superuser is tested first because pg_has_role is true for it with every role; it would
    // otherwise be said to own the tables.
    if (who.text(0, 0) == "t")
        found << QStringLiteral("the login %1 is a superuser of the server").arg(login) + ownLogin;
    else if (who.text(0, 1) == "t")
        found << QStringLiteral("the login %1 owns the tables").arg(login) + ownLogin;
    // In pg_db_role_setting a 0 for the role means every role and a 0 for the database every
    // database. The query takes the settings of this login, for all databases or for this one, and
    // those of this database for all logins. The server applies them when a session starts.
    const PgResult stored = session.run(QStringLiteral(
        "SELECT quote_ident(r.rolname), quote_ident(d.datname), array_to_string(s.setconfig, "
        "', ') FROM pg_db_role_setting s LEFT JOIN pg_roles r ON r.oid = s.setrole LEFT JOIN "
        "pg_database d ON d.oid = s.setdatabase WHERE (r.rolname = current_user AND "
        "(s.setdatabase = 0 OR d.datname = current_database())) OR (s.setrole = 0 AND "
        "d.datname = current_database()) ORDER BY 1, 2"));
    for (int i = 0; i < stored.rows(); ++i) {
        const QString role = QString::fromUtf8(stored.text(i, 0));
        const QString database = QString::fromUtf8(stored.text(i, 1));
        const QString settings = QString::fromUtf8(stored.text(i, 2));
        // An empty role is the null that the LEFT JOIN leaves for setrole 0, and an empty database
        // the one for setdatabase 0. Both cannot be empty here, since the condition on a row
        // without a role demands this database.
        const QString where =
            role.isEmpty() ? QStringLiteral("the database %1").arg(database)
            : database.isEmpty()
                ? QStringLiteral("the login %1").arg(role)
                : QStringLiteral("the login %1 in the database %2").arg(role, database);
        // Follows the same three cases as `where`, so that the statement offered clears the very
        // settings that the sentence names. A setting of the login in this database, for instance,
        // needs IN DATABASE and is not reached by a plain ALTER ROLE ... RESET ALL.
        const QString reset =
            role.isEmpty() ? QStringLiteral("ALTER DATABASE %1 RESET ALL").arg(database)
            : database.isEmpty()
                ? QStringLiteral("ALTER ROLE %1 RESET ALL").arg(role)
                : QStringLiteral("ALTER ROLE %1 IN DATABASE %2 RESET ALL").arg(role, database);
        found << QStringLiteral(
                     "settings are stored on %1 (%2): the programs set their own, but "
                     "remove them (%3)")
                     .arg(where, settings, reset);
    }
    // Without the journal's table the server has not been set up, and only the findings about the
    // login and the stored settings are returned.
    if (!ask(session, QStringLiteral("SELECT to_regclass('test') IS NOT NULL"))) return found;
    const QString upgrade = QStringLiteral(
                                "; zachet-admin server init %1 --upgrade, as the "
                                "tables' owner, mends it")
                                .arg(session.service());
    // Returns at once: the checks below ask about the two roles by name, which need not exist on
    // such a server, and the server answers a question about an unknown role with an error.
    if (isEarlierDesign(session))
        return found << QStringLiteral(
                            "the server was set up by an earlier version of "
                            "zachet-admin: a candidate's login may read the answer "
                            "key and change any result") +
                            upgrade;
    // The rights are read only when the version is right, as the tests stop at the first that
    // holds. The statements are only looked at here; setUp() is what runs them.
    if (!functionsAreCurrent(session) || !tableRights(session).statements.isEmpty() ||
        !functionRights(session).statements.isEmpty())
        found << QStringLiteral(
                     "the rights on the tables and functions differ from this "
                     "version's") +
                     upgrade;
    // Each step that is not done gives a sentence of its own, whether or not this login could take
    // it.
    for (const Step& step : otherSteps(session))
        if (!step.statements.isEmpty())
            found << step.problem + QStringLiteral(
                                        "; zachet-admin server init %1 says what a superuser or "
                                        "the database's owner must run")
                                        .arg(session.service());
    return found;
}

// Makes the login, keeps it or gives it a new password, and returns which of these it did. The
// role zachet_candidate must exist, so setUp() comes first.
LoginChange makeComputerLogin(PgSession& session, const QString& login, const QString& password,
                              bool newPassword) {
    // The one column is true for a role that must not be touched: a superuser, or one outside the
    // candidates. The superuser has to be named separately because pg_has_role counts it as a
    // member of every role. No row means that the name is free.
    const PgResult known = session.run(
        QStringLiteral("SELECT rolsuper OR NOT pg_has_role(oid, 'zachet_candidate', 'MEMBER') "
                       "FROM pg_roles WHERE rolname = $1"),
        {PgParam{login, FieldType::Text}});
    if (known.rows() > 0 && known.text(0, 0) == "t")
        throwEngineError(QStringLiteral("Server '%1' has a role %2 that is not a candidate's "
                                        "login; choose other names or drop it")
                             .arg(session.service(), login));
    // The password given is not used in this case: the login keeps the one it has, so making the
    // logins of a classroom again does not lock out computers that are already set up.
    if (known.rows() > 0 && !newPassword) return LoginChange::Kept;
    // Only the SCRAM verifier goes to the server (and so into any log of its statements).
    const PgResult quoted = session.run(
        QStringLiteral("SELECT quote_ident($1), quote_literal($2)"),
        {PgParam{login, FieldType::Text},
         PgParam{QString::fromUtf8(session.passwordVerifier(login, password)), FieldType::Text}});
    // CREATE ROLE and ALTER ROLE take no parameters, so the name and the verifier are quoted by
    // the server itself and put into the text. The two-argument arg() fills both marks at once, so
    // a "%2" inside a name is not taken for a mark.
    const QString name = QString::fromUtf8(quoted.text(0, 0));
    const QString verifier = QString::fromUtf8(quoted.text(0, 1));
    if (known.rows() > 0) {
        // Only the password is changed; the membership was tested above, and the connection limit
        // stays as it is.
        session.execute(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(name, verifier));
        return LoginChange::NewPassword;
    }
    // INHERIT lets the login use the rights of zachet_candidate without a SET ROLE. The limit
    // allows it two connections at a time, and the server refuses a third.
    session.execute(QStringLiteral("CREATE ROLE %1 LOGIN INHERIT CONNECTION LIMIT 2 PASSWORD %2 "
                                   "IN ROLE zachet_candidate")
                        .arg(name, verifier));
    return LoginChange::Made;
}

// The plain name, without quotes: a statement that uses it has to quote it, as databaseStep() does
// with quote_ident.
QString databaseName(PgSession& session) {
    return one(session, QStringLiteral("SELECT current_database()"));
}

// The first schema of the search_path that exists, in which the queries above look for the tables;
// plain text too, to be quoted before it goes into a statement.
QString schemaName(PgSession& session) {
    return one(session, QStringLiteral("SELECT current_schema()"));
}

}  // namespace zachet::db::server_setup
