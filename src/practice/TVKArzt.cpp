/*
 * Keeps one shared doctor record, built on first use. The patient loading fills it with the family
 * doctor, and templates read it by field name. Fill clears the record before reading one `aerzte`
 * row, so a missing row or a database error leaves it empty rather than holding the previous
 * doctor.
 */
#include "practice/TVKArzt.h"

#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "util/Texts.h"

#include <memory>

namespace {
std::unique_ptr<TVKArzt> g_arzt;
} // namespace

TVKArzt &Arzt()
{
    if (!g_arzt)
        g_arzt = std::make_unique<TVKArzt>();
    return *g_arzt;
}

void resetArzt()
{
    // Destroys the record, and the next Arzt() call builds a fresh one. References taken earlier
    // must not be used afterwards.
    g_arzt.reset();
}

bool FillDoctorRecord(qint64 doctorId)
{
    return Arzt().Fill(dmData().DataBase, doctorId);
}

void TVKArzt::Reset()
{
    *this = TVKArzt();
}

bool TVKArzt::Fill(DbConnection &db, qint64 doctorId)
{
    Reset();
    try {
        DbQuery q(db, QStringLiteral("SELECT * FROM aerzte WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), doctorId);
        if (!q.openFirst())
            return false;
        ID = qint32(q.asInteger("ID"));
        Name = q.asString("Name");
        Strasse = q.asString("Strasse");
        PLZ = q.asString("PLZ");
        Ort = q.asString("Ort");
        Telefon = q.asString("Telefon");
        Fax = q.asString("Fax");
        EMail = q.asString("EMail");
        Internet = q.asString("Internet");
        Briefanrede = q.asString("Briefanrede");
        return true;
    } catch (const DbError &) {
        Reset();
        return false;
    }
}

QString TVKArzt::FieldValue(const QString &name, const QString &fallback) const
{
    auto is = [&name](const char *candidate) {
        return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
    };
    if (is("ID"))
        return QString::number(ID);
    const std::pair<const char *, const QString *> plain[] = {
        {"Nummer", &Nummer}, {"BetriebNr", &BetriebNr}, {"Name", &Name},   {"Strasse", &Strasse},
        {"PLZ", &PLZ},       {"Ort", &Ort},             {"Telefon", &Telefon}, {"Fax", &Fax},
        {"EMail", &EMail},   {"Internet", &Internet},   {"Briefanrede", &Briefanrede},
    };
    for (const auto &[key, value] : plain)
        if (is(key))
            return *value;
    if (is("Postanschrift")) {
        const QString nl = QStringLiteral("\n");
        // The fallback leads the first line. For example "Dr." with Name "Meier", Strasse "Weg 1",
        // PLZ "12345" and Ort "Stadt" gives "Dr. Meier\nWeg 1\n12345 Stadt"; empty parts are left
        // out with their separators.
        QString text = JoinNonEmpty(fallback, Name, QStringLiteral(" "));
        text = JoinNonEmpty(text, Strasse, nl);
        return JoinNonEmpty(text, (PLZ + QLatin1Char(' ') + Ort).trimmed(), nl);
    }
    return fallback;
}
