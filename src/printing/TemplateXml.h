#pragma once

#include "printing/ReportTemplate.h"

#include <QByteArray>
#include <QString>

// Reads and writes the template format: readable XML, lengths in millimetres, numbers with ".".
//
//   <report version="1" name="Rechnung" description="...">
//     <dialog name="Behandlung" caption="Behandlungsbescheinigung">        asked before composing
//       <field name="eBehandlungDatum" label="Datum" kind="date|time|text" default="heute|jetzt|..."/>
//     </dialog>
//     <page name="Seite1" width="210" height="297" left="10" top="10" right="10" bottom="10">
//       <band type="reporttitle|pageheader|groupheader|masterdata|groupfooter|footer|reportsummary|pagefooter"
//             name="Rechnungspositionen" height="6" dataset="RPos" condition="[Kal.Monat]"
//             newPage="false" firstPage="true" columns="1" columnWidth="0">
//         <text name="M1" x y width height font="Arial" size="10" bold italic underline color="#000000"
//               align="left|center|right|justify" valign="top|center|bottom" wrap="true" padding="0.5"
//               grow="false" field="Feld" frame="none|all|left,top,right,bottom" frameWidth="0.2"
//               frameColor fill>Text mit [Familie.Name], [PAGE#] und [TOTALPAGES#]</text>
//         <line x y width height lineWidth="0.3" color/>      from (x,y) to (x+width,y+height)
//         <rect x y width height frame="all" frameWidth frameColor fill/>
//         <picture x y width height file="Praxisschild.bmp" keepAspect="true"/>  or <data format="png">base64</data>
//         <checkbox x y width height checked="false" tag="0"/>
//       </band>
//     </page>
//   </report>
//
// Pages wider than high print landscape. Group headers belong to the data band that follows
// them; group footers and footers to the data band before them. A data band without a dataset
// prints once. Unknown elements and attributes are errors, so nothing is silently lost.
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
