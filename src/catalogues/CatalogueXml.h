#pragma once

#include "util/Money.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QXmlStreamWriter>
#include <optional>

// The catalogue exchange files: UTF-8 XML, indented, a root element with the program header
// (Programm, Programmversion, Praxis, Datum) and a list element with one element per entry.
// Empty texts and zero numbers are left out. Numbers are written with a decimal point.

// Writes a catalogue file atomically (a failed write leaves an existing file as it was).
class CatalogueXmlWriter {
public:
    CatalogueXmlWriter(const QString &rootName);
    QXmlStreamWriter &xml() { return m_xml; }

    void startElement(const QString &name) { m_xml.writeStartElement(name); }
    void endElement() { m_xml.writeEndElement(); }
    void attribute(const QString &name, const QString &value) { m_xml.writeAttribute(name, value); }
    void text(const QString &name, const QString &value);   // left out when empty
    void number(const QString &name, qint64 value);         // left out when 0
    void number(const QString &name, double value);         // left out when 0
    void money(const QString &name, Money value);           // left out when 0
    void alwaysNumber(const QString &name, qint64 value);   // written also when 0

    // Closes the document and writes it; false with a German error text.
    bool save(const QString &fileName, QString *error);

    static QString numberText(double value);
    static QString moneyText(Money value);

private:
    QByteArray m_data;
    QXmlStreamWriter m_xml;
};

// A catalogue file as read: the root's name and the entries of its list element.
struct CatalogueXmlItem {
    QString name;
    QHash<QString, QString> attributes;
    QHash<QString, QString> fields; // child element name -> text (the first of each name)
    bool has(const QString &field) const { return fields.contains(field); }
    QString text(const QString &field) const { return fields.value(field); }
    // A number written by the exporter (decimal point; a decimal comma is accepted too); nullopt
    // when missing or not a finite number.
    std::optional<double> number(const QString &field) const;
    std::optional<qint64> integer(const QString &field) const;
};

struct CatalogueXmlDocument {
    QString rootName;
    QList<CatalogueXmlItem> items;
};

// Reads a file from outside: limited in size, any XML error gives a German message and no items.
// listName names the list element below the root whose children are the entries.
class CatalogueXmlReader {
public:
    static constexpr qint64 MaxFileSize = 64ll * 1024 * 1024;
    static constexpr int MaxItems = 500000;
    // No field of a catalogue entry comes near this; a longer one is a broken or hostile file.
    static constexpr int MaxFieldChars = 64 * 1024;
    static std::optional<CatalogueXmlDocument> read(const QString &fileName, const QString &listName,
                                                     QString *error);
    static std::optional<CatalogueXmlDocument> parse(const QByteArray &data, const QString &listName,
                                                      QString *error);
};

// The exchange's shared texts and folders.
namespace CatalogueExchange {
QString unusableFileMessage(); // "Die ausgewählte Datei enthält keine verwendbaren Daten."
QString saveFilter();          // XML files, for the save dialog
QString openFilter();          // XML files, for the open dialog
QString exportFolder();        // the user's documents folder
QString importFolder();        // the program folder's "Musterdaten"
// The chosen save name with ".xml" added when the user typed no extension.
QString withDefaultExtension(const QString &fileName);
// Starts a file with the root element and the program header.
void writeHeader(CatalogueXmlWriter &w);
} // namespace CatalogueExchange
