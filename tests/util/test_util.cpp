/*
 * Unit tests that pin down the behaviour of the shared utility helpers: field splitting, text
 * joining, file-name cleaning, fixed-point money, day numbers and typed date entry, calendar
 * periods, CP1252 encoding, path and folder helpers, password hashing and zip archives.
 * Table-driven slots pair a `_data` method that adds rows with a method that fetches each row and
 * compares one call. File tests each build a fresh TestFolder so every check starts from an empty
 * temporary tree. The zip tests use a local helper that writes archives directly through libzip,
 * so extraction can be fed entry names and attributes that ZipArchive::create would never produce.
 */
#include "TestFolder.h"
#include "util/Cp1252.h"
#include "util/Dates.h"
#include "util/Files.h"
#include "util/Money.h"
#include "util/PasswordHash.h"
#include "util/Texts.h"
#include "util/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QtTest>

// QTest runs the private slots in declaration order, calling each `_data` slot first to build the
// rows for the slot of the same name.
class TestUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldOf_data();
    void fieldOf();
    void texts();
    void cleanFileName();
    void moneyText_data();
    void moneyText();
    void moneyParse_data();
    void moneyParse();
    void moneyArithmetic();
    void dayNumbers();
    void parseDateEntrySequence();
    void parseDateEntry_data();
    void parseDateEntry();
    void textToDate_data();
    void textToDate();
    void calendarHelpers();
    void cp1252();
    void paths_data();
    void paths();
    void listFiles();
    void copyFile();
    void passwordHash();
    void zipRoundTrip();
    void zipHostile_data();
    void zipHostile();
    void zipByteCap();
};

void TestUtil::fieldOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // Fields are counted from 1, so field 1 of "12.3" is "12"; asking past the last field gives an
    // empty string instead of failing.
    QTest::newRow("12.3 first") << "12.3" << 1 << "12";
    QTest::newRow("12.3 second") << "12.3" << 2 << "3";
    QTest::newRow("12.3 third") << "12.3" << 3 << "";
    QTest::newRow("12 first") << "12" << 1 << "12";
    QTest::newRow("12 second") << "12" << 2 << "";
    QTest::newRow("empty middle") << "a..c" << 2 << "";
    QTest::newRow("last of three") << "A.1.2" << 3 << "2";
    QTest::newRow("n zero") << "a.b" << 0 << "";
    // The row expects only the first 255 characters to be searched: with 255 'x' before the point,
    // field 2 is not found.
    QTest::newRow("beyond 255 ignored") << QString(255, QLatin1Char('x')) + ".y" << 2 << "";
}

void TestUtil::fieldOf()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    // The separator is fixed to '.', so every row uses dotted text.
    QCOMPARE(FieldOf(text, QLatin1Char('.'), n), expected);
}

void TestUtil::texts()
{
    // The separator appears only when both parts are non-empty, and the prefix ("Tel. ") goes only
    // in front of the second part.
    QCOMPARE(JoinNonEmpty("a", "", ", ", "Tel. "), QString("a"));
    QCOMPARE(JoinNonEmpty("", "b", ", ", "Tel. "), QString("Tel. b"));
    QCOMPARE(JoinNonEmpty("a", "b", ", ", "Tel. "), QString("a, Tel. b"));
    // The code letter is matched case-insensitively and picks the word after the slash; a word
    // without a slash comes back unchanged whatever the code.
    QCOMPARE(GenderedWord("Herr/Frau", "W"), QString("Frau"));
    QCOMPARE(GenderedWord("Herr/Frau", "w"), QString("Frau"));
    QCOMPARE(GenderedWord("Herr/Frau", "M"), QString("Herr"));
    QCOMPARE(GenderedWord("Patient", "W"), QString("Patient"));
    QCOMPARE(IntOrText(0, "keine"), QString("keine"));
    QCOMPARE(IntOrText(7, "keine"), QString("7"));
    QCOMPARE(CountWithUnit(1, "Rechnung", "Rechnungen"), QString("1 Rechnung"));
    QCOMPARE(CountWithUnit(0, "Rechnung", "Rechnungen"), QString("0 Rechnungen"));
}

void TestUtil::cleanFileName()
{
    // The flag selects transliteration: with true, ü becomes "ue"; in both cases the slash, colon
    // and question mark are dropped, inner spaces kept and the ends trimmed.
    QCOMPARE(CleanFileName(" Müller/Meier: Rechnung? ", true), QString("MuellerMeier Rechnung"));
    QCOMPARE(CleanFileName(" Müller/Meier: Rechnung? ", false), QString("MüllerMeier Rechnung"));
    // Each of the characters < > | * + and backslash is removed, leaving only the letters.
    QCOMPARE(CleanFileName("a<b>c|d*e+f\\g", false), QString("abcdefg"));
    QCOMPARE(CleanFileName("Äußere Öl Übung", true), QString("Aeussere Oel Uebung"));
}

void TestUtil::moneyText_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<bool>("showZero");
    QTest::addColumn<QString>("expected");
    // The rows imply raw values count ten-thousandths of a euro: 40 is 0.004, 12345600 is 1234.56.
    QTest::newRow("0.004 with flag") << qint64(40) << true << "0";
    QTest::newRow("0.004 without flag") << qint64(40) << false << "";
    // Exactly half a cent (50) still shows as nothing, while 51 becomes "0,01 €".
    QTest::newRow("half a cent is not shown") << qint64(50) << false << "";
    QTest::newRow("just over half a cent") << qint64(51) << false << QString::fromUtf8("0,01 €");
    QTest::newRow("thousands") << qint64(12345600) << false << QString::fromUtf8("1.234,56 €");
    QTest::newRow("negative") << qint64(-25000) << false << QString::fromUtf8("-2,50 €");
    QTest::newRow("millions") << qint64(12345678900000) << false << QString::fromUtf8("1.234.567.890,00 €");
}

void TestUtil::moneyText()
{
    QFETCH(qint64, raw);
    QFETCH(bool, showZero);
    QFETCH(QString, expected);
    QCOMPARE(MoneyText(showZero, Money::fromRaw(raw)), expected);
}

void TestUtil::moneyParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("german") << "1.234,56" << true << qint64(12345600);
    QTest::newRow("with symbol") << QString::fromUtf8("12,5 €") << true << qint64(125000);
    QTest::newRow("negative") << "-3,10" << true << qint64(-31000);
    // A point followed by two digits is read as a decimal point, but a point followed by exactly
    // three digits is read as grouping, so "1.234" is 1234, not 1.234.
    QTest::newRow("decimal point") << "12.50" << true << qint64(125000);
    QTest::newRow("thousands point") << "1.234" << true << qint64(12340000);
    // Up to four decimals are kept exactly: 0.0049 is raw 49; a fifth decimal makes the text
    // invalid instead of being rounded.
    QTest::newRow("four decimals") << "0,0049" << true << qint64(49);
    QTest::newRow("too many decimals") << "1,23456" << false << qint64(0);
    QTest::newRow("two commas") << "1,2,3" << false << qint64(0);
    // After a grouping point each group must have three digits, so the trailing ".5" is rejected.
    QTest::newRow("bad grouping") << "1.234.5" << false << qint64(0);
    QTest::newRow("millions") << "1.234.567,8" << true << qint64(12345678000);
    QTest::newRow("leading point") << ".5" << true << qint64(5000);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("empty") << "  " << false << qint64(0);
}

void TestUtil::moneyParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, raw);
    const auto m = Money::parse(text);
    // Failure is reported as an empty optional, so the raw value is compared only for valid rows.
    QCOMPARE(m.has_value(), valid);
    if (valid)
        QCOMPARE(m->raw(), raw);
}

void TestUtil::moneyArithmetic()
{
    // 0.1 + 0.2 in floating point is not 0.3; in Money it is.
    QCOMPARE(Money::fromDouble(0.1) + Money::fromDouble(0.2), Money::fromDouble(0.3));
    // Four decimal places absorb the binary error of 2.675: it becomes raw 26750, not 26749.
    QCOMPARE(Money::fromDouble(2.675).raw(), qint64(26750));
    // 10.72 × 2.3 = 24.656, stored as raw 246560.
    QCOMPARE((Money::fromDouble(10.72) * 2.3).raw(), qint64(246560));
    // Rounding to cents drops the last two raw digits: 1.2345 becomes 1.23.
    QCOMPARE(Money::fromRaw(12345).roundedToCents().raw(), qint64(12300));
    // A negative half cent rounds away from zero: -1.235 becomes -1.24.
    QCOMPARE(Money::fromRaw(-12350).roundedToCents().raw(), qint64(-12400));
    // A double far beyond the qint64 range gives 0 instead of a wrapped value.
    QCOMPARE(Money::fromDouble(1e300).raw(), qint64(0));
}

void TestUtil::dayNumbers()
{
    // Day 0 is 1899-12-30, so 2024-03-15 lies 45366 days after it; an invalid QDate maps back to 0
    // and day 0 to an invalid date.
    QCOMPARE(DayNumber::fromDate(QDate(1899, 12, 30)), 0);
    QCOMPARE(DayNumber::fromDate(QDate(2024, 3, 15)), 45366);
    QCOMPARE(DayNumber::toDate(45366), QDate(2024, 3, 15));
    QCOMPARE(DayNumber::fromDate(QDate()), 0);
    QVERIFY(!DayNumber::toDate(0).isValid());
    QVERIFY(!DayNumber::toDateBelow10IsNone(9).isValid());
    // Numbers below 10 are treated as no date; 10 is ten days after 1899-12-30, which is
    // 1900-01-09.
    QCOMPARE(DayNumber::toDateBelow10IsNone(10), QDate(1900, 1, 9));
    QCOMPARE(DateText(QDate(2024, 3, 5)), QString("05.03.2024"));
    QCOMPARE(DateText(QDate()), QString());
    QCOMPARE(DateText("yyyy", QDate(2024, 3, 5)), QString("2024"));
}

void TestUtil::parseDateEntrySequence()
{
    // ParseDateEntry reads and updates a remembered date held outside the calls, so each
    // expectation below depends on the entries before it.
    SetRememberedEntryDate(QDate(2024, 3, 15));
    // Two digits give a day in the remembered month and year.
    QCOMPARE(ParseDateEntry("20"), QDate(2024, 3, 20));
    // Four digits are day then month; six digits add a two-digit year, 25 meaning 2025, and that
    // date becomes the remembered one.
    QCOMPARE(ParseDateEntry("0104"), QDate(2024, 4, 1));
    QCOMPARE(ParseDateEntry("010425"), QDate(2025, 4, 1));
    // "+" is one day after the remembered date (2025-04-01 to 04-02), and that result is
    // remembered too.
    QCOMPARE(ParseDateEntry("+"), QDate(2025, 4, 2));
    QCOMPARE(ParseDateEntry("3"), QDate());
    // "3" failed without changing the remembered 04-02, so "-" steps back to 04-01; a blank or "0"
    // return the remembered date unchanged.
    QCOMPARE(ParseDateEntry("-"), QDate(2025, 4, 1));
    QCOMPARE(ParseDateEntry(" "), QDate(2025, 4, 1));
    QCOMPARE(ParseDateEntry("0"), QDate(2025, 4, 1));
    // invalid entries leave the remembered date alone
    QCOMPARE(ParseDateEntry("32"), QDate());
    QCOMPARE(ParseDateEntry("00"), QDate());
    QCOMPARE(ParseDateEntry("xy"), QDate());
    QCOMPARE(RememberedEntryDate(), QDate(2025, 4, 1));
    SetRememberedEntryDate(QDate(2025, 1, 31));
    // From the 31st the test expects "+" to give no date rather than roll into February, and the
    // remembered date to stay put.
    QCOMPARE(ParseDateEntry("+"), QDate());
    QCOMPARE(RememberedEntryDate(), QDate(2025, 1, 31));
}

void TestUtil::parseDateEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("full date") << "24.12.2023" << QDate(2023, 12, 24);
    QTest::newRow("commas") << "24,12,2023" << QDate(2023, 12, 24);
    QTest::newRow("two-digit year") << "1.2.24" << QDate(2024, 2, 1);
    QTest::newRow("eight digits") << "29022024" << QDate(2024, 2, 29);
    QTest::newRow("not a leap year") << "29022023" << QDate();
    QTest::newRow("bad dotted") << "31.02.2024" << QDate();
    QTest::newRow("five chars") << "12345" << QDate();
}

void TestUtil::parseDateEntry()
{
    QFETCH(QString, entry);
    QFETCH(QDate, expected);
    // The remembered date persists between rows, so it is reset before every entry to keep rows
    // independent.
    SetRememberedEntryDate(QDate(2024, 3, 15));
    QCOMPARE(ParseDateEntry(entry), expected);
}

void TestUtil::textToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("empty") << "" << QDate();
    // A bare year gives 1 January of that year; a trailing time after the date is ignored.
    QTest::newRow("year") << "2023" << QDate(2023, 1, 1);
    QTest::newRow("zero") << "0" << QDate();
    QTest::newRow("date") << "05.06.2021" << QDate(2021, 6, 5);
    QTest::newRow("date and time") << "05.06.2021 13:45" << QDate(2021, 6, 5);
    QTest::newRow("garbage") << "morgen" << QDate();
}

void TestUtil::textToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(TextToDate(text), expected);
}

void TestUtil::calendarHelpers()
{
    // Week numbers follow ISO 8601: 2021-01-01 is still in week 53 of 2020 and 2024-12-30 is in
    // week 1 of 2025.
    QCOMPARE(WeekNumber(QDate(2021, 1, 1)), 53);
    QCOMPARE(WeekNumber(QDate(2024, 12, 30)), 1);
    QCOMPARE(WeekNumber(QDate(2024, 3, 15)), 11);
    QCOMPARE(QuarterOf(QDate(2024, 5, 1)), 2);
    QCOMPARE(QuarterStart(QDate(2024, 8, 17)), QDate(2024, 7, 1));
    QCOMPARE(QuarterEnd(QDate(2024, 8, 17)), QDate(2024, 9, 30));
    QCOMPARE(QuarterEnd(QDate(2024, 12, 1)), QDate(2024, 12, 31));
    // The school year starts on 1 August, so 2025-07-31 still belongs to "2024/2025".
    QCOMPARE(SchoolYearText(QDate(2024, 8, 1)), QString("2024/2025"));
    QCOMPARE(SchoolYearText(QDate(2025, 7, 31)), QString("2024/2025"));
    QCOMPARE(SchoolYearText(QDate()), QString());
    // Half-years follow the school year: August to January is 1, February to July is 2, and an
    // invalid date gives 0.
    QCOMPARE(HalfYearOf(QDate(2024, 1, 10)), 1);
    QCOMPARE(HalfYearOf(QDate(2024, 2, 10)), 2);
    QCOMPARE(HalfYearOf(QDate(2024, 7, 31)), 2);
    QCOMPARE(HalfYearOf(QDate(2024, 8, 1)), 1);
    QCOMPARE(HalfYearOf(QDate()), 0);
    QVERIFY(IsDateTimeText("01.02.2024 10:00:30"));
    QVERIFY(IsDateTimeText("10:00"));
    QVERIFY(!IsDateTimeText("25:00"));
}

void TestUtil::cp1252()
{
    const QString text = QString::fromUtf8("Grüße € „Zitat“ – Œ™ ÿ");
    // CP1252 maps each character of this text to exactly one byte, so the byte count equals the
    // character count.
    const QByteArray bytes = Cp1252::fromUnicode(text);
    QCOMPARE(bytes.size(), text.size());
    // The euro sign U+20AC is encoded as byte 0x80.
    QCOMPARE(quint8(bytes.at(text.indexOf(QChar(0x20AC)))), quint8(0x80));
    QCOMPARE(Cp1252::toUnicode(bytes), text);
    // A character outside CP1252 is reported as not encodable and, when converting, becomes '?'.
    QVERIFY(!Cp1252::canEncode(QString::fromUtf8("Ω")));
    QCOMPARE(Cp1252::fromUnicode(QString::fromUtf8("aΩb")), QByteArray("a?b"));
    // the five undefined bytes survive a round trip
    QCOMPARE(Cp1252::fromUnicode(Cp1252::toUnicode(QByteArray("\x81\x8d\x8f\x90\x9d"))),
             QByteArray("\x81\x8d\x8f\x90\x9d"));
}

void TestUtil::paths_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with slash") << "with" << "/x/y" << "" << "/x/y/";
    QTest::newRow("with slash kept") << "with" << "/x/y/" << "" << "/x/y/";
    QTest::newRow("with slash empty") << "with" << "" << "" << "";
    QTest::newRow("join") << "join" << "/x/y/" << "/z.txt" << "/x/y/z.txt";
    QTest::newRow("join empty folder") << "join" << "" << "z.txt" << "z.txt";
    QTest::newRow("join empty name") << "join" << "/x/" << "" << "/x/";
    QTest::newRow("parent") << "parent" << "/x/y/" << "" << "/x/";
    QTest::newRow("parent of root") << "parent" << "/" << "" << "/";
}

void TestUtil::paths()
{
    QFETCH(QString, op);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    // The op column selects the helper; any op other than "with" or "join" goes to ParentFolder.
    const QString got = op == "with" ? WithBackslash(a) : op == "join" ? JoinPath(a, b) : ParentFolder(a);
    QCOMPARE(got, expected);
}

void TestUtil::listFiles()
{
    TestFolder t;
    t.write("a.txt", "1");
    t.write("sub/b.txt", "2");
    t.write("sub/c.dat", "3");
    QStringList list;
    ListFiles(t.path(), "*.txt", list, true);
    // sub-folders first, each file put in front: the top folder's files end up first
    QCOMPARE(list, QStringList({"a.txt", "sub/b.txt"}));
    // CountFiles counts all three files, including the one inside "sub" and the one not matching
    // "*.txt".
    QCOMPARE(CountFiles(t.path()), 3);
    QCOMPARE(CountFiles(t.file("missing")), 0);
    // A folder that does not exist counts as empty.
    QVERIFY(FolderIsEmpty(t.file("missing")));
    QVERIFY(!FolderIsEmpty(t.path()));
    // ForceFolder creates all missing levels at once; an empty path fails.
    QVERIFY(ForceFolder(t.file("x/y/z")));
    QVERIFY(!ForceFolder(""));
    // The pattern is matched inside its folder and only the bare file name comes back, or an empty
    // string when nothing matches.
    QCOMPARE(FirstFileName(t.file("sub/*.dat")), QString("c.dat"));
    QCOMPARE(FirstFileName(t.file("sub/*.xyz")), QString());
}

void TestUtil::copyFile()
{
    TestFolder t;
    const QString src = t.write("src.bin", QByteArray(300000, 'q'));
    // The missing target folders "deep/er" are created by the copy.
    QVERIFY(CopyFile(src, t.file("deep/er/copy.bin")));
    QFile copy(t.file("deep/er/copy.bin"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray(300000, 'q'));
    // copying a file onto itself must not empty it
    QVERIFY(CopyFile(src, src));
    QCOMPARE(QFileInfo(src).size(), qint64(300000));
    // When the source is missing the copy fails and no destination file is left behind.
    QVERIFY(!CopyFile(t.file("none"), t.file("x")));
    QVERIFY(!QFileInfo::exists(t.file("x")));
}

void TestUtil::passwordHash()
{
    // The stored hash must not contain the password, and verification is case-sensitive.
    const QString h = PasswordHash::hash("geheim");
    QVERIFY(PasswordHash::looksLikeHash(h));
    QVERIFY(!h.contains("geheim"));
    QVERIFY(PasswordHash::verify(h, "geheim"));
    QVERIFY(!PasswordHash::verify(h, "Geheim"));
    QVERIFY(!PasswordHash::verify(h, ""));
    QVERIFY(!PasswordHash::verify("", ""));
    // A stored value equal to the plain password is not accepted as a hash.
    QVERIFY(!PasswordHash::verify("geheim", "geheim"));
    // An empty password yields an empty hash instead of a hash of nothing.
    QCOMPARE(PasswordHash::hash(""), QString());
}

namespace {
// Builds an archive by hand so that names and attributes can be anything an attacker likes.
QString rawZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries, bool symlink = false)
{
    int err = 0;
    // ZIP_TRUNCATE discards any earlier archive at the path, so each call writes only the given
    // entries.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto &e : entries) {
        // the entries outlive zip_close, which is when libzip reads the buffers
        zip_source_t *src = zip_source_buffer(z, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        const zip_int64_t idx = zip_file_add(z, e.first.constData(), src, 0);
        // The symlink flag stores the Unix file type and mode in the upper 16 bits of the external
        // attributes, which marks the entry as a link whose target is the entry's data.
        if (symlink)
            zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    zip_close(z);
    return path;
}
} // namespace

void TestUtil::zipRoundTrip()
{
    TestFolder t;
    t.write("src/Musterpraxis/praxis.db", QByteArray(5000, 'd'));
    t.write("src/Musterpraxis/Formulare/Rechnung.fr3", "<report/>");
    QStringList files;
    ListFiles(t.file("src"), "*.*", files, true);
    // The file list is relative to the src folder, and the last argument becomes the archive
    // comment read back below.
    const auto made = ZipArchive::create(t.file("a.zip"), t.file("src"), files, "VPraxis 1");
    QVERIFY2(made.ok, qPrintable(made.error));
    QCOMPARE(ZipArchive::comment(t.file("a.zip")), QString("VPraxis 1"));
    QDir().mkpath(t.file("out"));
    const auto got = ZipArchive::extract(t.file("a.zip"), t.file("out"));
    QVERIFY2(got.ok, qPrintable(got.error));
    QCOMPARE(QFileInfo(t.file("out/Musterpraxis/praxis.db")).size(), qint64(5000));
    QVERIFY(QFileInfo::exists(t.file("out/Musterpraxis/Formulare/Rechnung.fr3")));
    // A file that is not a zip archive makes extraction fail rather than return an empty result.
    QVERIFY(!ZipArchive::extract(t.file("src/Musterpraxis/praxis.db"), t.file("out")).ok);
}

void TestUtil::zipHostile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("symlink");
    QTest::newRow("parent") << QByteArray("../evil.txt") << false;
    QTest::newRow("inner parent") << QByteArray("a/../../evil.txt") << false;
    QTest::newRow("absolute") << QByteArray("/tmp/evil.txt") << false;
    QTest::newRow("backslash") << QByteArray("..\\evil.txt") << false;
    QTest::newRow("drive") << QByteArray("C:evil.txt") << false;
    QTest::newRow("link") << QByteArray("link") << true;
}

void TestUtil::zipHostile()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, symlink);
    TestFolder t;
    // Extraction goes into the nested "target/inner" so that a "../" entry would land in "target",
    // where the checks below look.
    QDir().mkpath(t.file("target/inner"));
    // Each archive pairs a harmless entry with the hostile one, so the checks can show that the
    // hostile entry stops the whole extraction.
    rawZip(t.file("bad.zip"), {{"ok.txt", "fine"}, {name, "/etc/passwd"}}, symlink);
    const auto r = ZipArchive::extract(t.file("bad.zip"), t.file("target/inner"));
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    // nothing at all was written, not even the harmless entry
    QVERIFY(FolderIsEmpty(t.path() + "/target"));
    QVERIFY(!QFileInfo::exists(t.file("target/evil.txt")));
}

void TestUtil::zipByteCap()
{
    TestFolder t;
    QDir().mkpath(t.file("out"));
    rawZip(t.file("big.zip"), {{"a.bin", QByteArray(100000, 'x')}});
    // The third argument caps the bytes extraction may write; the single 100000-byte entry exceeds
    // the 50000 limit.
    const auto r = ZipArchive::extract(t.file("big.zip"), t.file("out"), 50000);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QString("Das Archiv ist zu groß."));
    // Names differing only in case are rejected as duplicates.
    rawZip(t.file("dup.zip"), {{"a.txt", "1"}, {"A.TXT", "2"}});
    QVERIFY(!ZipArchive::extract(t.file("dup.zip"), t.file("out")).ok);
}

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(TestUtil)
#include "test_util.moc"
