#pragma once

// The one gate to the SQLCipher C API. Include only from src/db/*.cpp - never from a public header.
#include <sqlcipher/sqlite3.h>
