// The first include of every header of the engine's private parts (storage/, sql/).
//
// Programs, ui/, report/ and tools/ reach the engine through database/database.h alone. The
// engine compiles with ZACHET_DB_INTERNAL, and so does every target that links
// zachet_db_internal (the engine's own tests and benchmarks); anything else that includes a
// private header stops here. cmake/check_public_face.cmake checks that each private header
// includes this one.
#pragma once

#ifndef ZACHET_DB_INTERNAL
#error "database/storage/ and database/sql/ are private to the engine: include database/database.h"
#endif
