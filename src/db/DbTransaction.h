#pragma once

// DbTransaction (RAII: rolls back unless commit() was called; nests with savepoints) is declared
// beside DbConnection, whose begin/commit/rollback it wraps.
#include "db/DbConnection.h"
