#pragma once

#include <QString>
#include <stdexcept>

// Codes carried by DbError. The first four are the engine codes the program tests;
// the others are this binding's own and never collide with them.
namespace DbCode {
constexpr int DuplicateKey = 9729;   // a unique index (or the primary key) already holds the value
constexpr int RecordLocked = 10258;  // another connection is writing (holds the write lock)
constexpr int TableLocked = 10241;   // another connection holds the database exclusively (cannot even read)
constexpr int RecordChanged = 8708;  // the row was changed or deleted by another user since it was read

constexpr int Engine = 12000;        // any other engine error; message() is the engine's text
constexpr int FileMissing = 12001;   // open: the database file does not exist
constexpr int NotADatabase = 12002;  // open: the file is not a database (or is damaged beyond opening)
constexpr int WrongKey = 12003;      // open: the password does not fit the encrypted database
constexpr int KeyRequired = 12004;   // open: the database is encrypted and no password was given
constexpr int KeyFileMissing = 12005; // open: encrypted, but the key-parameter file beside it is missing/bad
constexpr int ReadOnly = 12006;      // a write on a read-only database
constexpr int Constraint = 12007;    // NOT NULL / CHECK constraint
constexpr int Corrupt = 12008;       // the file is damaged (integrity)
constexpr int Io = 12009;            // disk I/O error, disk full, cannot create a file
constexpr int FieldNotFound = 12010; // no field/column/parameter of that name
constexpr int TypeMismatch = 12011;  // a value that does not fit the field's type
constexpr int StringTooLong = 12012; // a string longer than its field's maximum length (checked on post)
constexpr int InvalidState = 12013;  // e.g. post() while browsing, a closed dataset, no current row
constexpr int Sql = 12014;           // the SQL text does not compile (programming error)
constexpr int Cancelled = 12015;     // a progress callback asked to stop (backup)
} // namespace DbCode

// The one exception type of the database layer. code() is a DbCode value; engineCode() is the
// underlying SQLite extended result code (0 when the error did not come from the engine).
class DbError : public std::runtime_error {
public:
    DbError(int code, const QString &message, int engineCode = 0);

    int code() const { return m_code; }
    int engineCode() const { return m_engineCode; }
    QString message() const { return m_message; }

    bool isDuplicateKey() const { return m_code == DbCode::DuplicateKey; }
    bool isRecordLocked() const { return m_code == DbCode::RecordLocked; }
    bool isTableLocked() const { return m_code == DbCode::TableLocked; }
    bool isRecordChanged() const { return m_code == DbCode::RecordChanged; }

private:
    int m_code;
    int m_engineCode;
    QString m_message;
};

// What an error handler of a dataset (post, edit/delete) answers.
enum class DbErrorAction {
    Fail,  // the DbError propagates to the caller (the default without a handler)
    Abort, // the operation is abandoned quietly: the call returns false, the dataset stays as it was
    Retry, // the operation is tried again (the handler may have refreshed the dataset first)
};
