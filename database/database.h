// The database layer's public face: include this to open tables and queries and work with them.
#pragma once

#include "database/archives.h"
#include "database/connection.h"
#include "database/database_admin.h"
#include "database/dataset.h"
#include "database/engine_config.h"
#include "database/error.h"
#include "database/field.h"
#include "database/formats.h"
#include "database/names.h"
#include "database/query.h"
#include "database/table.h"
#include "database/tables.h"
