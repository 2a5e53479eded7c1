// libpq, the PostgreSQL client library of the server driver, loaded the first time a program
// connects to a server.
//
// A program that only ever works on table directories never loads it, nor the two dozen
// libraries it needs in turn (TLS, Kerberos, LDAP): linked in, their loading and relocation
// cost every program's start some 6 ms, a third of the test program's own start-up. So a
// computer without the Debian package libpq5 runs the programs on a directory, and on a server
// alias gets a message that names the package.
//
// The library loaded is libpq.so.5, the ABI of the libpq-fe.h the driver is built with, unless
// the environment variable ZACHET_LIBPQ names another file (an unusual install, or a test
// acting out a computer without libpq).
#pragma once

#include "database/engine_private.h"

#include <libpq-fe.h>

namespace zachet::db {

// The functions of libpq that the server driver calls.
// clang-format off
#define ZACHET_LIBPQ_FUNCTIONS(X) \
    X(PQclear) \
    X(PQcmdTuples) \
    X(PQconnectdbParams) \
    X(PQconnectStartParams) \
    X(PQconninfo) \
    X(PQconninfoFree) \
    X(PQencryptPasswordConn) \
    X(PQenterPipelineMode) \
    X(PQerrorMessage) \
    X(PQexec) \
    X(PQexecPrepared) \
    X(PQexitPipelineMode) \
    X(PQfinish) \
    X(PQfreemem) \
    X(PQgetisnull) \
    X(PQgetlength) \
    X(PQgetResult) \
    X(PQgetvalue) \
    X(PQhost) \
    X(PQntuples) \
    X(PQpipelineSync) \
    X(PQprepare) \
    X(PQresultErrorField) \
    X(PQresultErrorMessage) \
    X(PQresultStatus) \
    X(PQsendPrepare) \
    X(PQsendQueryPrepared) \
    X(PQsslInUse) \
    X(PQstatus)
// clang-format on

struct LibPq {
#define ZACHET_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
    ZACHET_LIBPQ_FUNCTIONS(ZACHET_LIBPQ_MEMBER)
#undef ZACHET_LIBPQ_MEMBER
};

// The library, loaded on the first call and kept until the program ends. Throws an engine
// error when it cannot be loaded or lacks one of the functions: "The PostgreSQL client library
// libpq.so.5 cannot be loaded (<the system's reason>); a database server needs it: install the
// package libpq5". A later call tries again.
const LibPq& libpq();

}  // namespace zachet::db
