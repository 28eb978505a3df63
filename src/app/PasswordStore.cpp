/*
 * Reads and writes the two password hashes in Kennwort.ini, in the program settings folder,
 * through QSettings in INI format. read empties any value that PasswordHash::looksLikeHash
 * rejects, so a missing key and plain text both come back empty. write reports failure when
 * QSettings cannot sync, and only on success limits the file to its owner.
 */
#include "app/PasswordStore.h"

#include "app/ProgramSettings.h"
#include "util/PasswordHash.h"

#include <QFile>
#include <QSettings>

namespace PasswordStore {
QString path()
{
    return ProgramSettings::folder() + QStringLiteral("Kennwort.ini");
}

void read(QString &adminHash, QString &programHash)
{
    const QSettings s(path(), QSettings::IniFormat);
    // Anything that is not a hash (a hand-edited plain text, garbage) is ignored, not taken as a password.
    auto value = [&](const char *key) {
        const QString v = s.value(QStringLiteral("Kennwort/") + QLatin1String(key)).toString();
        return PasswordHash::looksLikeHash(v) ? v : QString();
    };
    adminHash = value("Admin");
    programHash = value("Programm");
}

bool write(const QString &adminHash, const QString &programHash)
{
    {
        // The inner scope destroys QSettings before the permissions change, so the file is written
        // and closed first.
        QSettings s(path(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Kennwort/Admin"), adminHash);
        s.setValue(QStringLiteral("Kennwort/Programm"), programHash);
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
} // namespace PasswordStore
