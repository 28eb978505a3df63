#pragma once

#include <QString>

// Passwords are kept only as Argon2id hashes (libsodium's self-describing "$argon2id$..." text).
namespace PasswordHash {
// Empty password gives an empty hash ("no password").
QString hash(const QString &password);
// True when the password matches the hash; an empty hash matches nothing.
bool verify(const QString &hash, const QString &password);
// A hash text as libsodium writes it (to tell a stored hash from a stray plain text).
bool looksLikeHash(const QString &text);
} // namespace PasswordHash
