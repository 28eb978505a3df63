#pragma once

#include <QString>

// The installation's password store: the program and administrator password hashes in
// "Kennwort.ini" beside the program settings, readable before any practice is open.
namespace PasswordStore {
QString path();
void read(QString &adminHash, QString &programHash);
bool write(const QString &adminHash, const QString &programHash);
} // namespace PasswordStore
