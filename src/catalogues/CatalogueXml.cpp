/*
 * Writes and reads the XML exchange files of the catalogues. CatalogueXmlWriter builds the
 * document in memory, leaving out empty texts and zero numbers, and save closes it and writes it
 * through QSaveFile. CatalogueXmlReader checks the file and its size, then parse walks the tokens
 * by depth. It collects the list's entries as CatalogueXmlItem objects with their attributes and
 * first-seen field texts, which number and integer convert on demand. CatalogueExchange supplies
 * the shared texts, filters, folders and header fields.
 */
#include "catalogues/CatalogueXml.h"

#include "app/TVKProg.h"
#include "util/Texts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <cmath>

CatalogueXmlWriter::CatalogueXmlWriter(const QString &rootName) : m_xml(&m_data)
{
    // Output is indented by two spaces; the root element stays open until save writes the end of
    // the document.
    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(2);
    m_xml.writeStartDocument();
    m_xml.writeStartElement(rootName);
}

void CatalogueXmlWriter::text(const QString &name, const QString &value)
{
    // A value that is empty after XmlSafeText writes no element at all, so readers see a missing
    // field rather than an empty one.
    const QString clean = XmlSafeText(value);
    if (!clean.isEmpty())
        m_xml.writeTextElement(name, clean);
}

void CatalogueXmlWriter::number(const QString &name, qint64 value)
{
    // Zero values are omitted like empty texts; alwaysNumber is for values that must appear even
    // when zero.
    if (value != 0)
        m_xml.writeTextElement(name, QString::number(value));
}

void CatalogueXmlWriter::number(const QString &name, double value)
{
    // Non-finite doubles are never written, since number() on the reading side would reject them
    // anyway.
    if (value != 0.0 && std::isfinite(value))
        m_xml.writeTextElement(name, numberText(value));
}

void CatalogueXmlWriter::money(const QString &name, Money value)
{
    if (!value.isZero())
        m_xml.writeTextElement(name, moneyText(value));
}

void CatalogueXmlWriter::alwaysNumber(const QString &name, qint64 value)
{
    m_xml.writeTextElement(name, QString::number(value));
}

QString CatalogueXmlWriter::numberText(double value)
{
    // Fifteen significant digits, e.g. 2.35 gives "2.35" without a binary-rounded tail.
    return QString::number(value, 'g', 15);
}

QString CatalogueXmlWriter::moneyText(Money value)
{
    // Exact: whole units, then up to four decimals without trailing zeros.
    const qint64 raw = value.raw();
    // Negating the smallest qint64 would overflow, so the magnitude is built as -(raw + 1) + 1 in
    // unsigned arithmetic.
    const quint64 abs = raw < 0 ? quint64(-(raw + 1)) + 1 : quint64(raw);
    QString s = QString::number(abs / Money::Scale);
    const quint64 frac = abs % Money::Scale;
    if (frac != 0) {
        // The fraction is padded to four digits, then stripped of trailing zeros. E.g. frac 2500
        // gives "2500", then "25", so 1 whole unit becomes "1.25".
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return raw < 0 ? QLatin1Char('-') + s : s;
}

bool CatalogueXmlWriter::save(const QString &fileName, QString *error)
{
    // Closes the root and any still-open elements; the buffer is complete only after this call.
    m_xml.writeEndDocument();
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_data) != m_data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Die Datei konnte nicht gespeichert werden:\n%1\n\n%2")
                         .arg(QDir::toNativeSeparators(fileName), file.errorString());
        return false;
    }
    return true;
}

std::optional<double> CatalogueXmlItem::number(const QString &field) const
{
    if (!fields.contains(field))
        return std::nullopt;
    QString t = fields.value(field).trimmed();
    // Both decimal separators are accepted, so "2,35" and "2.35" both give 2.35. A missing,
    // unparsable or infinite value gives nullopt.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> CatalogueXmlItem::integer(const QString &field) const
{
    if (!fields.contains(field))
        return std::nullopt;
    bool ok = false;
    // Unlike number(), there is no comma conversion, so "12,5" gives nullopt.
    const qint64 v = fields.value(field).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<CatalogueXmlDocument> CatalogueXmlReader::read(const QString &fileName, const QString &listName,
                                                             QString *error)
{
    QFile file(fileName);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Die Datei konnte nicht gelesen werden:\n%1\n\n%2")
                         .arg(QDir::toNativeSeparators(fileName), why);
        return std::nullopt;
    };
    if (!QFileInfo(fileName).isFile())
        return fail(QStringLiteral("Die Datei ist nicht vorhanden."));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // The file is refused before reading when its reported size is already over the limit.
    if (file.size() > MaxFileSize)
        return fail(QStringLiteral("Die Datei ist zu groß für eine Datendatei (mehr als %1 MB).")
                        .arg(MaxFileSize / (1024 * 1024)));
    // At most one byte over the limit is read, so content larger than the reported size is still
    // caught without loading all of it.
    const QByteArray data = file.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize)
        return fail(QStringLiteral("Die Datei ist zu groß für eine Datendatei (mehr als %1 MB).")
                        .arg(MaxFileSize / (1024 * 1024)));
    return parse(data, listName, error);
}

std::optional<CatalogueXmlDocument> CatalogueXmlReader::parse(const QByteArray &data, const QString &listName,
                                                              QString *error)
{
    // Depth 1 is the root, 2 its children (the list element among them), 3 the entries, 4 their
    // fields; anything deeper is read over and ignored.
    QXmlStreamReader xml(data);
    CatalogueXmlDocument doc;
    int depth = 0;
    bool inList = false;
    CatalogueXmlItem *item = nullptr;
    QString fieldName;
    QString fieldText;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // Exchange files never declare entities; refusing them is what keeps expansion bombs out.
            if (error)
                *error = QStringLiteral("Die ausgewählte Datei enthält eine Dokumenttyp-Definition und wird nicht "
                                    "eingelesen.");
            return std::nullopt;
        }
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                doc.rootName = xml.name().toString();
            } else if (depth == 2) {
                // Entries are collected only under the root's child named listName; other children
                // and their contents are skipped.
                inList = xml.name() == listName;
            } else if (depth == 3 && inList) {
                if (doc.items.size() >= MaxItems) {
                    if (error)
                        *error = QStringLiteral("Die Datei enthält mehr als %1 Einträge und wird nicht eingelesen.")
                                     .arg(MaxItems);
                    return std::nullopt;
                }
                doc.items.append(CatalogueXmlItem());
                // The pointer stays valid because no further item is appended until this entry's
                // end element clears it.
                item = &doc.items.last();
                item->name = xml.name().toString();
                for (const QXmlStreamAttribute &a : xml.attributes())
                    item->attributes.insert(a.name().toString(), a.value().toString());
            } else if (depth == 4 && item) {
                fieldName = xml.name().toString();
                fieldText.clear();
            }
        } else if (token == QXmlStreamReader::Characters) {
            // Text is collected only at field depth. Text inside deeper elements is skipped, while
            // text after such an element continues the same field.
            if (depth == 4 && item && !fieldName.isEmpty()) {
                if (fieldText.size() + xml.text().size() > MaxFieldChars) {
                    if (error)
                        *error = QStringLiteral("Die Datei enthält ein zu langes Feld und wird nicht eingelesen.");
                    return std::nullopt;
                }
                fieldText += xml.text();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 4 && item && !fieldName.isEmpty()) {
                // When a field name repeats, its first value is kept.
                if (!item->fields.contains(fieldName))
                    item->fields.insert(fieldName, fieldText);
                fieldName.clear();
            } else if (depth == 3) {
                item = nullptr;
            } else if (depth == 2) {
                inList = false;
            }
            // Depth drops only after the checks, so they see the depth of the element being
            // closed.
            --depth;
        }
    }
    // Any parse error, including one that ended the loop early, discards every entry read so far.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("Die ausgewählte Datei ist keine gültige XML-Datei und wird nicht eingelesen.\n\n"
                                    "Zeile %1, Spalte %2: %3")
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber())
                         .arg(xml.errorString());
        return std::nullopt;
    }
    return doc;
}

namespace CatalogueExchange {

QString unusableFileMessage()
{
    return QStringLiteral("Die ausgewählte Datei enthält keine verwendbaren Daten.");
}

QString saveFilter()
{
    return QStringLiteral("XML-Datendatei (*.xml *.XML)");
}

QString openFilter()
{
    return QStringLiteral("XML-Datendatei (*.xml *.XML)");
}

QString exportFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the platform reports no documents folder.
    return docs.isEmpty() ? QDir::homePath() : docs;
}

QString importFolder()
{
    // The folder name is appended directly to the text of ProgramFolder(); no separator is added
    // here.
    return Prog().ProgramFolder() + QStringLiteral("Musterdaten");
}

QString withDefaultExtension(const QString &fileName)
{
    // An empty name from a cancelled dialog stays empty. "Liste.txt" keeps its suffix, while
    // "Liste" becomes "Liste.xml".
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QStringLiteral(".xml");
}

void writeHeader(CatalogueXmlWriter &w)
{
    // Written through text(), so an empty program title, version or practice name writes no
    // element. Datum is the local time in ISO format.
    w.text(QStringLiteral("Programm"), Prog().ProgramTitle);
    w.text(QStringLiteral("Programmversion"), Prog().ProductVersion);
    w.text(QStringLiteral("Praxis"), Prog().PracticeName);
    w.text(QStringLiteral("Datum"), QDateTime::currentDateTime().toString(Qt::ISODate));
}

} // namespace CatalogueExchange
