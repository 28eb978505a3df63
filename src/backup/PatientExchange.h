#pragma once

#include <QDate>
#include <QString>
#include <optional>

class QIODevice;

// The patient exchange file "Patientendaten.xml": every patient's master data of the open practice
// as UTF-8 XML (root `TVK-Veltana`, list `Patienten`), and the import that merges such a file into
// the open practice, matching patients by name, first name and (when there is one) birth date.
// Files from outside are hostile: size and per-value limits, no external entities, any XML error
// stops the import before anything is written.
class PatientExchange {
public:
    static constexpr qint64 MaxFileSize = 1024ll * 1024 * 1024;   // the whole file
    static constexpr qint64 MaxTextSize = 1024ll * 1024;          // one text value of a patient
    static constexpr qint64 MaxPictureSize = 64ll * 1024 * 1024;  // one picture in Base64

    // ---- Export --------------------------------------------------------------------------------
    // Writes all patients of the open practice, in the patient list's current order, to the file
    // (replaced in one step; a failed write leaves an existing file as it was). False with a German
    // error text.
    static bool writeFile(const QString &fileName, QString *error);
    // The same into a device (tests, and the file above).
    static bool write(QIODevice &device, QString *error);

    // ---- Import --------------------------------------------------------------------------------
    struct Check {
        enum Kind {
            Usable,     // root `TVK-Veltana` with a `Patienten` list
            NoRoot,     // well-formed but without a root element (empty file)
            OtherKind,  // another root, or no `Patienten` list
            Broken,     // not readable or not well-formed XML; error holds the German text
        } kind = Broken;
        QString rootName;
        QString error;
    };
    // Reads the whole file once without keeping it: is it a patient exchange file at all?
    static Check check(const QString &fileName);

    struct Result {
        int added = 0;
        int updated = 0;
        int nameless = 0;   // elements without `Name`, skipped by rule
        int failed = 0;     // elements abandoned after an error
    };
    // Merges the patients of a checked file into the open practice, in one transaction; each
    // patient is its own step that an error abandons. nullopt (nothing imported) when the file
    // cannot be read to its end; error holds the German text.
    static std::optional<Result> importFile(const QString &fileName, QString *error);

    // ---- The program's commands (questions and reports through dialogs()) ----------------------
    // "Eigene Patientendaten in Datendatei exportieren...": asks for the file, writes it, reports.
    static void ExportPatients();
    // "Neue Patientendaten aus Datendatei importieren...": administrator password, read-only check,
    // the safety question, the file, its check, then ImportPatients().
    static void ImportPatientsCommand();
    // The import of a chosen file with the wait window and the report; true when it ran.
    static bool ImportPatients(const QString &fileName);

    // The import of a file already checked: messages for a broken or foreign file, else the import.
    static bool importChecked(const QString &fileName, const Check &check);

    // Date and time as the file writes them: "1968-03-07T00:00:00Z" (no time zone conversion).
    static QString dateTimeText(const QDate &date);
    // Reads such a value (also without "Z", with a fraction or without the time); nullopt when it
    // is not a date.
    static std::optional<QDate> readDate(const QString &text);
};
