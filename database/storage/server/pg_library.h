// libpq, the PostgreSQL client library of the server driver, loaded the first time a program
// connects to a server.
//
// A program that only ever works on table directories never loads it, nor the two dozen
// libraries it needs in turn (TLS, Kerberos, LDAP): linked in, their loading and relocation
// cost every program's start some 6 ms, a third of the test program's own start-up.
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
    X(PQerrorMessage) \
    X(PQexec) \
    X(PQexecParams) \
    X(PQexecPrepared) \
    X(PQfinish) \
    X(PQgetisnull) \
    X(PQgetlength) \
    X(PQgetvalue) \
    X(PQntuples) \
    X(PQprepare) \
    X(PQresultErrorField) \
    X(PQresultStatus) \
    X(PQstatus)
// clang-format on

struct LibPq {
#define ZACHET_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
    ZACHET_LIBPQ_FUNCTIONS(ZACHET_LIBPQ_MEMBER)
#undef ZACHET_LIBPQ_MEMBER
};

// The library, loaded on the first call. Throws an engine error when it cannot be loaded (the
// libpq5 package missing); a later call tries again.
const LibPq& libpq();

}  // namespace zachet::db
