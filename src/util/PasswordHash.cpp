/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string format, whose text carries its
 * own salt and cost settings.
 */
#include "util/PasswordHash.h"

#include <sodium.h>

namespace {
bool ready()
{
    // sodium_init runs once, on first use; if it failed, every later call reports failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

namespace PasswordHash {
QString hash(const QString &password)
{
    if (password.isEmpty() || !ready())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verify(const QString &hash, const QString &password)
{
    // Text not shaped like an argon2id string is refused before libsodium sees it.
    if (hash.isEmpty() || !ready() || !looksLikeHash(hash))
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

bool looksLikeHash(const QString &text)
{
    // Strictly less, because STRBYTES counts the terminating zero of the C string.
    return text.startsWith(QStringLiteral("$argon2id$")) && text.size() < crypto_pwhash_STRBYTES;
}
} // namespace PasswordHash
