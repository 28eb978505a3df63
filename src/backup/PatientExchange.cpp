/*
 * Exports the open practice's patient table to an XML file under a TVK-Veltana root, and merges
 * such a file back into it. The export streams one Patient element per table row through
 * QXmlStreamWriter into a QSaveFile. The import reads the file twice with the same streaming walk.
 * check() classifies it without touching the database, then importFile() walks it again inside one
 * transaction and hands each patient element to an Importer, which matches it by name, first name
 * and birth date and either updates or appends a row. Both import entry points lead through
 * importChecked(), which reports the outcome and refreshes the list on screen.
 */
#include "backup/PatientExchange.h"

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "app/TVKProg.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "practice/TVKPraxis.h"
#include "util/Dates.h"
#include "util/Files.h"
#include "util/Texts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <functional>
#include <optional>

namespace {
// The root and list names written by the export; the import takes patients only from a list of
// this name under a root of this name.
const QString RootName = QStringLiteral("TVK-Veltana");
const QString ListName = QStringLiteral("Patienten");

// Texts of the patient in file order; dates, the doctor, the insurer and the rest follow them.
const char *const FirstTexts[] = {"Anrede", "Titel", "Namenszusatz", "Name", "Vorname", "Geschlecht"};
const char *const AddressTexts[] = {"PLZ",     "Ort", "Ortsteil", "Strasse", "Telefon_Privat", "Telefon_Arbeit",
                                    "Telefon_Mobil", "Fax", "EMail", "Beruf", "Briefanrede"};
const char *const Memos[] = {"Diagnose", "Allergien", "Bemerkung"};
const char *const InvoiceAddress[] = {"RGAnrede", "RGName1", "RGName2", "RGStrasse", "RGPLZ", "RGOrt"};
// What the import writes from texts of the same name (`Name` and `Vorname` among them).
const char *const ImportedTexts[] = {"Anrede", "Titel", "Namenszusatz", "Name", "Vorname", "Geschlecht",
                                     "Strasse", "PLZ", "Ort", "Ortsteil", "Telefon_Privat", "Telefon_Arbeit",
                                     "Telefon_Mobil", "Fax", "EMail", "Beruf", "Briefanrede"};

// The field names here are ASCII, so the Latin-1 conversion keeps them exact.
QString s(const char *text)
{
    return QString::fromLatin1(text);
}

// The busy cursor and the wait window for the length of a long step.
class Busy {
public:
    explicit Busy(const QString &text)
    {
        // The cursor sits in an optional so done() can release it before the object goes out of
        // scope.
        m_cursor.emplace();
        Prog().ShowWait(text);
    }
    ~Busy() { done(); }
    void done()
    {
        m_cursor.reset();
        Prog().HideWait();
    }

private:
    std::optional<BusyCursor> m_cursor;
};

bool practiceOpen()
{
    // Both the status flag and the connection must report open; neither alone counts as an open
    // practice.
    return DBStatus().Open && dmData().DataBase.isOpen();
}

// Control characters cannot stand in an XML 1.0 document; the file must stay readable.
QString xmlText(const QString &value)
{
    return XmlSafeText(value);
}

QString numberText(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 6) : QStringLiteral("0");
}

QString base64Lines(const QByteArray &data)
{
    // Splits the Base64 text into lines of 76 characters. For example, 100 bytes give 136
    // characters, written as 76, a newline and 60. The import strips the newlines again before
    // decoding.
    const QByteArray all = data.toBase64();
    QByteArray lines;
    // Room for one newline per full block of 76, plus one spare.
    lines.reserve(all.size() + all.size() / 76 + 1);
    for (qsizetype i = 0; i < all.size(); i += 76) {
        if (i > 0)
            lines += '\n';
        lines += all.mid(i, 76);
    }
    return QString::fromLatin1(lines);
}

QString readError(const QString &fileName, const QString &why)
{
    return QStringLiteral("Die Datei konnte nicht gelesen werden:\n%1\n\n%2").arg(QDir::toNativeSeparators(fileName), why);
}

// ---- Reading ---------------------------------------------------------------------------------

// One element of the list: its child elements' texts (the first of each name).
struct PatientElement {
    // Keyed by child element name.
    QHash<QString, QString> fields;
    bool oversized = false;   // a value beyond its limit: the element cannot be taken
    bool has(const char *name) const { return fields.contains(s(name)); }
    QString text(const char *name) const { return fields.value(s(name)); }
};

// What walk() learned about the file's structure; check() turns it into a Check kind.
struct Walk {
    QString rootName;
    bool rootSeen = false;
    bool listSeen = false;
    QString error;   // empty when the file was read to its end without error
};

// Reads the file from start to end; each element of the patient list goes to onPatient with its
// position from 0. Depth 1 is the root, 2 its children, 3 the patients, 4 their values; anything
// deeper is read over.
Walk walk(QIODevice &device, const std::function<void(const PatientElement &, int)> &onPatient)
{
    Walk w;
    QXmlStreamReader xml(&device);
    int depth = 0;
    // True only inside the first Patienten list under the right root; depth-3 elements anywhere
    // else create no PatientElement.
    bool inList = false;
    int n = 0;
    std::optional<PatientElement> current;
    QString field;
    QString text;
    qint64 limit = 0;
    bool fieldOversized = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Returning here stops reading, so nothing after the DTD is looked at.
        if (token == QXmlStreamReader::DTD) {
            // Exchange files never declare entities; refusing them is what keeps expansion bombs out.
            w.error = QStringLiteral("Die ausgewählte Datei enthält eine Dokumenttyp-Definition und wird nicht "
                                     "eingelesen.");
            return w;
        }
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                w.rootSeen = true;
                w.rootName = xml.name().toString();
            } else if (depth == 2) {
                // only the first list counts
                inList = !w.listSeen && w.rootName == RootName && xml.name() == ListName;
                w.listSeen = w.listSeen || inList;
            } else if (depth == 3 && inList) {
                // Every depth-3 element inside the list counts as a patient, whatever its name.
                current.emplace();
            } else if (depth == 4 && current) {
                field = xml.name().toString();
                text.clear();
                fieldOversized = false;
                // A Bild value may grow to MaxPictureSize characters; every other value may grow
                // to MaxTextSize.
                limit = field == QLatin1String("Bild") ? PatientExchange::MaxPictureSize : PatientExchange::MaxTextSize;
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (depth == 4 && current && !field.isEmpty() && !fieldOversized) {
                // Once the sum would pass the limit, the collected text is dropped and later
                // character chunks of this value are ignored. Memory therefore stays near the
                // limit, however large the value in the file.
                if (text.size() + xml.text().size() > limit) {
                    fieldOversized = true;
                    text.clear();
                } else {
                    text += xml.text();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 4 && current && !field.isEmpty()) {
                // The mark makes Importer::take reject the whole element, not just this value.
                if (fieldOversized)
                    current->oversized = true;
                else if (!current->fields.contains(field))
                    current->fields.insert(field, text);
                field.clear();
            } else if (depth == 3 && current) {
                // n counts every element of the list, including those the Importer later rejects.
                if (onPatient)
                    onPatient(*current, n);
                ++n;
                current.reset();
            } else if (depth == 2) {
                inList = false;
            }
            // depth drops only after the checks, so they see the level of the element that is
            // ending.
            --depth;
        }
    }
    if (xml.hasError()) {
        // a file without any element is empty, not broken
        if (!w.rootSeen && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return w;
        w.error = QStringLiteral("Die ausgewählte Datei ist keine gültige XML-Datei und wird nicht eingelesen.\n\n"
                                 "Zeile %1, Spalte %2: %3")
                      .arg(xml.lineNumber())
                      .arg(xml.columnNumber())
                      .arg(xml.errorString());
    }
    return w;
}

// Opens a file from outside for reading, within the size limit.
bool openInput(QFile &file, QString *error)
{
    const QString fileName = file.fileName();
    if (!QFileInfo(fileName).isFile()) {
        *error = readError(fileName, QStringLiteral("Die Datei ist nicht vorhanden."));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = readError(fileName, file.errorString());
        return false;
    }
    // A file larger than MaxFileSize is refused before any XML is read. The message states the
    // limit in whole megabytes, rounded down by the integer division.
    if (file.size() > PatientExchange::MaxFileSize) {
        *error = readError(fileName, QStringLiteral("Die Datei ist zu groß für eine Datendatei (mehr als %1 MB).")
                                         .arg(PatientExchange::MaxFileSize / (1024 * 1024)));
        return false;
    }
    return true;
}

// ---- Importing -------------------------------------------------------------------------------

struct Failure {};

// Merges list elements into the patient table through a dataset of its own (the list on screen
// stays as it is until the end), with the table's record rules.
class Importer {
public:
    explicit Importer(DbConnection &db) : m_db(db), m_table(db, QStringLiteral("patienten"))
    {
        // Uses the on-screen list's hooks, so new and posted rows get the same defaults and checks
        // as rows edited by hand.
        m_table.onNewRecord = dmData().tbsPatienten->onNewRecord;
        m_table.onBeforePost = dmData().tbsPatienten->onBeforePost;
        m_table.open();
        // Loads every existing patient into m_known in ID order, so find() returns the lowest
        // number among rows of the same names.
        DbQuery q(db, QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum FROM patienten ORDER BY ID"));
        for (q.open(); !q.eof(); q.next())
            remember(q.asInteger("ID"), q.asString("Name"), q.asString("Vorname"), q.asDate("Geburtsdatum"));
    }

    PatientExchange::Result result;

    // Catches each Failure or DbError here, so one bad element never stops the walk and the other
    // rows stay in importFile's transaction. An oversized element fails before its name is looked
    // at. An element without a name is counted as nameless, not as failed.
    void take(const PatientElement &p)
    {
        try {
            if (p.oversized)
                throw Failure();
            // Names are cut to field length before matching, so they compare the way they are
            // stored.
            const QString name = fitted("Name", p.text("Name"));
            const QString vorname = fitted("Vorname", p.text("Vorname"));
            if (name.isEmpty()) {
                ++result.nameless;
                return;
            }
            QDate birth;
            // An element without a birth date, or with a blank one, matches on its names alone; a
            // date that readDate rejects fails the element.
            if (p.has("Geburtsdatum") && !p.text("Geburtsdatum").trimmed().isEmpty()) {
                const auto d = PatientExchange::readDate(p.text("Geburtsdatum"));
                if (!d)
                    throw Failure();
                birth = *d;
            }
            // A birth date narrows the match and is written only when DayNumber yields a positive
            // day number for it.
            const bool withBirth = DayNumber::fromDate(birth) > 0;
            const qint64 id = find(name, vorname, withBirth ? birth : QDate());
            // The dataset holds just the row at hand: positions in a table of thousands cost a count each.
            m_table.setFilter(QStringLiteral("ID=:PatientID"), {{QStringLiteral("PatientID"), id}});
            if (id > 0) {
                // A matched ID that yields no row, or an edit the dataset refuses, fails the
                // element.
                if (m_table.isEmpty() || !m_table.edit())
                    throw Failure();
            } else {
                // For a patient not found, id is 0 and a new row is added.
                m_table.append();
            }
            fill(p, withBirth ? birth : QDate());
            if (!m_table.post())
                throw Failure();
            if (id > 0) {
                ++result.updated;
            } else {
                ++result.added;
                // The new row goes into m_known, so a later element with the same names in the
                // same file updates it instead of adding a second patient.
                remember(m_db.lastInsertId(), name, vorname, withBirth ? birth : QDate());
            }
        } catch (const Failure &) {
            abandon();
        } catch (const DbError &) {
            abandon();
        }
    }

private:
    struct Known {
        qint64 id;
        QDate birth;
    };

    static QString key(const QString &name, const QString &vorname)
    {
        // Upper-casing makes "Meyer"/"Anna" and "MEYER"/"anna" share a key. The 0x1f separator
        // keeps "AB"+"C" apart from "A"+"BC".
        return name.toUpper() + QChar(0x1f) + vorname.toUpper();
    }

    void remember(qint64 id, const QString &name, const QString &vorname, const QDate &birth)
    {
        m_known[key(name, vorname)].append({id, birth});
    }

    // The first patient (by number) of that name and first name, with that birth date when given.
    qint64 find(const QString &name, const QString &vorname, const QDate &birth) const
    {
        // Example: "Meyer, Anna" rows 4 (born on day A) and 9 (no date). An element born on day A
        // gets 4, one without a date also gets 4, and one born on day B gets 0 and is added. Row 9
        // matches no element that has a date.
        for (const Known &k : m_known.value(key(name, vorname)))
            if (!birth.isValid() || k.birth == birth)
                return k.id;
        return 0;
    }

    // A text cut to its field's length, as the table keeps it.
    QString fitted(const char *field, const QString &value) const
    {
        // A field missing from the table, or of size 0, leaves the text uncut, and a null value
        // becomes an empty string. With a field size of 30, a 35-character name keeps its first 30
        // characters.
        const int i = m_table.fieldIndex(s(field));
        const int size = i >= 0 ? m_table.field(i).size : 0;
        const QString text = value.isNull() ? QStringLiteral("") : value;
        return size > 0 && text.size() > size ? text.left(size) : text;
    }

    static double number(const PatientElement &p, const char *name)
    {
        // Blank text gives 0, and a decimal comma is accepted, so "1,82" reads as 1.82. Anything
        // that is not a finite number fails the element.
        QString t = p.text(name).trimmed();
        if (t.isEmpty())
            return 0.0;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw Failure();
        return v;
    }

    qint64 lookup(QHash<QString, qint64> &cache, const QString &name, qint64 (TdmData::*byName)(const QString &))
    {
        // Caches the result per name, so each distinct doctor or insurer name in a file reaches
        // the data module once, whatever it returns.
        auto it = cache.constFind(name);
        if (it == cache.constEnd())
            it = cache.insert(name, (dmData().*byName)(name));
        return *it;
    }

    void fill(const PatientElement &p, const QDate &birth)
    {
        // Name and Vorname are written again here, cut the same way as in take().
        for (const char *field : ImportedTexts)
            m_table.setValue(s(field), fitted(field, p.text(field)));
        if (birth.isValid())
            m_table.setValue(QStringLiteral("Geburtsdatum"), birth);
        // an empty name leaves the number alone, an unknown one clears it
        const qint64 doctor = lookup(m_doctors, p.text("Hausarzt"), &TdmData::DoctorID);
        if (doctor >= 0)
            m_table.setValue(QStringLiteral("HausarztID"), doctor);
        const qint64 insurer = lookup(m_insurers, p.text("Versicherung"), &TdmData::InsurerID);
        if (insurer >= 0)
            m_table.setValue(QStringLiteral("KrankenkasseID"), insurer);
        m_table.setValue(QStringLiteral("Versicherungsnummer"), fitted("Versicherungsnummer", p.text("Versicherungsnummer")));
        // A missing Abrechnungsart keeps the row's value. A present one must be an integer from 0
        // to 6, so blank text fails the element too.
        if (p.has("Abrechnungsart")) {
            bool ok = false;
            const int kind = p.text("Abrechnungsart").trimmed().toInt(&ok);
            if (!ok || kind < 0 || kind > 6)
                throw Failure();
            m_table.setValue(QStringLiteral("Abrechnungsart"), kind);
        }
        // Groesse and Gewicht are always written; a missing or blank value sets 0.
        m_table.setValue(QStringLiteral("Groesse"), number(p, "Groesse"));
        m_table.setValue(QStringLiteral("Gewicht"), number(p, "Gewicht"));
        for (const char *field : Memos)
            m_table.setValue(s(field), fitted(field, p.text(field)));
        if (p.has("Bild")) {
            QByteArray data = p.text("Bild").toLatin1();
            // Whitespace goes first because the export breaks the Base64 text into lines. Strict
            // decoding then fails the element on any other stray character.
            data.removeIf([](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
            const auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw Failure();
            // An empty Bild element leaves a stored picture as it is.
            if (!decoded.decoded.isEmpty())
                m_table.setValue(QStringLiteral("Bild"), decoded.decoded);
        }
    }

    void abandon()
    {
        // Counts the failure and drops a pending edit or append, so the dataset can take the next
        // element. A DbError from cancel() is swallowed, so take() still returns normally.
        ++result.failed;
        try {
            if (m_table.isEditing())
                m_table.cancel();
        } catch (const DbError &) {
        }
    }

    DbConnection &m_db;
    DbDataset m_table;
    // Maps each name key to all rows with those names, in the order they were remembered.
    QHash<QString, QList<Known>> m_known;
    QHash<QString, qint64> m_doctors;
    QHash<QString, qint64> m_insurers;
};

void showUnusableFile()
{
    // importChecked() shows this for every kind other than Broken and Usable.
    TaskDialog d;
    d.title = QStringLiteral("Datenimport Patientendaten");
    d.instruction = QStringLiteral("Datei enthält keine verwendbaren Daten");
    d.content = QStringLiteral("Die ausgewählte XML-Datei enthält keine Daten, die sich einlesen lassen.<br><br>"
                               "Entweder wird das Format von der Importfunktion nicht unterstützt oder die Datei ist "
                               "beschädigt. <br><br>")
        + Prog().ProgramTitle
        + QStringLiteral(" kann Patientendate aus XML-Dateien einlesen, die in anderen TVK-Programmen erzeugt wurden.");
    d.icon = DialogIcon::Warning;
    dialogs().task(d);
}

// The shorter message that ImportPatientsCommand shows for a file without a root element.
const QString NoUsableData = QStringLiteral("Die ausgewählte XML-Datei enthält keine verwendbaren Daten.");
} // namespace

// ---- Dates -----------------------------------------------------------------------------------

QString PatientExchange::dateTimeText(const QDate &date)
{
    // An invalid date is written as DayNumber's epoch, so every date element carries a day; the
    // time part is always midnight UTC.
    const QDate d = date.isValid() ? date : DayNumber::epoch();
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00Z");
}

std::optional<QDate> PatientExchange::readDate(const QString &text)
{
    // Accepts yyyy-MM-dd, optionally followed by a time after T or a space (seconds and fractions
    // optional), then Z or a numeric offset. Time and offset are matched but ignored, so the date
    // is taken as written.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ]\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?(?:Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Digits that form no calendar day, such as month 13, give nullopt.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// ---- Export ----------------------------------------------------------------------------------

bool PatientExchange::write(QIODevice &device, QString *error)
{
    if (!practiceOpen()) {
        *error = QStringLiteral("Es ist keine Praxis geöffnet.");
        return false;
    }
    try {
        // A dataset of its own, so the export does not move the on-screen list.
        DbDataset table(dmData().DataBase, QStringLiteral("patienten"));
        table.open();
        try {
            // Uses the on-screen list's index, so the file lists patients in the order the user
            // sees them.
            table.setIndexName(dmData().tbsPatienten->indexName());
        } catch (const DbError &) {
            // an index the table does not know: number order
        }

        QXmlStreamWriter xml(&device);
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(-1);   // one tab per level
        xml.writeStartDocument();
        xml.writeStartElement(RootName);
        xml.writeTextElement(QStringLiteral("Programm"), xmlText(Prog().ProgramTitle));
        xml.writeTextElement(QStringLiteral("Programmversion"), xmlText(Prog().ProductVersion));
        const TVKPraxis &praxis = Praxis();
        xml.writeStartElement(QStringLiteral("Praxis"));
        // The sending practice's data, written once before the list.
        const std::pair<const char *, const QString *> sender[] = {
            {"Name1", &praxis.Name1}, {"Name2", &praxis.Name2},     {"Strasse", &praxis.Strasse},
            {"PLZ", &praxis.PLZ},     {"Ort", &praxis.Ort},         {"Telefon", &praxis.Telefon},
            {"Fax", &praxis.Fax},     {"Internet", &praxis.Internet},
        };
        for (const auto &[name, value] : sender)
            xml.writeTextElement(s(name), xmlText(*value));
        xml.writeEndElement();

        QHash<qint64, QString> doctors;
        QHash<qint64, QString> insurers;
        // Caches names per ID, so each doctor and insurer is looked up once; an ID of 0 or below
        // gives an empty name without a lookup.
        const auto nameOf = [](QHash<qint64, QString> &cache, qint64 id, QString (TdmData::*byId)(qint64)) {
            if (id <= 0)
                return QString();
            auto it = cache.constFind(id);
            if (it == cache.constEnd())
                it = cache.insert(id, (dmData().*byId)(id));
            return *it;
        };

        xml.writeStartElement(ListName);
        for (table.first(); !table.eof(); table.next()) {
            const auto text = [&](const char *field) { xml.writeTextElement(s(field), xmlText(table.asString(s(field)))); };
            xml.writeStartElement(QStringLiteral("Patient"));
            // walk() reads only child elements, so the import never uses this number and matches
            // by names instead.
            xml.writeAttribute(QStringLiteral("ID"), QString::number(table.currentId()));
            for (const char *field : FirstTexts)
                text(field);
            const QDate birth = table.asDate(QStringLiteral("Geburtsdatum"));
            // Birth dates before 1900 are left out, so on import such a patient matches on names
            // alone.
            if (birth.isValid() && birth > QDate(1899, 12, 31))
                xml.writeTextElement(QStringLiteral("Geburtsdatum"), dateTimeText(birth));
            for (const char *field : AddressTexts)
                text(field);
            xml.writeTextElement(QStringLiteral("Hausarzt"),
                                 xmlText(nameOf(doctors, table.asInteger(QStringLiteral("HausarztID")), &TdmData::DoctorName)));
            xml.writeTextElement(QStringLiteral("Versicherung"),
                                 xmlText(nameOf(insurers, table.asInteger(QStringLiteral("KrankenkasseID")),
                                                &TdmData::InsurerName)));
            text("Versicherungsnummer");
            xml.writeTextElement(QStringLiteral("Abrechnungsart"),
                                 QString::number(table.asInteger(QStringLiteral("Abrechnungsart"))));
            for (const char *field : Memos)
                text(field);
            xml.writeTextElement(QStringLiteral("Groesse"), numberText(table.asFloat(QStringLiteral("Groesse"))));
            xml.writeTextElement(QStringLiteral("Gewicht"), numberText(table.asFloat(QStringLiteral("Gewicht"))));
            for (const char *field : InvoiceAddress)
                text(field);
            xml.writeTextElement(QStringLiteral("DatumAufnahme"), dateTimeText(table.asDate(QStringLiteral("DatumAufnahme"))));
            xml.writeTextElement(QStringLiteral("DatumLetzteAenderung"),
                                 dateTimeText(table.asDate(QStringLiteral("DatumLetzteAenderung"))));
            const QByteArray picture = table.asBlob(QStringLiteral("Bild"));
            if (!picture.isEmpty())
                xml.writeTextElement(QStringLiteral("Bild"), base64Lines(picture));
            xml.writeEndElement();
            // A write error ends the loop; it is reported after the closing elements.
            if (xml.hasError())
                break;
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        if (xml.hasError()) {
            *error = device.errorString();
            return false;
        }
    } catch (const DbError &e) {
        *error = e.message();
        return false;
    }
    return true;
}

bool PatientExchange::writeFile(const QString &fileName, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(). After a
    // failed write, cancelWriting() leaves an existing file untouched, and why already holds
    // write()'s message.
    QSaveFile file(fileName);
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (!write(file, &why))
        file.cancelWriting();
    else if (!file.commit())
        why = file.errorString();
    // Each failing branch sets why, so an empty why means the file was saved.
    if (why.isEmpty())
        return true;
    *error = QStringLiteral("Die Datei konnte nicht gespeichert werden:\n%1\n\n%2").arg(QDir::toNativeSeparators(fileName), why);
    return false;
}

void PatientExchange::ExportPatients()
{
    if (!practiceOpen())
        return;
    const QString docs = SpecialFolder(SpecialFolderId::Documents);
    QString fileName = dialogs().saveFile(QStringLiteral("Daten speichern unter..."),
                                          JoinPath(docs.isEmpty() ? QDir::homePath() : docs,
                                                   QStringLiteral("Patientendaten.xml")),
                                          QStringLiteral("XML-Datei (*.XML *.xml)"));
    if (fileName.isEmpty())
        return;
    // A name typed without an extension gets ".XML"; a name with any other extension is kept as
    // typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".XML");
    QString error;
    bool ok;
    {
        // The block ends the wait window and cursor before any message appears.
        Busy busy(QStringLiteral("Patientendaten werden exportiert"));
        ok = writeFile(fileName, &error);
    }
    if (!ok) {
        dialogs().message(error, DialogIcon::Error);
        return;
    }
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = QStringLiteral("Patientendaten exportiert");
    d.content = QStringLiteral("Die Patientendaten wurden in eine Datendatei im XML-Format gespeichert:<br><br><b>")
        + QDir::toNativeSeparators(fileName).toHtmlEscaped()
        + QStringLiteral("</b><br><br>In anderen Programmen können Sie daraus die Patientendaten zur Weiterverwendung "
                         "einlesen.");
    d.icon = DialogIcon::Information;
    dialogs().task(d);
}

// ---- Import ----------------------------------------------------------------------------------

PatientExchange::Check PatientExchange::check(const QString &fileName)
{
    // Walks the file without a callback, so nothing reaches the database. A walk error goes to
    // c.error and sets no kind here. Otherwise a missing or unnamed root gives NoRoot, and a
    // foreign root or a root without the list gives OtherKind.
    Check c;
    QFile file(fileName);
    if (!openInput(file, &c.error))
        return c;
    const Walk w = walk(file, nullptr);
    c.rootName = w.rootName;
    if (!w.error.isEmpty())
        c.error = w.error;
    else if (!w.rootSeen || w.rootName.isEmpty())
        c.kind = Check::NoRoot;
    else if (w.rootName != RootName || !w.listSeen)
        c.kind = Check::OtherKind;
    else
        c.kind = Check::Usable;
    return c;
}

std::optional<PatientExchange::Result> PatientExchange::importFile(const QString &fileName, QString *error)
{
    if (!practiceOpen()) {
        *error = QStringLiteral("Es ist keine Praxis geöffnet.");
        return std::nullopt;
    }
    QFile file(fileName);
    if (!openInput(file, error))
        return std::nullopt;
    try {
        DbConnection &db = dmData().DataBase;
        // One transaction: one flush for the whole file, and a file that breaks off half-way
        // (changed since it was checked) leaves the practice as it was.
        DbTransaction tx(db);
        Importer importer(db);
        QElapsedTimer shown;
        // This second walk is what imports; it reads the file again from disk after check() read
        // it once.
        const Walk w = walk(file, [&](const PatientElement &p, int n) {
            // The wait text shows the element count at most every 100 ms, for example about 20
            // updates for a two-second file, rather than one update per patient.
            if (!shown.isValid() || shown.elapsed() >= 100) {
                Prog().ShowWait(QStringLiteral("Einlesen Patientendaten ") + QString::number(n));
                shown.start();
            }
            importer.take(p);
        });
        // Leaves before commit(), so none of the patients read before the error are kept.
        if (!w.error.isEmpty()) {
            *error = w.error;
            return std::nullopt;
        }
        tx.commit();
        return importer.result;
    } catch (const DbError &e) {
        *error = e.message();
        return std::nullopt;
    }
}

bool PatientExchange::ImportPatients(const QString &fileName)
{
    Check c;
    {
        // The check gets its own wait window, closed before importChecked() may show a message.
        Busy busy(QStringLiteral("Einlesen Patientendaten"));
        c = check(fileName);
    }
    return importChecked(fileName, c);
}

bool PatientExchange::importChecked(const QString &fileName, const Check &c)
{
    if (c.kind == Check::Broken) {
        dialogs().message(c.error, DialogIcon::Error);
        return false;
    }
    if (c.kind != Check::Usable) {
        showUnusableFile();
        return false;
    }
    std::optional<Result> result;
    QString error;
    {
        Busy busy(QStringLiteral("Einlesen Patientendaten"));
        result = importFile(fileName, &error);
    }
    DbDataset *list = dmData().tbsPatienten;
    try {
        // Runs after success and failure alike, and only when the list is open and not being
        // edited, so a pending edit is not disturbed.
        if (list->isOpen() && !list->isEditing())
            list->refresh();
    } catch (const DbError &) {
        // the list shows its old state until the next refresh
    }
    if (!result) {
        dialogs().message(error, DialogIcon::Error);
        return false;
    }
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = QStringLiteral("Patientendaten eingelesen");
    d.content = QStringLiteral("Aus der ausgewählten Datendatei wurden Patientendaten in die eigene Praxisdatenbank "
                               "eingelesen.<br><br>Unbekannte Patienten wurden zusätzlich eingefügt, bei vorhandenen "
                               "wurden die Daten aktualisiert.");
    d.icon = DialogIcon::Information;
    // The warning counts failed elements only; nameless ones go unreported.
    if (result->failed > 0) {
        d.content += QStringLiteral("<br><br><b>%1 Patienteneinträge der Datei enthielten ungültige Daten und wurden "
                                    "nicht eingelesen.</b>")
                         .arg(result->failed);
        d.icon = DialogIcon::Warning;
    }
    dialogs().task(d);
    return true;
}

void PatientExchange::ImportPatientsCommand()
{
    TVKProg &prog = Prog();
    // The checks run in this order: administrator password, write protection, an open practice,
    // the user's confirmation, then the file choice. A refusal or cancel at any step ends the
    // command.
    if (!prog.CheckAdminPassword())
        return;
    if (prog.ReadOnly) {
        dialogs().message(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."),
                          DialogIcon::Warning, prog.ProgramTitle);
        return;
    }
    if (!practiceOpen())
        return;
    if (!ConfirmWarning(QStringLiteral("Patientendaten aus XML-Datei einlesen"),
                        QStringLiteral("Im folgenden Schritt können Sie Patientendaten, die Sie als Datendatei von einer anderen "
                               "Praxis erhalten haben, in die eigene Praxis einfügen.<BR><BR><B>Bittel legen Sie zur "
                               "Sicherheit vorher eine Datensicherung an (Datei>Datensicherung>Sichern)</B>"),
                        QStringLiteral("Patientendaten einlesen")))
        return;
    const QString docs = SpecialFolder(SpecialFolderId::Documents);
    const QString fileName = dialogs().openFile(QStringLiteral("XML-Datei öffnen..."),
                                                docs.isEmpty() ? QDir::homePath() : docs,
                                                QStringLiteral("alle Dateien (*.xml *.XML)"));
    if (fileName.isEmpty())
        return;
    // Checked here without a wait window. A file without a root gets NoUsableData; every other
    // kind goes on to importChecked().
    const Check c = check(fileName);
    if (c.kind == Check::NoRoot) {
        dialogs().message(NoUsableData, DialogIcon::Warning, prog.ProgramTitle);
        return;
    }
    importChecked(fileName, c);
}
