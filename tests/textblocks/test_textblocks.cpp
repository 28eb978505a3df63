/*
 * Tests the text-block collection against files in a throw-away home folder. init resets the
 * program state and the global collection, then installs ScriptedDialogs; m_dialogs then records
 * every message and supplies queued answers. Many tests assemble files byte by byte with
 * shortString, smallInt and le32 and compare them with encode, readFile, Load and Save. The
 * window-dependent commands are driven through the textBlockWindows() function seams. cleanup
 * undoes the setup in reverse order, so no test sees another's files, dialogs or seams.
 */
#include "ScriptedDialogs.h"
#include "TestFolder.h"
#include "app/TVKProg.h"
#include "textblocks/TVKTextbausteine.h"
#include "util/PasswordHash.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, so the comparisons simply fail rather
    // than abort.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TVKTextbaustein block(const QString &code, const QString &text, const QString &area = QString(), int rating = 0)
{
    TVKTextbaustein b;
    b.Code = code;
    b.Text = text;
    b.Area = area;
    b.Rating = rating;
    return b;
}

QByteArray le32(qint32 v)
{
    char b[4];
    // Four bytes, least significant first: 256 gives 00 01 00 00.
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A file in the text-block format built by hand, so the reader is checked against the bytes themselves.
QByteArray shortString(const QByteArray &latin)
{
    // The length takes a single byte, so callers pass at most 255 bytes. stringEncoding_data shows
    // that longer strings use a different form.
    return QByteArray(1, 0x06) + char(latin.size()) + latin;
}
QByteArray smallInt(int v)
{
    // Fits only values from -128 to 127, the range that integerEncoding_data shows for the 0x02
    // form.
    return QByteArray(1, 0x02) + char(qint8(v));
}
QByteArray validFile()
{
    // Holds one block: code "a", text "Alpha", empty area and the numbers 1, 0, 0, then the
    // closing 0x00 and "ENDE". The header string is 2 + 18 = 20 bytes, which is why other tests
    // use mid(20) to drop it.
    return shortString("Textbausteine - V1") + char(0x01) + shortString("a") + shortString("Alpha")
           + shortString("") + smallInt(1) + smallInt(0) + smallInt(0) + char(0x00) + shortString("ENDE");
}
} // namespace

class TestTextblocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void defaultFileName();
    void stringEncoding_data();
    void stringEncoding();
    void integerEncoding_data();
    void integerEncoding();
    void roundTrip();
    void readsOtherValueTypes();
    void brokenFiles_data();
    void brokenFiles();
    void everyTruncationIsRefused();
    void pipeIsRefusedWithoutBlocking();
    void largeCollection();
    void oversizedFileIsRefused();
    void saveCreatesFolders();
    void saveCannotCreate();
    void writeFailureKeepsOldFile();
    void duplicateCodes();
    void sortOrder();
    void rebuildAreas();
    void expand_data();
    void expand();
    void placeholders_data();
    void placeholders();
    void manyGroupsEndInTime();
    void textForCodesLoadsAndRemembers();
    void importUpdatesAndAdds();
    void importRefusals();
    void exportSelection();
    void deleteArea();
    void renameArea();
    void adminGate_data();
    void adminGate();
    void invalidUtf8IsReplaced();
    void sampleFileOnFirstLoad();
    void windowsSeams();

private:
    // Recreated by init for each test, so every test gets an empty home; cleanup resets it to
    // delete the folder.
    std::unique_ptr<TestHome> m_home;
    // Not owning: the installed dialog service holds the object.
    ScriptedDialogs *m_dialogs = nullptr;
    QString m_programFolder;
};

void TestTextblocks::init()
{
    // The home comes first, so HOME and the XDG variables are set before Prog and the collection
    // compute their paths; defaultFileName relies on this.
    m_home = std::make_unique<TestHome>();
    m_programFolder = m_home->file("prog");
    QDir().mkpath(m_programFolder);
    resetProg();
    Prog().init(m_programFolder);
    // The global collection is reset after Prog().init, so it is rebuilt from the freshly
    // initialised program folder.
    resetTextbausteine();
    textBlockWindows() = TextBlockWindows();
    // Installed last; the pointer stays valid only while this service remains installed.
    m_dialogs = &ScriptedDialogs::install();
}

void TestTextblocks::cleanup()
{
    // Teardown runs in reverse order. After setDialogs(nullptr), m_dialogs must not be used. The
    // home folder goes last, after everything that might still refer to it has been reset.
    textBlockWindows() = TextBlockWindows();
    resetTextbausteine();
    resetProg();
    setDialogs(nullptr);
    m_home.reset();
}

void TestTextblocks::defaultFileName()
{
    TVKTextbausteine &tb = Textbausteine();
    // The default file name lies below the test home, so it follows HOME rather than the real
    // user's folder.
    QVERIFY(tb.FileName.startsWith(m_home->path() + "/"));
    QVERIFY(tb.FileName.endsWith("/TVK-Textbausteine.tbs"));
    QCOMPARE(tb.Header, QString("Textbausteine - V1"));
    QCOMPARE(tb.AreaFilter, QString());
    QCOMPARE(tb.RatingFilter, 0);
}

void TestTextblocks::stringEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray a255(255, 'a');
    const QByteArray a256(256, 'a');
    // A string of up to 255 bytes uses 0x06 and a one-byte length. At 256 bytes it switches to
    // 0x0C and a 32-bit length. Non-ASCII text uses 0x14 with a UTF-8 byte count: "Bär" is 4 bytes
    // because "ä" takes two, and "ß€" is 2 + 3 = 5.
    QTest::newRow("empty") << QString() << QByteArray("\x06\x00", 2);
    QTest::newRow("255 ascii") << QString(a255) << QByteArray("\x06\xFF", 2) + a255;
    QTest::newRow("256 ascii") << QString(a256) << QByteArray(1, 0x0C) + le32(256) + a256;
    QTest::newRow("umlaut counts utf-8 bytes")
        << QString("Bär") << QByteArray(1, 0x14) + le32(4) + QByteArray("B\xC3\xA4r");
    QTest::newRow("sharp s, euro") << QString("ß€") << QByteArray(1, 0x14) + le32(5) + QString("ß€").toUtf8();
}

void TestTextblocks::stringEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    TVKTextbaustein b = block("k", text);
    const QByteArray file = TVKTextbausteine::encode("Textbausteine - V1", {b});
    // Header string, list begin, the code "k", then the text.
    const QByteArray prefix = shortString("Textbausteine - V1") + char(0x01) + shortString("k");
    QVERIFY(file.startsWith(prefix));
    // Only expected.size() bytes after the prefix are compared, so the fields that follow the text
    // do not matter here.
    QCOMPARE(file.mid(prefix.size(), expected.size()), expected);
}

void TestTextblocks::integerEncoding_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("expected");
    // Values from -128 to 127 take 0x02 and one byte; up to 32767 they take 0x03 and two
    // little-endian bytes; anything wider takes 0x04 and four bytes. So 128 becomes 80 00 and -129
    // becomes 7F FF.
    QTest::newRow("0") << 0 << QByteArray("\x02\x00", 2);
    QTest::newRow("9") << 9 << QByteArray("\x02\x09", 2);
    QTest::newRow("127") << 127 << QByteArray("\x02\x7F", 2);
    QTest::newRow("-128") << -128 << QByteArray("\x02\x80", 2);
    QTest::newRow("128") << 128 << QByteArray("\x03\x80\x00", 3);
    QTest::newRow("-129") << -129 << QByteArray("\x03\x7F\xFF", 3);
    QTest::newRow("32767") << 32767 << QByteArray("\x03\xFF\x7F", 3);
    QTest::newRow("32768") << 32768 << QByteArray(1, 0x04) + le32(32768);
    QTest::newRow("min") << int(INT_MIN) << QByteArray(1, 0x04) + le32(INT_MIN);
}

void TestTextblocks::integerEncoding()
{
    QFETCH(int, value);
    QFETCH(QByteArray, expected);
    TVKTextbaustein b = block("k", "t");
    // Reserved2 is the last number of the block, so its encoding sits directly before the closing
    // tail.
    b.Reserved2 = value;
    const QByteArray file = TVKTextbausteine::encode("Textbausteine - V1", {b});
    const QByteArray tail = QByteArray(1, 0x00) + shortString("ENDE");
    QVERIFY(file.endsWith(expected + tail));
    // The rating and first reserved number, 0, take two bytes each.
    QVERIFY(file.endsWith(smallInt(0) + smallInt(0) + expected + tail));
}

void TestTextblocks::roundTrip()
{
    // The "docs" folder does not exist yet; Save must create it.
    TVKTextbausteine tb(m_home->file("docs/rt.tbs"));
    // The rows cover CRLF text, a non-ASCII code and area, a 300-character text beyond the
    // one-byte length, empty fields, a character outside the BMP and an area named "*DEL*".
    QList<TVKTextbaustein> blocks = {
        block("gr", "Sehr geehrte Frau Müller,\r\nmit freundlichen Grüßen", "Allgemein", 3),
        block("Ä_ß", QString(300, QChar(u'x')), "Ärzte", 9),
        block("leer", QString(), QString(), 0),
        block("sym", "5 € → ✓ 😀", "Zeichen", 1),
        block("del", "gelöscht", "*DEL*", 0),
    };
    // 70000 needs the four-byte integer form and -5 the one-byte form; both must survive the round
    // trip.
    blocks[0].Reserved1 = 70000;
    blocks[0].Reserved2 = -5;
    blocks[1].Marked = true;
    tb.blocks() = blocks;
    QCOMPARE(tb.Save(), TVKTextbausteine::SaveResult::Saved);

    TVKTextbausteine again(tb.FileName);
    again.Load();
    QVERIFY(m_dialogs->shown().isEmpty());
    // Five blocks were saved but four come back: the block with area "*DEL*" is not among them.
    // Marked is not kept either.
    QCOMPARE(again.count(), 4);
    for (int i = 0; i < 4; ++i) {
        const TVKTextbaustein &b = again.blocks().at(i);
        QCOMPARE(b.Code, blocks.at(i).Code);
        QCOMPARE(b.Text, blocks.at(i).Text);
        QCOMPARE(b.Area, blocks.at(i).Area);
        QCOMPARE(b.Rating, blocks.at(i).Rating);
        QCOMPARE(b.Reserved1, blocks.at(i).Reserved1);
        QCOMPARE(b.Reserved2, blocks.at(i).Reserved2);
        QVERIFY(!b.Marked);
    }
    QCOMPARE(again.Areas, QStringList({"Allgemein", "Ärzte", "Zeichen"}));
    // Saving what was read gives the same bytes.
    const QByteArray first = readAll(tb.FileName);
    QCOMPARE(again.Save(), TVKTextbausteine::SaveResult::Saved);
    // Saving what was read reproduces the file byte for byte, so encoding is deterministic and
    // reading loses nothing else.
    QCOMPARE(readAll(tb.FileName), first);
}

void TestTextblocks::readsOtherValueTypes()
{
    // UTF-16 strings, 8-bit Windows-1252 strings, and integers wider than needed are accepted.
    QByteArray utf16;
    // Builds UTF-16 little-endian by hand, low byte then high byte of each code unit. "Größe"
    // gives 5 units and 10 bytes, and the le32(5) below counts units, not bytes.
    for (const QChar c : QString("Größe"))
        utf16 += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
    // Field order: code as 0x12 UTF-16, then text as 0x0C 8-bit bytes, where "\xDF" and "\x80"
    // must read as "ß" and "€". The area follows as a short string, then rating 5 in two bytes,
    // Reserved1 -7 in four bytes and Reserved2 1 in one byte.
    const QByteArray file = shortString("Textbausteine - V1") + char(0x01) + QByteArray(1, 0x12) + le32(5)
                            + utf16 + QByteArray(1, 0x0C) + le32(5) + QByteArray("Ma\xDF \x80") + shortString("\xC4rzte")
                            + QByteArray("\x03\x05\x00", 3) + QByteArray(1, 0x04) + le32(-7) + QByteArray("\x02\x01", 2)
                            + char(0x00) + shortString("ENDE");
    const QString path = m_home->write("x.tbs", file);
    TVKTextbausteine tb(path);
    tb.Load();
    QVERIFY(m_dialogs->shown().isEmpty());
    QCOMPARE(tb.count(), 1);
    QCOMPARE(tb.blocks().at(0).Code, QString("Größe"));
    QCOMPARE(tb.blocks().at(0).Text, QString("Maß €"));
    QCOMPARE(tb.blocks().at(0).Area, QString("Ärzte"));
    QCOMPARE(tb.blocks().at(0).Rating, 5);
    QCOMPARE(tb.blocks().at(0).Reserved1, -7);
    QCOMPARE(tb.blocks().at(0).Reserved2, 1);
}

void TestTextblocks::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    // The header plus the list start; the rows that use it put a bad value where the first code
    // belongs.
    const QByteArray head = shortString("Textbausteine - V1") + char(0x01);
    QTest::newRow("empty file") << QByteArray();
    // mid(20) drops the 20-byte header and keeps the rest of a valid file, so only the header text
    // differs.
    QTest::newRow("foreign header") << shortString("Textbausteine - V2") + validFile().mid(20);
    QTest::newRow("other file") << QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    QTest::newRow("header only") << shortString("Textbausteine - V1");
    QTest::newRow("no list mark") << shortString("Textbausteine - V1") + shortString("a");
    // These length rows claim far more bytes than follow, or a negative count.
    QTest::newRow("huge length") << head + QByteArray(1, 0x0C) + le32(0x7FFFFFFF) + "abc";
    QTest::newRow("negative length") << head + QByteArray(1, 0x14) + le32(-1) + "abc";
    QTest::newRow("huge utf-16 length") << head + QByteArray(1, 0x12) + le32(0x7FFFFFFF) + "abcd";
    QTest::newRow("unknown type") << head + QByteArray(1, 0x07) + "abc";
    // A type that is valid elsewhere in the format is refused in the wrong field.
    QTest::newRow("integer for code") << head + smallInt(1) + shortString("t");
    QTest::newRow("string for rating")
        << head + shortString("a") + shortString("t") + shortString("") + shortString("1");
    // "ENDE" is stored in 6 bytes, so chopping 5 leaves just its type byte.
    QTest::newRow("missing ENDE") << validFile().chopped(5);
}

void TestTextblocks::brokenFiles()
{
    QFETCH(QByteArray, content);
    const QString path = m_home->write("b.tbs", content);
    TVKTextbausteine tb(path);
    // This block exists only in memory; a failed Load must leave the collection empty rather than
    // keep it.
    tb.AddOrReplace("old", "bleibt nicht", 0, "X");
    tb.Load();
    QCOMPARE(tb.count(), 0);
    QVERIFY(tb.Areas.isEmpty());
    // Exactly one dialog, carrying LoadFailedText.
    QCOMPARE(m_dialogs->texts(), QStringList({TVKTextbausteine::LoadFailedText}));
    // The damaged file stays as it was until the next save.
    QCOMPARE(readAll(path), content);
}

void TestTextblocks::everyTruncationIsRefused()
{
    TVKTextbausteine tb(m_home->file("t.tbs"));
    tb.AddOrReplace("a", "Grüße", 0, "Bereich");
    tb.AddOrReplace(QString(300, QChar(u'k')), QString(70000, QChar(u'x')), 5, QString());
    const QByteArray full = TVKTextbausteine::encode(tb.Header, tb.blocks());
    // Every prefix length below 400 is tried, covering the header and the short fields. After
    // that, every 997th length is tried, which still crosses the 300-character code and the
    // 70000-character text without tens of thousands of writes.
    for (qsizetype n = 0; n < full.size(); n += (n < 400 ? 1 : 997)) {
        const QString path = m_home->write("t.tbs", full.left(n));
        // An empty optional means refusal; on failure the prefix length is printed.
        QVERIFY2(!TVKTextbausteine::readFile(path, tb.Header), qPrintable(QString::number(n)));
    }
    const QString path = m_home->write("t.tbs", full);
    const auto read = TVKTextbausteine::readFile(path, tb.Header);
    QVERIFY(read);
    // The whole file still reads both blocks, so each refusal above comes from truncation alone.
    QCOMPARE(read->size(), 2);
}

void TestTextblocks::pipeIsRefusedWithoutBlocking()
{
    const QString fifo = m_home->file("pipe.tbs");
    // By POSIX, opening a FIFO for reading waits for a writer, so this test hangs if Load simply
    // opens the path and reads it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TVKTextbausteine tb(fifo);
    tb.Load();
    QCOMPARE(tb.count(), 0);
    QCOMPARE(m_dialogs->texts(), QStringList({TVKTextbausteine::LoadFailedText}));
    // Nor is a save allowed to replace it.
    QCOMPARE(tb.Save(), TVKTextbausteine::SaveResult::CannotCreate);

    TVKTextbausteine own(m_home->file("own.tbs"));
    // The own file must exist first, because importRefusals shows that Import does nothing without
    // it.
    own.Save();
    m_dialogs->clear();
    own.Import(fifo, true);
    QCOMPARE(m_dialogs->texts(), QStringList({TVKTextbausteine::ImportFormatText}));
}

void TestTextblocks::largeCollection()
{
    TVKTextbausteine tb(m_home->file("big.tbs"));
    const QString text = QString("Größere Textbausteine über mehrere Zeilen.\r\n").repeated(40);
    // Each text line is 44 characters, 47 UTF-8 bytes with ö, ß and ü. Forty lines make 1880
    // bytes, and 20000 blocks give about 37.6 MB, above the 30 MiB checked below. i % 50 yields
    // the 50 areas B0 to B49.
    for (int i = 0; i < 20000; ++i)
        tb.blocks().append(block(QString::number(i), text + QString::number(i), QString("B%1").arg(i % 50), i % 10));
    QCOMPARE(tb.Save(), TVKTextbausteine::SaveResult::Saved);
    QVERIFY(QFileInfo(tb.FileName).size() > 30 * 1024 * 1024);
    TVKTextbausteine again(tb.FileName);
    again.Load();
    QCOMPARE(again.count(), 20000);
    QCOMPARE(again.Areas.size(), 50);
    QCOMPARE(again.blocks().at(19999).Text, text + "19999");
    QCOMPARE(again.TextOfCode("12345"), text + "12345");

    // Importing the whole collection again updates every block and adds none.
    m_dialogs->clear();
    // Importing the file it was loaded from hits every code, so only updates are counted.
    again.Import(tb.FileName, true);
    QCOMPARE(again.count(), 20000);
    QCOMPARE(m_dialogs->last().content,
             QString("0  neue(r) Textbaustein(e) eingefügt\r\n20000  vorhandene(r) Textbaustein(e) aktualisiert\r\n"));
    QStringList codes = {"19999"};
    QStringList texts = {text + "19999"};
    // 5001 codes, 19999 first and then the multiples of 4, so Expand must keep request order and
    // join the texts with single spaces.
    for (int i = 0; i < 5000; ++i) {
        codes << QString::number(i * 4);
        texts << text + QString::number(i * 4);
    }
    QCOMPARE(again.Expand(codes.join('+')), texts.join(' '));
}

void TestTextblocks::oversizedFileIsRefused()
{
    // A valid start followed by a sparse tail beyond any real collection is not read into memory.
    const QString path = m_home->write("huge.tbs", validFile());
    // resize pads the valid content with zero bytes, so only the size separates this file from
    // validFile().
    QFile f(path);
    QVERIFY(f.resize(qint64(257) * 1024 * 1024));
    f.close();
    TVKTextbausteine tb(path);
    tb.Load();
    QCOMPARE(tb.count(), 0);
    QCOMPARE(m_dialogs->texts(), QStringList({TVKTextbausteine::LoadFailedText}));
}

void TestTextblocks::saveCreatesFolders()
{
    // Three folder levels are missing; Save must create them all.
    TVKTextbausteine tb(m_home->file("a/b/c/neu.tbs"));
    tb.AddOrReplace("x", "y", 0, QString());
    QCOMPARE(tb.Save(), TVKTextbausteine::SaveResult::Saved);
    QVERIFY(QFileInfo(tb.FileName).isFile());
    // Nothing but the file is left in its folder.
    QCOMPARE(QDir(m_home->file("a/b/c")).entryList(QDir::Files | QDir::Hidden), QStringList({"neu.tbs"}));
}

void TestTextblocks::saveCannotCreate()
{
    // A plain file named "plain" makes "plain/x.tbs" impossible to create.
    m_home->write("plain", "no folder");
    TVKTextbausteine below(m_home->file("plain/x.tbs"));
    // Save reports CannotCreate without showing a dialog; SaveAndReport returns false and shows
    // CannotCreateText.
    QCOMPARE(below.Save(), TVKTextbausteine::SaveResult::CannotCreate);
    QVERIFY(m_dialogs->shown().isEmpty());
    QVERIFY(!below.SaveAndReport());
    QCOMPARE(m_dialogs->texts(), QStringList({TVKTextbausteine::CannotCreateText}));

    // A folder at the target path is refused as well and must still be a folder afterwards.
    QDir().mkpath(m_home->file("dir.tbs"));
    TVKTextbausteine onFolder(m_home->file("dir.tbs"));
    QCOMPARE(onFolder.Save(), TVKTextbausteine::SaveResult::CannotCreate);
    QVERIFY(QFileInfo(m_home->file("dir.tbs")).isDir());
}

void TestTextblocks::writeFailureKeepsOldFile()
{
    TVKTextbausteine tb(m_home->file("keep.tbs"));
    tb.AddOrReplace("a", "alt", 0, QString());
    QCOMPARE(tb.Save(), TVKTextbausteine::SaveResult::Saved);
    const QByteArray before = readAll(tb.FileName);
    tb.AddOrReplace("b", QString(100000, QChar(u'n')), 0, QString());

    // A file-size limit makes the write itself fail, as a full disk would.
    rlimit old {};
    // The old limit is saved so it can be restored straight after the Save.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action for SIGXFSZ ends the process. Ignoring it makes an oversized write fail
    // with an error, which Save must handle.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 4096 bytes is far below the new file with its 100000-character text, so the write fails
    // partway.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = tb.Save();
    // The limit and handler are restored before any check, because a failing QCOMPARE returns at
    // once and would otherwise leave them in place.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    QCOMPARE(result, TVKTextbausteine::SaveResult::WriteFailed);
    // Unlike CannotCreate, a failed write is reported by Save itself, with WriteFailedText.
    QCOMPARE(m_dialogs->texts(), QStringList({TVKTextbausteine::WriteFailedText}));
    // The old bytes remain, the blocks in memory remain, and no other file with "keep" in its name
    // is left behind.
    QCOMPARE(readAll(tb.FileName), before);
    QCOMPARE(tb.count(), 2);
    QCOMPARE(QDir(m_home->path()).entryList({"*keep*"}, QDir::Files | QDir::Hidden), QStringList({"keep.tbs"}));
}

void TestTextblocks::duplicateCodes()
{
    // A file may hold a code twice; the first block wins and is the one replaced.
    const QByteArray file = shortString("Textbausteine - V1") + char(0x01) + shortString("a") + shortString("eins")
                            + shortString("") + smallInt(0) + smallInt(0) + smallInt(0) + shortString("a")
                            + shortString("zwei") + shortString("") + smallInt(0) + smallInt(0) + smallInt(0)
                            + shortString("A") + shortString("gro\xDF") + shortString("") + smallInt(0) + smallInt(0)
                            + smallInt(0) + char(0x00) + shortString("ENDE");
    TVKTextbausteine tb(m_home->write("d.tbs", file));
    tb.Load();
    QCOMPARE(tb.count(), 3);
    // Lookups return the first block with a matching code; the second "a" is never found.
    QCOMPARE(tb.IndexOfCode("a"), 0);
    QCOMPARE(tb.TextOfCode("a"), QString("eins"));
    // "A" is a separate code, because lookup is case-sensitive; its text was stored as 8-bit
    // bytes.
    QCOMPARE(tb.TextOfCode("A"), QString("groß"));
    QCOMPARE(tb.Expand("a+A+a"), QString("eins groß eins"));
    QVERIFY(!tb.Contains("b"));
    QCOMPARE(tb.IndexOfCode("b"), -1);
    QCOMPARE(tb.TextOfCode("b"), QString());
    // Only the first "a" is replaced, so the second one keeps "zwei".
    tb.AddOrReplace("a", "neu", 4, "Z");
    QCOMPARE(tb.count(), 3);
    QCOMPARE(tb.blocks().at(0).Text, QString("neu"));
    QCOMPARE(tb.blocks().at(0).Rating, 4);
    QCOMPARE(tb.blocks().at(1).Text, QString("zwei"));
    // A code not yet present is appended at the end.
    tb.AddOrReplace("c", "drei", 0, QString());
    QCOMPARE(tb.count(), 4);
    QCOMPARE(tb.blocks().last().Code, QString("c"));
}

void TestTextblocks::sortOrder()
{
    TVKTextbausteine tb(m_home->file("s.tbs"));
    tb.blocks() = {block("b", "", "Zahn", 0), block("a", "", "Ärzte", 0), block("z", "", "", 0),
                   block("c", "", "Zahn", 0), block("a", "", "Zahn", 2), block("10", "", "", 0)};
    // Sort orders by area, then rating, then code, comparing bytes. Empty areas come first, and
    // "10" sorts before "z".
    tb.Sort();
    QStringList order;
    for (const auto &b : tb.blocks())
        order << b.Area + "|" + QString::number(b.Rating) + "|" + b.Code;
    // Byte order of Windows-1252: "Ä" (0xC4) after every ASCII letter.
    QCOMPARE(order, QStringList({"|0|10", "|0|z", "Zahn|0|b", "Zahn|0|c", "Zahn|2|a", "Ärzte|0|a"}));
}

void TestTextblocks::rebuildAreas()
{
    TVKTextbausteine tb(m_home->file("r.tbs"));
    tb.blocks() = {block("1", "", "Zahn"), block("2", "", ""), block("3", "", "ZAHN"), block("4", "", "Auge"),
                   block("5", "", "zahn")};
    // Each non-empty area appears once, spelled as first seen and in order of first appearance.
    // "ZAHN" and "zahn" count as "Zahn", and the empty area is skipped.
    tb.RebuildAreas();
    QCOMPARE(tb.Areas, QStringList({"Zahn", "Auge"}));
}

void TestTextblocks::expand_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("expected");
    // Expand splits at '+', looks each part up case-sensitively and joins the texts with one
    // space. An unknown or empty code adds an empty text, so "x+b" gives " Beta" and "a++b" gives
    // two spaces.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one") << "a" << "Alpha";
    QTest::newRow("two") << "a+b" << "Alpha Beta";
    QTest::newRow("only second exists") << "x+b" << " Beta";
    QTest::newRow("only first exists") << "a+x" << "Alpha ";
    QTest::newRow("empty between") << "a++b" << "Alpha  Beta";
    QTest::newRow("unknown") << "x" << "";
    QTest::newRow("case-sensitive") << "A" << "";
    QTest::newRow("blank is part of code") << "a b" << "";
}

void TestTextblocks::expand()
{
    QFETCH(QString, codes);
    QFETCH(QString, expected);
    TVKTextbausteine tb(m_home->file("e.tbs"));
    tb.AddOrReplace("a", "Alpha", 0, QString());
    tb.AddOrReplace("b", "Beta", 0, QString());
    QCOMPARE(tb.Expand(codes), expected);
}

void TestTextblocks::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A group with a slash gives its first alternative. <Datum>, <Tag>, <Monat> and <Jahr> come
    // from today(). Other groups vanish. "\r\n" becomes "\r", while a lone "\n" stays.
    QTest::newRow("alternative and date")
        << "<Er/Sie> kam am <Datum>." << "Er kam am 05.03.2026.";
    QTest::newRow("year month weekday") << "<Tag>, <Monat> <Jahr>" << "Donnerstag, März 2026";
    QTest::newRow("same group everywhere") << "<der/die> und <der/die>" << "der und der";
    QTest::newRow("group without slash removed") << "Hallo <xyz> Welt" << "Hallo  Welt";
    // A '>' before the first '<' leaves every group as written, yet line breaks are still
    // converted.
    QTest::newRow("closing bracket first") << "a > b <c/d>\r\nx" << "a > b <c/d>\rx";
    QTest::newRow("no closing bracket") << "a < b\r\n" << "a < b\r";
    QTest::newRow("several slashes") << "<a/b/c>" << "a";
    // A group runs from the first '<' to the next '>', so "<a<b/c>" has the alternatives "a<b" and
    // "c".
    QTest::newRow("nested opening") << "<a<b/c>" << "a<b";
    QTest::newRow("line breaks") << "1\r\n2\r\n\r\n3\n4\r" << "1\r2\r\r3\n4\r";
    QTest::newRow("brackets only") << "<><><>" << "";
}

void TestTextblocks::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TVKTextbausteine tb(m_home->file("p.tbs"));
    // today can be replaced, so the date results do not depend on the clock.
    tb.today = [] { return QDate(2026, 3, 5); };
    QCOMPARE(tb.ResolvePlaceholders(text), expected);
}

void TestTextblocks::manyGroupsEndInTime()
{
    // Ordinary texts resolve completely; a hostile one with countless distinct groups stops early.
    QString text;
    // 60000 distinct groups: the early ones resolve, but the last is still present in the output,
    // so resolution stops partway.
    for (int i = 0; i < 60000; ++i)
        text += QString("<%1/x> ").arg(i);
    TVKTextbausteine tb(m_home->file("p.tbs"));
    const QString out = tb.ResolvePlaceholders(text);
    QVERIFY(out.startsWith("0 1 2 3 "));
    QVERIFY(out.endsWith("<59999/x> "));

    QString ordinary;
    for (int i = 0; i < 500; ++i)
        ordinary += QString("<Herr%1/Frau> ").arg(i);
    // 500 distinct groups still resolve fully, so the stopping point lies well above ordinary
    // texts.
    QVERIFY(!tb.ResolvePlaceholders(ordinary).contains('<'));
}

void TestTextblocks::textForCodesLoadsAndRemembers()
{
    // A separate instance writes the global collection's file, so the global still starts out
    // unloaded.
    TVKTextbausteine file(Textbausteine().FileName);
    file.AddOrReplace("gr", "<Sehr geehrter/Sehr geehrte> Herr", 0, QString());
    for (int i = 0; i < 25; ++i)
        file.AddOrReplace(QString::number(i), QString("T%1").arg(i), 0, QString());
    QCOMPARE(file.Save(), TVKTextbausteine::SaveResult::Saved);

    TVKTextbausteine &tb = Textbausteine();
    QVERIFY(!tb.loaded());
    // TextForCodes loads on first use, expands the codes and resolves the placeholders: "gr"
    // becomes "Sehr geehrter Herr".
    QCOMPARE(tb.TextForCodes("gr+1"), QString("Sehr geehrter Herr T1"));
    QVERIFY(tb.loaded());
    for (int i = 0; i < 25; ++i)
        tb.TextForCodes(QString::number(i));
    // 26 texts were requested in all, but only the 20 most recent are kept, newest first.
    QCOMPARE(tb.recentTexts().size(), 20);
    QCOMPARE(tb.recentTexts().first(), QString("T24"));
    tb.TextForCodes("10");
    // Asking for a text again moves it to the front without adding a duplicate.
    QCOMPARE(tb.recentTexts().first(), QString("T10"));
    QCOMPARE(tb.recentTexts().count("T10"), 1);
    QCOMPARE(tb.recentTexts().size(), 20);
}

void TestTextblocks::importUpdatesAndAdds()
{
    TVKTextbausteine tb(m_home->file("own.tbs"));
    tb.AddOrReplace("a", "alt a", 1, "Alt");
    tb.AddOrReplace("b", "alt b", 1, "Alt");
    tb.AddOrReplace("leer", "", 0, QString());
    QCOMPARE(tb.Save(), TVKTextbausteine::SaveResult::Saved);

    TVKTextbausteine other(m_home->file("other.tbs"));
    // Every code already exists in the own file; an update takes over text, area, rating and
    // Reserved1, and fills the empty "leer".
    other.blocks() = {block("b", "neu b", "Neu", 2), block("a", "neu a", "Neu", 3), block("leer", "jetzt da", "")};
    other.blocks()[0].Reserved1 = 77;
    QCOMPARE(other.Save(), TVKTextbausteine::SaveResult::Saved);
    tb.Import(other.FileName, true);
    QCOMPARE(m_dialogs->last().content,
             QString("0  neue(r) Textbaustein(e) eingefügt\r\n3  vorhandene(r) Textbaustein(e) aktualisiert\r\n"));
    QCOMPARE(tb.count(), 3);
    QCOMPARE(tb.TextOfCode("a"), QString("neu a"));
    QCOMPARE(tb.TextOfCode("b"), QString("neu b"));
    QCOMPARE(tb.TextOfCode("leer"), QString("jetzt da"));
    QCOMPARE(tb.blocks().at(tb.IndexOfCode("b")).Reserved1, 77);
    // Areas is rebuilt, so "Alt" disappears once no block uses it.
    QCOMPARE(tb.Areas, QStringList({"Neu"}));

    // Import refuses "d" because its text is only whitespace. "c" appears twice, and the later one
    // wins.
    other.blocks() = {block("c", "dritter", "Neu", 0), block("d", "  \r\n ", "Neu", 0), block("c", "doppelt", "", 0)};
    QCOMPARE(other.Save(), TVKTextbausteine::SaveResult::Saved);
    m_dialogs->clear();
    // false suppresses the summary dialog.
    tb.Import(other.FileName, false);
    QVERIFY(m_dialogs->shown().isEmpty());
    QCOMPARE(tb.count(), 4);
    // The last "c" brought an empty area; with rating 0, it sorts before "leer".
    QCOMPARE(tb.TextOfCode("c"), QString("doppelt"));
    QVERIFY(!tb.Contains("d"));
    // Sorted after the import: area, rating, code.
    QCOMPARE(tb.blocks().first().Code, QString("c"));
}

void TestTextblocks::importRefusals()
{
    TVKTextbausteine tb(m_home->file("own.tbs"));
    TVKTextbausteine other(m_home->file("other.tbs"));
    other.AddOrReplace("x", "y", 0, QString());
    QCOMPARE(other.Save(), TVKTextbausteine::SaveResult::Saved);
    // The own file does not exist yet: nothing happens.
    tb.Import(other.FileName, true);
    QCOMPARE(tb.count(), 0);
    QVERIFY(m_dialogs->shown().isEmpty());

    tb.AddOrReplace("a", "eigen", 0, QString());
    QCOMPARE(tb.Save(), TVKTextbausteine::SaveResult::Saved);
    // A missing source file is ignored silently.
    tb.Import(m_home->file("missing.tbs"), true);
    QVERIFY(m_dialogs->shown().isEmpty());

    const QString foreign = m_home->write("foreign.tbs", shortString("Andere Datei") + validFile().mid(20));
    // A foreign header is reported only when reporting is on; the second call adds no dialog.
    tb.Import(foreign, true);
    QCOMPARE(m_dialogs->texts(), QStringList({TVKTextbausteine::ImportFormatText}));
    tb.Import(foreign, false);
    QCOMPARE(m_dialogs->shown().size(), 1);

    // A file damaged after its first blocks adds none of them.
    QByteArray damaged = TVKTextbausteine::encode(tb.Header, {block("n1", "eins"), block("n2", "zwei")});
    // The last 9 bytes are "ENDE" (6 bytes), the 0x00 (1 byte) and n2's one-byte Reserved2 (2
    // bytes).
    damaged.chop(9);
    tb.Import(m_home->write("damaged.tbs", damaged), true);
    // The failure is reported and n1 is not added, even though it was read completely.
    QCOMPARE(m_dialogs->last().content, TVKTextbausteine::LoadFailedText);
    QCOMPARE(tb.count(), 1);
    QCOMPARE(tb.TextOfCode("a"), QString("eigen"));
}

void TestTextblocks::exportSelection()
{
    TVKTextbausteine tb(m_home->file("own.tbs"));
    tb.blocks() = {block("m", "markiert", "Zahn", 2), block("n", "nicht", "Zahn", 3), block("o", "Auge", "Auge", 2),
                   block("p", "anders", "zahn", 2)};
    tb.blocks()[0].Marked = true;
    tb.blocks()[0].Reserved1 = 9;

    // Removes any earlier export, exports with the given filters and returns the codes read back.
    // It returns "-" when no file was written, and adds "reserved kept" for a non-zero Reserved1.
    auto exported = [&](const QString &area, int rating, bool marked) {
        const QString path = m_home->file("export.tbs");
        QFile::remove(path);
        tb.Export({area, path, rating, marked});
        QStringList codes;
        if (!QFileInfo::exists(path))
            return QStringList({"-"});
        TVKTextbausteine read(path);
        read.Load();
        for (const auto &b : read.blocks()) {
            codes << b.Code;
            if (b.Reserved1 != 0)
                codes << "reserved kept";
        }
        return codes;
    };
    // "<ALLE>", "<alle>" and an empty area all mean every area. "reserved kept" never appears, so
    // the export does not carry m's Reserved1 of 9.
    QCOMPARE(exported("<ALLE>", 0, false), QStringList({"m", "n", "o", "p"}));
    QCOMPARE(exported("", 0, false), QStringList({"m", "n", "o", "p"}));
    // The area must match exactly, so "zahn" is left out.
    QCOMPARE(exported("Zahn", 0, false), QStringList({"m", "n"}));
    // The rating filter matches one value exactly: 2 leaves out n, whose rating is 3.
    QCOMPARE(exported("<alle>", 2, false), QStringList({"m", "o", "p"}));
    QCOMPARE(exported("<alle>", 0, true), QStringList({"m"}));
    // No block matches, so no file is written.
    QCOMPARE(exported("Auge", 3, false), QStringList({"-"}));
    // An empty path is refused.
    QVERIFY(!tb.Export({"<alle>", QString(), 0, false}));

    // The export dialog's choice drives the command; cancelling writes nothing.
    textBlockWindows().exportChoice = [&]() -> std::optional<TextBlockExportChoice> {
        return TextBlockExportChoice{"Auge", m_home->file("dlg.tbs"), 0, false};
    };
    // The seam supplies the filters and path. nullopt cancels without any file or dialog.
    tb.Export();
    QVERIFY(QFileInfo::exists(m_home->file("dlg.tbs")));
    textBlockWindows().exportChoice = []() -> std::optional<TextBlockExportChoice> { return std::nullopt; };
    tb.Export();
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestTextblocks::deleteArea()
{
    TVKTextbausteine tb(m_home->file("own.tbs"));
    tb.blocks() = {block("1", "a", "Zahn"), block("2", "b", "ZAHN"), block("3", "c", "Auge"), block("4", "d", "Zahn")};
    tb.AreaFilter = "Zahn";
    tb.RatingFilter = 4;
    // Only the exact spelling "Zahn" is removed. Both filters are reset, Areas is rebuilt and the
    // collection is saved, as the reload below shows.
    tb.DeleteArea("Zahn");
    QCOMPARE(tb.count(), 2);
    QCOMPARE(tb.blocks().at(0).Code, QString("2"));
    QCOMPARE(tb.blocks().at(1).Code, QString("3"));
    QCOMPARE(tb.Areas, QStringList({"ZAHN", "Auge"}));
    QCOMPARE(tb.AreaFilter, QString());
    QCOMPARE(tb.RatingFilter, 0);
    TVKTextbausteine read(tb.FileName);
    read.Load();
    QCOMPARE(read.count(), 2);
}

void TestTextblocks::renameArea()
{
    TVKTextbausteine tb(m_home->file("own.tbs"));
    tb.blocks() = {block("1", "a", "Zahn"), block("2", "b", "ZAHN"), block("3", "c", "Auge")};
    QString offered;
    // The seam receives the area passed to RenameArea and returns the old and new names; only the
    // exact "Zahn" is renamed.
    textBlockWindows().renameChoice = [&](const QString &current) -> std::optional<std::pair<QString, QString>> {
        offered = current;
        return std::pair<QString, QString>("Zahn", "Dental");
    };
    tb.RenameArea(QString("Auge"));
    QCOMPARE(offered, QString("Auge"));
    QCOMPARE(tb.blocks().at(0).Area, QString("Dental"));
    QCOMPARE(tb.blocks().at(1).Area, QString("ZAHN"));
    QCOMPARE(tb.Areas, QStringList({"Dental", "ZAHN", "Auge"}));
}

void TestTextblocks::adminGate_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("right") << QVariant(QString("geheim")) << true;
    QTest::newRow("wrong") << QVariant(QString("falsch")) << false;
    QTest::newRow("cancelled") << QVariant() << false;
}

void TestTextblocks::adminGate()
{
    QFETCH(QVariant, typed);
    QFETCH(bool, allowed);
    // The stored password is a hash. ScriptedDialogs types the plain text into the password
    // prompt.
    Prog().AdminPassword = PasswordHash::hash("geheim");
    TVKTextbausteine tb(m_home->file("own.tbs"));
    tb.blocks() = {block("1", "a", "Zahn"), block("2", "b", "Auge")};
    textBlockWindows().renameChoice = [](const QString &) -> std::optional<std::pair<QString, QString>> {
        return std::pair<QString, QString>("Auge", "Augen");
    };
    m_dialogs->answer(typed);
    tb.DeleteArea("Zahn");
    QCOMPARE(tb.Contains("1"), !allowed);
    // The file exists only if DeleteArea went ahead and saved.
    QCOMPARE(QFileInfo::exists(tb.FileName), allowed);
    // A refusal is not remembered, so RenameArea asks again and needs a second answer.
    if (!allowed)
        m_dialogs->answer(typed);
    tb.RenameArea(QString());
    QCOMPARE(tb.blocks().at(tb.IndexOfCode("2")).Area, QString(allowed ? "Augen" : "Auge"));
    // Asked once when right; when refused, each command asks and shows message 510.
    QCOMPARE(m_dialogs->shown().size(), allowed ? 1 : 4);
}

void TestTextblocks::invalidUtf8IsReplaced()
{
    // 0xC3 starts a two-byte UTF-8 sequence, but '(' is not a continuation byte. The decoder
    // substitutes U+FFFD and keeps '('.
    const QByteArray file = shortString("Textbausteine - V1") + char(0x01) + shortString("a") + QByteArray(1, 0x14)
                            + le32(3) + QByteArray("x\xC3(", 3) + shortString("") + smallInt(0) + smallInt(0)
                            + smallInt(0) + char(0x00) + shortString("ENDE");
    TVKTextbausteine tb(m_home->write("u.tbs", file));
    tb.Load();
    QVERIFY(m_dialogs->shown().isEmpty());
    QCOMPARE(tb.TextOfCode("a"), QStringLiteral(u"x\uFFFD("));
}

void TestTextblocks::sampleFileOnFirstLoad()
{
    TVKTextbausteine &tb = Textbausteine();
    // Neither the own file nor a sample: empty, and nothing is written.
    tb.Load();
    // Without the own file or a sample, Load leaves the collection empty and writes nothing.
    QCOMPARE(tb.count(), 0);
    QVERIFY(!QFileInfo::exists(tb.FileName));

    // The sample sits in the program folder. On the first Load it is copied into the own file:
    // "leer", whose text is only a blank, is dropped, and the rest is sorted so "a" comes first.
    TVKTextbausteine sample(m_programFolder + "/Mustertextbausteine.tbs");
    sample.blocks() = {block("z", "Zett", "B"), block("a", "Ah", "A"), block("leer", " ", "A")};
    QCOMPARE(sample.Save(), TVKTextbausteine::SaveResult::Saved);
    tb.Load();
    QVERIFY(m_dialogs->shown().isEmpty());
    QVERIFY(QFileInfo::exists(tb.FileName));
    QCOMPARE(tb.count(), 2);
    QCOMPARE(tb.blocks().at(0).Code, QString("a"));
    QCOMPARE(tb.Areas, QStringList({"A", "B"}));
    TVKTextbausteine read(tb.FileName);
    read.Load();
    QCOMPARE(read.count(), 2);
}

void TestTextblocks::windowsSeams()
{
    TVKTextbausteine &tb = Textbausteine();
    // Without windows installed the commands do nothing.
    QVERIFY(!tb.EditBlock("a", "b", false, 0, QString()));
    // With no seams set, the commands return false or an empty pair and show nothing.
    QCOMPARE(tb.AskCodeAndInsertText(), (std::pair<QString, QString>()));

    tb.AddOrReplace("a", "Alpha", 0, QString());
    tb.AddOrReplace("b", "Beta", 0, QString());
    tb.Save();
    textBlockWindows().askCode = [] { return std::optional<QString>("a+b"); };
    // The result pairs the codes typed with their expanded text; nullopt from the seam gives an
    // empty pair.
    QCOMPARE(tb.AskCodeAndInsertText(), (std::pair<QString, QString>("a+b", "Alpha Beta")));
    textBlockWindows().askCode = [] { return std::optional<QString>(); };
    QCOMPARE(tb.AskCodeAndInsertText(), (std::pair<QString, QString>()));

    int asked = -2;
    textBlockWindows().editBlockAt = [&](int index) {
        asked = index;
        return true;
    };
    // A negative index is refused before the seam runs, so asked keeps -2.
    QVERIFY(!tb.EditBlockAt(-1));
    QCOMPARE(asked, -2);
    QVERIFY(tb.EditBlockAt(1));
    QCOMPARE(asked, 1);

    // The table closes: the collection is sorted and saved.
    textBlockWindows().editList = [&] { tb.AddOrReplace("0", "Null", 0, QString()); };
    // EditList runs the seam, then sorts and saves, so the reload finds "0" first among three
    // blocks.
    tb.EditList();
    TVKTextbausteine read(tb.FileName);
    read.Load();
    QCOMPARE(read.count(), 3);
    QCOMPARE(read.blocks().at(0).Code, QString("0"));
}

QTEST_MAIN(TestTextblocks)
#include "test_textblocks.moc"
