/*
 * Keeps the shared practice record. Its fields are loaded from and saved to the settings store
 * through one table that names each key's category, field and default. The invoice number counter
 * is kept apart in its own `einstellungen` row. Load runs after each practice opens, Save writes
 * every key inside one transaction, and numbers are drawn by reading and advancing that row inside
 * one transaction. The record remembers the counter value it last loaded or wrote, so Save can
 * tell a counter the user changed from one other programs have moved on since. Template field
 * values and invoice number texts are built from the loaded fields.
 */
#include "practice/TVKPraxis.h"

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "app/TVKProg.h"
#include "app/WaitWindow.h"
#include "db/DbConnection.h"
#include "db/DbQuery.h"
#include "db/TVKOptions.h"
#include "db/TdmData.h"
#include "util/PasswordHash.h"
#include "util/Texts.h"

#include <QApplication>
#include <QDir>
#include <climits>
#include <variant>

namespace {
std::unique_ptr<TVKPraxis> g_praxis;

const QString Praxis_ = QStringLiteral("PRAXIS");
const QString Behandler = QStringLiteral("BEHANDLER");
const QString Rechnung = QStringLiteral("RECHNUNG");
const QString Preisgruppe = QStringLiteral("PREISGRUPPE");
const QString Zaehler = QStringLiteral("ZAEHLER");
const QString CounterKey = QStringLiteral("RNummer");

using Member = std::variant<QString TVKPraxis::*, qint32 TVKPraxis::*, qint16 TVKPraxis::*, bool TVKPraxis::*,
                            Money TVKPraxis::*>;

// One settings key: where it lives, which field holds it and its default when the key is absent.
// Texts are strings unless `memo`; the order is the order of loading and saving.
struct Key {
    // A reference to one of the category constants above, which live for the whole program.
    const QString &category;
    const char *name;
    // The field as a member pointer; its type chooses the read and write functions in Load and
    // Save.
    Member member;
    // Used only when the key is absent. An empty QVariant gives an empty text, 0, false or 0.0.
    QVariant fallback = QVariant();
    bool memo = false;
};

const QList<Key> &keys()
{
    // Built once, on first use. Adding a field to Load and Save needs only a line here, and its
    // position sets when that field is read and written.
    static const QList<Key> list = {
        {Praxis_, "Name1", &TVKPraxis::Name1},
        {Praxis_, "Name2", &TVKPraxis::Name2},
        {Praxis_, "Name3", &TVKPraxis::Name3},
        {Praxis_, "Land", &TVKPraxis::Land},
        {Praxis_, "PLZ", &TVKPraxis::PLZ},
        {Praxis_, "Ort", &TVKPraxis::Ort},
        {Praxis_, "Strasse", &TVKPraxis::Strasse},
        {Praxis_, "Telefon", &TVKPraxis::Telefon},
        {Praxis_, "Fax", &TVKPraxis::Fax},
        {Praxis_, "EMail", &TVKPraxis::EMail},
        {Praxis_, "Internet", &TVKPraxis::Internet},
        {Praxis_, "Briefkopf", &TVKPraxis::Briefkopf, QVariant(), true},
        {Behandler, "Behandler1", &TVKPraxis::Behandler1},
        {Behandler, "Behandler2", &TVKPraxis::Behandler2},
        {Behandler, "Behandler3", &TVKPraxis::Behandler3},
        {Rechnung, "NummerVorsatz", &TVKPraxis::NummerVorsatz},
        {Rechnung, "KontoInhaber", &TVKPraxis::KontoInhaber},
        {Rechnung, "KontoNr", &TVKPraxis::KontoNr},
        {Rechnung, "Bank", &TVKPraxis::Bank},
        {Rechnung, "BLZ", &TVKPraxis::BLZ},
        {Rechnung, "IBAN", &TVKPraxis::IBAN},
        {Rechnung, "BIC", &TVKPraxis::BIC},
        {Rechnung, "Steuer-Nr", &TVKPraxis::SteuerNr},
        {Rechnung, "RZahlungszielTage", &TVKPraxis::RZahlungszielTage, 14},
        {Rechnung, "MZahlungszielTage", &TVKPraxis::MZahlungszielTage, 7},
        {Rechnung, "MahngebuehrM1", &TVKPraxis::MahngebuehrM1, 0.0},
        {Rechnung, "MahngebuehrM2", &TVKPraxis::MahngebuehrM2, 5.0},
        {Rechnung, "MahngebuehrM3", &TVKPraxis::MahngebuehrM3, 10.0},
        {Rechnung, "Standardabrechnungsart", &TVKPraxis::Standardabrechnungsart, 0},
        {Rechnung, "Rechnungskopien", &TVKPraxis::Rechnungskopien, 2},
        {Rechnung, "Diagnosefeld", &TVKPraxis::Diagnosefeld, true},
        {Rechnung, "Rechnungseinleitungstext", &TVKPraxis::Rechnungseinleitungstext,
         QStringLiteral("Folgende Leistungen werden nach der Gebührenordnung berechnet:"), true},
        {Rechnung, "ZahlungstextBAR", &TVKPraxis::ZahlungstextBAR, QStringLiteral("Betrag dankend erhalten."), true},
        {Rechnung, "ZahlungstextUW", &TVKPraxis::ZahlungstextUW,
         QStringLiteral("Bitte überweisen Sie den Rechnungsbetrag bis zum [Zahlungsdatum] auf das unten "
                        "angegebene Konto."),
         true},
        {Preisgruppe, "Preisgruppe1", &TVKPraxis::Preisgruppe1, QStringLiteral("GebüHmin")},
        {Preisgruppe, "Preisgruppe2", &TVKPraxis::Preisgruppe2, QStringLiteral("GebüHmax")},
        {Preisgruppe, "Preisgruppe3", &TVKPraxis::Preisgruppe3, QStringLiteral("PKV1")},
        {Preisgruppe, "Preisgruppe4", &TVKPraxis::Preisgruppe4, QStringLiteral("PKV2")},
        {Preisgruppe, "Preisgruppe5", &TVKPraxis::Preisgruppe5, QStringLiteral("Beihilfe")},
        {Preisgruppe, "Preisgruppe6", &TVKPraxis::Preisgruppe6, QStringLiteral("Post B")},
    };
    return list;
}


QString townLine(const QString &plz, const QString &ort)
{
    // Trimmed so an empty postcode or town leaves no stray space: "" and "Stadt" give "Stadt".
    return (plz + QLatin1Char(' ') + ort).trimmed();
}

QString joinLines(const QStringList &parts, const QString &separator)
{
    QString result;
    for (const QString &part : parts)
        result = JoinNonEmpty(result, part, separator);
    return result;
}

// The counter row: first by ID, the exact key as the integer accessors compare it.
std::optional<std::pair<qint64, qint64>> counterRow(DbConnection &db)
{
    // Returns the row's ID together with its value, so the caller can update that very row.
    DbQuery q(db, QStringLiteral("SELECT ID, VI FROM einstellungen WHERE Kategorie=:Kategorie AND Name=:Name "
                                 "ORDER BY ID LIMIT 1"));
    q.bind(QStringLiteral("Kategorie"), Zaehler);
    q.bind(QStringLiteral("Name"), CounterKey);
    if (!q.openFirst())
        return std::nullopt;
    return std::make_pair(q.asInteger("ID"), q.asInteger("VI"));
}

void storeCounter(DbConnection &db, std::optional<qint64> id, qint64 value)
{
    // With an ID, that row is updated; without one, a new ZAEHLER/RNummer row is inserted. Both
    // set Typ to the integer type.
    DbQuery q(db, id ? QStringLiteral("UPDATE einstellungen SET Typ=:Typ, VI=:VI WHERE ID=:ID")
                     : QStringLiteral("INSERT INTO einstellungen (Kategorie, Name, Typ, VI) "
                                      "VALUES (:Kategorie, :Name, :Typ, :VI)"));
    if (id) {
        q.bind(QStringLiteral("ID"), *id);
    } else {
        q.bind(QStringLiteral("Kategorie"), Zaehler);
        q.bind(QStringLiteral("Name"), CounterKey);
    }
    q.bind(QStringLiteral("Typ"), qint64(TVKOptions::TypInteger));
    q.bind(QStringLiteral("VI"), value);
    // Exactly one row must change. Zero rows, for example when the ID's row was deleted meanwhile,
    // becomes a DbError inside the caller's transaction.
    if (q.exec() != 1)
        throw DbError(DbCode::InvalidState, QStringLiteral("Der Zähler für Rechnungsnummern wurde nicht gespeichert."));
}

// Only where the integer accessors may work: the practice's own connection, practice open.
DbConnection *practiceConnection()
{
    // If any of the three is closed this gives nullptr; callers then show 1 as the preview and
    // refuse to advance.
    if (!Options().isOpen() || !DBStatus().Open || !dmData().DataBase.isOpen())
        return nullptr;
    return Options().connection();
}
} // namespace

TVKPraxis &Praxis()
{
    if (!g_praxis)
        g_praxis = std::make_unique<TVKPraxis>();
    return *g_praxis;
}

void resetPraxis()
{
    g_praxis.reset();
}

void installPracticeHooks()
{
    // After every practice opening, the ini path moves into that practice's folder and the record
    // is reloaded, so the fields belong to the open practice.
    dmData().afterOpenHooks.push_back([] {
        Praxis().IniFile = QDir(dmData().PracticeFolder()).filePath(QStringLiteral("praxis.ini"));
        Praxis().Load();
    });
}

TVKPraxis::TVKPraxis()
{
    // Until a practice opens, the ini path points into the program folder.
    IniFile = QDir(Prog().ProgramFolder()).filePath(QStringLiteral("praxis.ini"));
    Reset();
}

void TVKPraxis::Reset()
{
    // Of the table's numbers, flags and fees, only those set below change here; the others keep
    // their values until Load reads them.
    for (const Key &k : keys()) {
        if (auto text = std::get_if<QString TVKPraxis::*>(&k.member))
            (this->**text).clear();
    }
    BetriebNr.clear();
    RNummer = 1;
    m_storedCounter = 1;
    Rechnungskopien = 1;
    Standardabrechnungsart = 0;
    MahngebuehrM1 = Money();
    MahngebuehrM2 = Money();
}

bool TVKPraxis::Load()
{
    Reset();
    TVKProg &prog = Prog();
    // Loading runs inside the opening of a practice too: its wait text comes back afterwards.
    const QString outerWait = prog.waitWindow() ? prog.waitWindow()->text() : QString();
    prog.ShowWait(QStringLiteral("Praxisdaten werden geladen"));
    TVKOptions &o = Options();

    QString admin = o.ReadString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"));
    if (!admin.isEmpty() && !PasswordHash::looksLikeHash(admin)) {
        // an older practice may hold the password itself: keep only its hash from now on
        admin = PasswordHash::hash(admin);
        o.WriteString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), admin);
    }
    // Clears the entered password when the stored hash differs from the previous one, so a
    // password entered for another practice does not open this one.
    if (prog.AdminPassword != admin)
        prog.AdminPasswordEntered.clear();
    prog.AdminPassword = admin;

    for (const Key &k : keys()) {
        const QString name = QLatin1String(k.name);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, QString>) {
                    this->*member = k.memo ? o.ReadText(k.category, name, k.fallback.toString())
                                           : o.ReadString(k.category, name, k.fallback.toString());
                } else if constexpr (std::is_same_v<T, bool>) {
                    this->*member = o.ReadBool(k.category, name, k.fallback.toBool());
                } else if constexpr (std::is_same_v<T, Money>) {
                    this->*member = Money::fromDouble(o.ReadFloat(k.category, name, k.fallback.toDouble()));
                } else {
                    // The remaining types are qint32 and qint16, and the 64-bit value is narrowed
                    // to the field's type.
                    this->*member = T(o.ReadInteger(k.category, name, k.fallback.toLongLong()));
                }
            },
            k.member);
    }
    // The counter is read apart from the table and remembered in m_storedCounter, which
    // writeCounter compares against later.
    RNummer = qint32(o.ReadInteger(Zaehler, CounterKey, 1));
    m_storedCounter = RNummer;
    prog.BirthdayNotice = o.ReadBool(Praxis_, QStringLiteral("Geburtstagshinweis"), true);

    if (outerWait.isEmpty())
        prog.HideWait();
    else
        prog.ShowWait(outerWait);
    return true;
}

bool TVKPraxis::Save()
{
    TVKProg &prog = Prog();
    TVKOptions &o = Options();
    // Without an open settings store, nothing is written and no message appears.
    DbConnection *db = o.isOpen() ? o.connection() : nullptr;
    if (!db)
        return false;
    prog.ShowWait(QStringLiteral("Praxisdaten werden gespeichert"));
    try {
        // one transaction: one disk flush, and no other program sees half the settings
        DbTransaction tx(*db);
        for (const Key &k : keys()) {
            const QString name = QLatin1String(k.name);
            std::visit(
                [&](auto member) {
                    using T = std::remove_reference_t<decltype(this->*member)>;
                    if constexpr (std::is_same_v<T, QString>) {
                        if (k.memo)
                            o.WriteText(k.category, name, this->*member);
                        else
                            o.WriteString(k.category, name, this->*member);
                    } else if constexpr (std::is_same_v<T, bool>) {
                        o.WriteBool(k.category, name, this->*member);
                    } else if constexpr (std::is_same_v<T, Money>) {
                        o.WriteFloat(k.category, name, (this->*member).toDouble());
                    } else {
                        o.WriteInteger(k.category, name, this->*member);
                    }
                },
                k.member);
        }
        // The counter is written only when the settings store uses the open practice's own
        // connection, the one drawCounter works on.
        if (practiceConnection() == db)
            writeCounter(*db);
        o.WriteBool(Praxis_, QStringLiteral("Geburtstagshinweis"), prog.BirthdayNotice);
        tx.commit();
    } catch (const DbError &e) {
        // On any error the commit is not reached, and the message shows the error's own text.
        prog.HideWait();
        dialogs().message(e.message(), DialogIcon::Error);
        return false;
    }
    prog.HideWait();
    return true;
}

void TVKPraxis::writeCounter(DbConnection &db)
{
    // Example: the record loaded 10, another program has since drawn up to 12, and the dialog left
    // 10, so RNummer becomes 12 and nothing is written. Had the user typed 20, or had no row
    // existed, RNummer would be stored.
    const auto row = counterRow(db);
    if (row && RNummer == m_storedCounter) {
        // not changed here: keep whatever was drawn meanwhile
        RNummer = qint32(row->second);
    } else {
        storeCounter(db, row ? std::optional<qint64>(row->first) : std::nullopt, RNummer);
    }
    // After either branch the record and the database agree, so a second Save without a change
    // writes nothing.
    m_storedCounter = RNummer;
}

int TVKPraxis::drawCounter(DbConnection &db, bool advance)
{
    // A preview only reads: the stored value, or 1 when no row exists. Nothing is written.
    if (!advance) {
        const auto row = counterRow(db);
        return row ? int(row->second) : 1;
    }
    // BEGIN IMMEDIATE: the write lock is held from the read on, so two programs cannot draw alike
    DbTransaction tx(db);
    const auto row = counterRow(db);
    // A missing row counts as 1, so the first draw returns 1 and inserts the row with 2.
    const qint64 current = row ? row->second : 1;
    // Stops before storing a value above INT_MAX, because the drawn number is returned as int.
    if (current >= INT_MAX)
        throw DbError(DbCode::InvalidState, QStringLiteral("Der Zähler für Rechnungsnummern ist ausgeschöpft."));
    storeCounter(db, row ? std::optional<qint64>(row->first) : std::nullopt, current + 1);
    tx.commit();
    return int(current);
}

int TVKPraxis::InvoiceCounter(bool advance)
{
    DbConnection *db = practiceConnection();
    if (!advance) {
        if (!db)
            return 1;
        try {
            // Read errors give the start value 1 without a message, since this only serves a
            // preview.
            return drawCounter(*db, false);
        } catch (const DbError &) {
            return 1;
        }
    }
    try {
        if (!db)
            throw DbError(DbCode::InvalidState, QString());
        const int n = drawCounter(*db, true);
        // The shared record follows the database: RNummer is the next number and counts as stored,
        // so a later Save adopts the database value instead of writing over other programs' draws.
        RNummer = n + 1;
        m_storedCounter = RNummer;
        return n;
    } catch (const DbError &) {
        Beep();
        dialogs().message(QStringLiteral("Fehler beim Erhöhen des Zählers für Rechnungsnummern"), DialogIcon::Error);
        // 0 marks the failure, and NewInvoiceNumber then returns an empty text.
        return 0;
    }
}

QString TVKPraxis::PriceGroupName(int index) const
{
    // Only 1 to 6 name a price group; any other index gives an empty text.
    switch (index) {
    case 1: return Preisgruppe1;
    case 2: return Preisgruppe2;
    case 3: return Preisgruppe3;
    case 4: return Preisgruppe4;
    case 5: return Preisgruppe5;
    case 6: return Preisgruppe6;
    default: return QString();
    }
}

QString TVKPraxis::FieldValue(const QString &name, const QString &fallback) const
{
    auto is = [&name](const char *candidate) {
        // fromUtf8 lets names with "ü", such as "MahngebührM1", match; letter case is ignored.
        return name.compare(QString::fromUtf8(candidate), Qt::CaseInsensitive) == 0;
    };
    if (is("BetriebNr"))
        return BetriebNr;
    const std::pair<const char *, const QString *> plain[] = {
        {"Name1", &Name1}, {"Name2", &Name2},       {"Name3", &Name3},     {"Strasse", &Strasse},
        {"PLZ", &PLZ},     {"Ort", &Ort},           {"Telefon", &Telefon}, {"Fax", &Fax},
        {"EMail", &EMail}, {"Internet", &Internet}, {"Briefkopf", &Briefkopf}, {"Bank", &Bank},
        {"BLZ", &BLZ},     {"KontoNr", &KontoNr},   {"IBAN", &IBAN},       {"BIC", &BIC},
        {"SteuerNr", &SteuerNr},
    };
    for (const auto &[key, value] : plain)
        if (is(key))
            return *value;
    if (is("Postanschrift"))
        return joinLines({Name1, Name2, Name3, Strasse, townLine(PLZ, Ort)}, QStringLiteral("\n"));
    // Each part gets its label: Telefon "123" and Fax "456" give "Telefon  123\nTelefax  456". An
    // empty phone leaves only the fax line.
    const QString telFax = JoinNonEmpty(Telefon.isEmpty() ? QString() : QStringLiteral("Telefon  ") + Telefon, Fax,
                                        QStringLiteral("\n"), QStringLiteral("Telefax  "));
    if (is("TelFax"))
        return telFax;
    if (is("TelFaxMail"))
        return JoinNonEmpty(telFax, EMail, QStringLiteral("\n"), QStringLiteral("E-Mail  "));
    if (is("AnschriftFensterbrief"))
        return joinLines({Name1, Strasse, townLine(PLZ, Ort)}, QStringLiteral(" \u2022 "));
    if (is("MahngebührM1"))
        return MoneyText(false, MahngebuehrM1);
    if (is("MahngebührM2"))
        return MoneyText(false, MahngebuehrM2);
    if (is("MahngebührM3"))
        return MoneyText(false, MahngebuehrM3);
    return fallback;
}

namespace {
// The "0000" pattern: at least four digits, the sign in front.
QString fourDigits(qint64 n)
{
    // 7 gives "0007", 12345 stays "12345" and -5 gives "-0005"; digits are padded and never cut.
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(4, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}
} // namespace

QString TVKPraxis::ReplacePractitioner(const QString &text, int practitionerIndex)
{
    QString result = text;
    // Every "{B}" becomes the practitioner's number counted from 1, and a negative index counts as
    // the first. "R{B}-" with index 0 gives "R1-".
    return result.replace(QStringLiteral("{B}"), QString::number(practitionerIndex < 0 ? 1 : practitionerIndex + 1));
}

QString TVKPraxis::FormatInvoiceNumber(const QString &prefix, int counter, int practitionerIndex)
{
    // Prefix "R{B}-", counter 7 and index 2 give "R{B}-0007", then "R3-0007".
    return ReplacePractitioner(prefix + fourDigits(counter), practitionerIndex);
}

QString TVKPraxis::NewInvoiceNumber(const QString &typed, int practitionerIndex)
{
    // A number typed by the user is used as it stands, with only "{B}" replaced, and no counter is
    // drawn.
    if (!typed.isEmpty() && typed != QStringLiteral("<auto>"))
        return ReplacePractitioner(typed, practitionerIndex);
    // An empty entry or "<auto>" draws and advances the shared counter. A failed draw gives 0, and
    // so an empty number.
    const int n = InvoiceCounter(true);
    return n > 0 ? FormatInvoiceNumber(NummerVorsatz, n, practitionerIndex) : QString();
}

QString TVKPraxis::InvoiceNumberPreview()
{
    // Shows in brackets the number the next draw would give, without advancing; "{B}" stays
    // unreplaced here.
    return QLatin1Char('(') + NummerVorsatz + fourDigits(InvoiceCounter(false)) + QLatin1Char(')');
}

QString TVKPraxis::InvoiceNumberSample() const
{
    return QStringLiteral("Muster:   ") + NummerVorsatz + fourDigits(RNummer);
}

void TVKPraxis::SetAdminPassword(const QString &password)
{
    // Only the hash is stored. The program keeps the same hash, so Load's comparison sees no
    // change and keeps the entered password.
    const QString hash = PasswordHash::hash(password);
    Options().WriteString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), hash);
    TVKProg &prog = Prog();
    prog.AdminPassword = hash;
    // whoever sets it has just proved to be the administrator
    prog.AdminPasswordEntered = hash;
}

QStringList TVKPraxis::BillingKindChoices() const
{
    QStringList kinds{QStringLiteral("0=Standardpreis")};
    // With the default group names this gives "0=Standardpreis", "1=GebüHmin" and so on up to
    // "6=Post B".
    for (int i = 1; i <= 6; ++i)
        kinds << QString::number(i) + QLatin1Char('=') + PriceGroupName(i);
    return kinds;
}
