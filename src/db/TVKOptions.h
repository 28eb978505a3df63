#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class DbConnection;
class DbDataset;
class DbQuery;

// The open practice's settings: typed values by category (`Kategorie`) and key (`Name`) in the
// table `einstellungen`. Accessors called while the table is closed return their defaults and
// write nothing. Text, boolean, float, date-time and long-text accessors find keys without regard
// to case; the integer accessors compare exactly and need an open practice.
class TVKOptions {
public:
    enum Typ { TypText = 0, TypInteger = 1, TypBool = 2, TypFloat = 3, TypDateTime = 4, TypLongText = 6 };

    TVKOptions();
    ~TVKOptions();

    // Opens the table of the practice in `folder` (empty: "Einstellungen.db" beside the program in a
    // portable installation, else in the default data folder), creating it with that user version
    // when missing. Uses the data module's connection when it holds that practice.
    bool OpenTable(const QString &folder, int major, int minor);
    bool CloseTable();
    bool isOpen() const;

    void WriteString(const QString &category, const QString &key, const QString &value);
    void WriteInteger(const QString &category, const QString &key, qint64 value);
    void WriteBool(const QString &category, const QString &key, bool value);
    void WriteFloat(const QString &category, const QString &key, double value);
    void WriteDateTime(const QString &category, const QString &key, const QDateTime &value);
    void WriteText(const QString &category, const QString &key, const QString &value);

    QString ReadString(const QString &category, const QString &key, const QString &fallback = QString());
    qint64 ReadInteger(const QString &category, const QString &key, qint64 fallback = 0);
    bool ReadBool(const QString &category, const QString &key, bool fallback = false);
    double ReadFloat(const QString &category, const QString &key, double fallback = 0.0);
    QDateTime ReadDateTime(const QString &category, const QString &key, const QDateTime &fallback = QDateTime());
    QString ReadText(const QString &category, const QString &key, const QString &fallback = QString());

    // ID of the row (exact comparison); -1 when none. Reports more than one match.
    qint64 FindID(const QString &category, const QString &key);

    // Runs the settings list query (all categories but DATEI, or one category) and hands it to
    // printPreview when it has rows. Returns the number of rows (0 on error).
    int PrintSettings(const QString &category = QString());
    std::function<void(DbQuery &)> printPreview;

    DbConnection *connection() const { return m_db; }

private:
    void write(const QString &category, const QString &key, Typ typ, const char *field, const QVariant &value);
    std::optional<QVariant> read(const QString &category, const QString &key, const char *field);
    bool integerAccessAllowed() const;

    DbConnection *m_db = nullptr;
    std::unique_ptr<DbConnection> m_own;
    std::unique_ptr<DbDataset> m_table;
};

TVKOptions &Options();
void resetOptions();
