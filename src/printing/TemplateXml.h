#pragma once

#include "printing/ReportTemplate.h"

#include <QByteArray>
#include <QString>

// Reads and writes the template format: readable XML, lengths in millimetres.
namespace TemplateXml {

struct ReadResult {
    bool ok = false;
    QString error; // German, names the line of the first error
    int line = 0;
};

// Parses the text into the template; on failure the template is left empty.
ReadResult read(const QByteArray &xml, ReportTemplate &result);
// Only attributes that differ from their defaults are written.
QByteArray write(const ReportTemplate &report);

} // namespace TemplateXml
