/*
 * Holds the rules of the practice settings dialog that need no window: fees to and from text in
 * the program's number notation, the caption, the invoice number sample, the practice sign, the
 * form list and the practice counts. The functions keep no state of their own. They read the
 * shared program format, the shared practice record and the open database. The hooks object is one
 * shared instance that start-up fills and the dialog reads.
 */
#include "practice/PracticeOptions.h"

#include "app/TVKProg.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "practice/TVKPraxis.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

PracticeSettingsHooks &practiceSettingsHooks()
{
    // Built on the first call and shared by every caller afterwards, so what start-up stores here
    // is what the dialog later finds.
    static PracticeSettingsHooks hooks;
    return hooks;
}

namespace PracticeOptions {

QString feeText(Money fee)
{
    // Four decimals, then trailing zeros and a bare point are cut. 2.5 gives "2.5000", then "2.5".
    // 5 gives "5.0000", then "5.". 0 ends as "0" because the loop stops at the point.
    QString text = QString::number(fee.toDouble(), 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), Prog().Format.decimalSeparator);
}

Money readFee(const QString &text)
{
    const std::optional<double> value = Prog().Format.toFloat(text);
    // beyond any fee: not taken as a number (and kept away from the money range)
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 1e9)
        return Money();
    return Money::fromDouble(*value);
}

QStringList billingKinds(const TVKPraxis &praxis)
{
    return praxis.BillingKindChoices();
}

QString caption(const QString &practiceName)
{
    return QStringLiteral("Praxisdaten  [") + practiceName + QLatin1Char(']');
}

QString numberSample(const QString &prefix, int counter)
{
    // Works on a copy of the shared record, so the typed prefix and counter show in the sample
    // without changing the practice itself. Prefix "R-" and counter 42 give "Muster:   R-0042".
    TVKPraxis sample = Praxis();
    sample.NummerVorsatz = prefix;
    sample.RNummer = counter;
    return sample.InvoiceNumberSample();
}

QString practiceSign(const QString &practiceFolder)
{
    const QDir folder(practiceFolder);
    for (const char *name : {"Formulare/Praxisschild.wmf", "Formulare/Praxisschild.jpg", "Formulare/Praxisschild.bmp"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QList<Form> forms(const QString &formsFolder)
{
    QList<Form> list;
    // QDir on an empty path would list the current directory, so no folder means no forms.
    if (formsFolder.isEmpty())
        return list;
    const QDir dir(formsFolder);
    const auto add = [&](const QString &pattern, bool report) {
        for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase))
            list.append({name, report});
    };
    add(QStringLiteral("*.fr3"), true);
    add(QStringLiteral("*.stv"), false);
    return list;
}

Statistics statistics()
{
    Statistics s;
    if (!DBStatus().Open || !dmData().DataBase.isOpen())
        return s;
    const auto countOf = [](const QString &sql) -> qint64 {
        try {
            DbQuery q(dmData().DataBase, sql);
            // A failing query, or one without a row, counts as 0 for that figure only; the other
            // counts still run.
            return q.openFirst() ? q.asInteger("Anzahl") : 0;
        } catch (const DbError &) {
            return 0;
        }
    };
    s.patients = countOf(QStringLiteral("SELECT COUNT (ID) AS Anzahl FROM Patienten"));
    s.documents = countOf(QStringLiteral("SELECT COUNT (ID) AS Anzahl FROM Dokumente"));
    s.invoices = countOf(QStringLiteral("SELECT COUNT (ID) AS Anzahl FROM Rechnungen"));
    return s;
}

QString formServiceText()
{
    return QStringLiteral(
        "Formularservice\n\n"
        "Die Formulare der Praxis - Rechnungen, Mahnungen, Listen und Briefvorlagen - liegen im Formularordner der "
        "Praxis. Mit \"Formular bearbeiten\" ändern Sie das ausgewählte Formular, mit \"Formularordner öffnen\" "
        "sehen Sie alle Formulare im Dateimanager.\n\n"
        "Bitte legen Sie vor größeren Änderungen eine Kopie des Formulars an. Ein mitgeliefertes Formular, das im "
        "Formularordner fehlt, wird beim nächsten Öffnen der Praxis wieder angelegt.");
}

} // namespace PracticeOptions
