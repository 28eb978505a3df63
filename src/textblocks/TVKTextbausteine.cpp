/*
 * Loads, saves, merges and exports a collection of text blocks kept in a tagged binary file, and
 * expands codes into text. The file holds a header string, a list tag, then six values per block
 * (three strings, three integers), a null tag and the closing string "ENDE". readFile() checks all
 * of these, and encode() writes them again. Writing leaves out blocks whose area is DeletedArea,
 * which is how DeleteArea() removes them. One shared collection is made on demand by
 * Textbausteine(), and TextForCodes() loads it lazily. Windows are reached only through the
 * callbacks in textBlockWindows(), and each caller returns quietly when its callback is unset.
 */
#include "textblocks/TVKTextbausteine.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "util/Cp1252.h"
#include "util/Files.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>

namespace {

// Type tags that come before each value in the file. The reader accepts exactly these, and any
// other tag fails the read.
enum : quint8 {
    ValNull = 0x00,
    ValList = 0x01,
    ValInt8 = 0x02,
    ValInt16 = 0x03,
    ValInt32 = 0x04,
    ValString = 0x06,
    ValLString = 0x0C,
    ValWString = 0x12,
    ValUtf8String = 0x14,
};

// Larger files are no text-block collection; refusing them keeps a hostile file from exhausting memory.
constexpr qint64 MaxFileSize = qint64(256) * 1024 * 1024;
// The number of recently produced texts kept by TextForCodes().
constexpr int MaxRecent = 20;
// Counts characters scanned by ResolvePlaceholders() across all rounds. It is not a limit on the
// text's length.
constexpr qint64 AlternativesBudget = 200'000'000;

// Reads the typed values of a text-block file; every read checks the bytes left, so a damaged
// length can neither allocate beyond the file nor read past it.
class TbsReader {
public:
    // Holds only a reference, so the byte array must outlive the reader.
    explicit TbsReader(const QByteArray &data) : m_data(data) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    qsizetype left() const { return m_data.size() - m_pos; }

    int peekByte()
    {
        // Reading past the end counts as damage. Because of this, readFile()'s loop needs the
        // closing null tag to finish without error.
        if (!m_ok || atEnd()) {
            m_ok = false;
            return -1;
        }
        return quint8(m_data.at(m_pos));
    }
    int byte()
    {
        const int b = peekByte();
        if (b >= 0)
            ++m_pos;
        return b;
    }
    qint32 int32()
    {
        // On failure this returns 0 and clears m_ok. Callers check ok() rather than the value.
        if (!take(4))
            return 0;
        return qFromLittleEndian<qint32>(m_data.constData() + m_pos - 4);
    }
    QString string()
    {
        switch (byte()) {
        case ValString: {
            // The short form has a one-byte length, from 0 to 255. If the byte could not be read,
            // m_ok is already false and take() is never asked to take −1.
            const int n = byte();
            return m_ok && take(n) ? Cp1252::toUnicode(m_data.mid(m_pos - n, n)) : QString();
        }
        case ValLString: {
            const qint32 n = int32();
            return m_ok && take(n) ? Cp1252::toUnicode(m_data.mid(m_pos - n, n)) : QString();
        }
        case ValUtf8String: {
            const qint32 n = int32();
            return m_ok && take(n) ? QString::fromUtf8(m_data.constData() + m_pos - n, n) : QString();
        }
        case ValWString: {
            const qint32 n = int32();
            // The length is checked against half the bytes left before it is doubled, so a huge
            // count cannot overflow the size passed to take().
            if (!m_ok || n < 0 || n > left() / 2 || !take(qsizetype(n) * 2))
                return fail();
            QString s(n, Qt::Uninitialized);
            const char *p = m_data.constData() + m_pos - qsizetype(n) * 2;
            for (qint32 i = 0; i < n; ++i)
                s[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
            return s;
        }
        default:
            return fail();
        }
    }
    int integer()
    {
        switch (byte()) {
        case ValInt8:
            return take(1) ? int(qint8(m_data.at(m_pos - 1))) : 0;
        case ValInt16:
            return take(2) ? int(qFromLittleEndian<qint16>(m_data.constData() + m_pos - 2)) : 0;
        case ValInt32:
            return int32();
        default:
            fail();
            return 0;
        }
    }

private:
    // Consumes n bytes only if they are all there. After the first failure every later read fails
    // too, so one check of ok() at the end covers a whole record.
    bool take(qsizetype n)
    {
        if (!m_ok || n < 0 || n > left()) {
            m_ok = false;
            return false;
        }
        m_pos += n;
        return true;
    }
    QString fail()
    {
        m_ok = false;
        return QString();
    }

    const QByteArray &m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

void writeString(QByteArray &out, const QString &text)
{
    // Plain ASCII is written as single bytes. Any character at or above 0x80 makes the whole
    // string go out as UTF-8 under its own tag, which keeps the byte forms exact.
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        const QByteArray utf8 = text.toUtf8();
        out += char(ValUtf8String);
        char len[4];
        qToLittleEndian<qint32>(qint32(utf8.size()), len);
        out.append(len, 4);
        out += utf8;
        return;
    }
    const QByteArray bytes = text.toLatin1();
    // For example, "Abc" becomes 06 03 41 62 63. A 300-character string becomes 0C 2C 01 00 00
    // followed by its bytes.
    if (bytes.size() <= 255) {
        out += char(ValString);
        out += char(quint8(bytes.size()));
    } else {
        out += char(ValLString);
        char len[4];
        qToLittleEndian<qint32>(qint32(bytes.size()), len);
        out.append(len, 4);
    }
    out += bytes;
}

void writeInteger(QByteArray &out, int value)
{
    // Uses the smallest form that holds the value. For example, 5 becomes 02 05 and 200 becomes 03
    // C8 00.
    if (value >= -128 && value <= 127) {
        out += char(ValInt8);
        out += char(qint8(value));
    } else if (value >= -32768 && value <= 32767) {
        out += char(ValInt16);
        char b[2];
        qToLittleEndian<qint16>(qint16(value), b);
        out.append(b, 2);
    } else {
        out += char(ValInt32);
        char b[4];
        qToLittleEndian<qint32>(qint32(value), b);
        out.append(b, 4);
    }
}

QByteArray sortKey(const TVKTextbaustein &b)
{
    // Joins area, rating and code, then compares them as bytes. For example, area "A", rating 2
    // and code "x" gives "A2x". Ratings compare as text, so rating 10 sorts before rating 2 within
    // the same area.
    return Cp1252::fromUnicode(b.Area + QString::number(b.Rating) + b.Code);
}

// Position of the first block of each code, so that long imports and expressions stay linear.
QHash<QString, int> firstIndexOfCodes(const QList<TVKTextbaustein> &blocks)
{
    QHash<QString, int> index;
    index.reserve(blocks.size());
    for (int i = 0; i < blocks.size(); ++i)
        if (!index.contains(blocks.at(i).Code))
            index.insert(blocks.at(i).Code, i);
    return index;
}

std::unique_ptr<TVKTextbausteine> &instance()
{
    static std::unique_ptr<TVKTextbausteine> collection;
    return collection;
}

} // namespace

TVKTextbausteine::TVKTextbausteine(const QString &fileName) : FileName(fileName)
{
    // An empty name means the default file in the Documents folder. If that folder is unknown, the
    // home folder is used instead.
    if (FileName.isEmpty()) {
        QString folder = SpecialFolder(SpecialFolderId::Documents);
        if (folder.isEmpty())
            folder = SpecialFolder(SpecialFolderId::Home);
        FileName = WithBackslash(folder) + DefaultFileName;
    }
}

QByteArray TVKTextbausteine::encode(const QString &header, const QList<TVKTextbaustein> &blocks)
{
    QByteArray out;
    writeString(out, header);
    out += char(ValList);
    for (const TVKTextbaustein &b : blocks) {
        // Blocks marked for deletion are dropped only here, at writing time.
        if (b.Area == DeletedArea)
            continue;
        writeString(out, b.Code);
        writeString(out, b.Text);
        writeString(out, b.Area);
        writeInteger(out, b.Rating);
        writeInteger(out, b.Reserved1);
        writeInteger(out, b.Reserved2);
    }
    // The null tag ends the list, and readFile() relies on it to stop its loop.
    out += char(ValNull);
    writeString(out, QStringLiteral("ENDE"));
    return out;
}

std::optional<QList<TVKTextbaustein>> TVKTextbausteine::readFile(const QString &path, const QString &header,
                                                                 bool *headerMismatch)
{
    // Until the header is read the file counts as some other file.
    if (headerMismatch)
        *headerMismatch = true;
    // Only a regular file is opened: a pipe or device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxFileSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most one byte over the limit, so a file that grew after the size check is still
    // refused.
    const QByteArray data = file.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize)
        return std::nullopt;

    TbsReader in(data);
    const QString head = in.string();
    // Anything that does not open with the header is some other file.
    if (!in.ok() || head != header)
        return std::nullopt;
    // From here on, failures mean a damaged file of this kind rather than a file of some other
    // kind. Import() words its message by this.
    if (headerMismatch)
        *headerMismatch = false;
    if (in.byte() != ValList)
        return std::nullopt;
    QList<TVKTextbaustein> blocks;
    while (in.ok() && in.peekByte() != ValNull) {
        TVKTextbaustein b;
        b.Code = in.string();
        b.Text = in.string();
        b.Area = in.string();
        b.Rating = in.integer();
        b.Reserved1 = in.integer();
        b.Reserved2 = in.integer();
        // A record that failed is not kept. The failure also ends the loop and makes the whole
        // read return nullopt.
        if (in.ok())
            blocks.append(b);
    }
    // This consumes the null tag and then the final string; only their readability is checked.
    in.byte();
    in.string(); // the closing "ENDE"
    if (!in.ok())
        return std::nullopt;
    return blocks;
}

void TVKTextbausteine::Load()
{
    m_loaded = true;
    m_blocks.clear();
    const QFileInfo info(FileName);
    // A symlink counts as present even when it points nowhere, so reading it fails and reports an
    // error rather than seeding the sample file.
    if (info.exists() || info.isSymLink()) {
        if (auto read = readFile(FileName, Header))
            m_blocks = *read;
        else
            dialogs().message(LoadFailedText, DialogIcon::Error);
    } else {
        const QString sample = Prog().ProgramFolder().isEmpty()
                                   ? QString()
                                   : JoinPath(Prog().ProgramFolder(), SampleFileName);
        // The empty collection is saved first because Import() does nothing unless FileName
        // exists. The sample is then merged silently, saved again and reloaded through the normal
        // path. If any step fails, the collection stays empty.
        if (!sample.isEmpty() && QFileInfo(sample).isFile() && Save() == SaveResult::Saved) {
            Import(sample, false);
            if (Save() == SaveResult::Saved) {
                Load();
                return;
            }
        }
    }
    RebuildAreas();
}

TVKTextbausteine::SaveResult TVKTextbausteine::Save()
{
    const QFileInfo target(FileName);
    ForceFolder(target.absolutePath());
    // A target the user protected is not replaced behind their back.
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return SaveResult::CannotCreate;
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
    // write therefore leaves the old file untouched.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return SaveResult::CannotCreate;
    const QByteArray data = encode(Header, m_blocks);
    if (file.write(data) != data.size() || !file.commit()) {
        file.cancelWriting();
        QApplication::beep();
        dialogs().message(WriteFailedText, DialogIcon::Error);
        return SaveResult::WriteFailed;
    }
    return SaveResult::Saved;
}

bool TVKTextbausteine::SaveAndReport()
{
    const SaveResult result = Save();
    // Only the case of a target that cannot be created is reported here. Save() has already shown
    // a message for a failed write.
    if (result == SaveResult::CannotCreate)
        dialogs().message(CannotCreateText, DialogIcon::Error);
    return result == SaveResult::Saved;
}

void TVKTextbausteine::Import(const QString &path, bool showMessages)
{
    // Both the source and the collection's own file must exist.
    if (!QFileInfo::exists(path) || !QFileInfo::exists(FileName))
        return;
    bool foreign = false;
    const auto read = readFile(path, Header, &foreign);
    if (!read) {
        // Nothing is merged from a damaged file, so the collection stays as it was.
        if (showMessages)
            dialogs().message(foreign ? ImportFormatText : LoadFailedText, DialogIcon::Error);
        return;
    }
    int added = 0;
    int updated = 0;
    QHash<QString, int> index = firstIndexOfCodes(m_blocks);
    for (const TVKTextbaustein &imported : *read) {
        // Looks up the first block with the same code; a match is overwritten field by field.
        // Because new codes are added to the index, a code that appears twice in the imported file
        // updates the block it just added.
        const int at = index.value(imported.Code, -1);
        if (at >= 0) {
            TVKTextbaustein &b = m_blocks[at];
            b.Code = imported.Code;
            b.Text = imported.Text;
            b.Area = imported.Area;
            b.Rating = imported.Rating;
            b.Reserved1 = imported.Reserved1;
            b.Reserved2 = imported.Reserved2;
            ++updated;
        } else if (!imported.Text.trimmed().isEmpty()) {
            index.insert(imported.Code, int(m_blocks.size()));
            m_blocks.append(imported);
            m_blocks.last().Marked = false;
            ++added;
        }
    }
    // The merge changes only memory; the caller decides whether to save.
    Sort();
    RebuildAreas();
    QApplication::beep();
    if (showMessages)
        dialogs().message(QString::number(added) + QStringLiteral("  neue(r) Textbaustein(e) eingefügt\r\n")
                              + QString::number(updated)
                              + QStringLiteral("  vorhandene(r) Textbaustein(e) aktualisiert\r\n"),
                          DialogIcon::Information);
}

void TVKTextbausteine::Export()
{
    if (!textBlockWindows().exportChoice)
        return;
    if (const auto choice = textBlockWindows().exportChoice())
        Export(*choice);
}

bool TVKTextbausteine::Export(const TextBlockExportChoice &choice)
{
    if (choice.fileName.isEmpty())
        return false;
    // An empty area or "<alle>" (in any case) selects every area. A rating of 0 selects every
    // rating.
    const bool allAreas = choice.area.isEmpty() || choice.area.compare(QStringLiteral("<alle>"),
                                                                          Qt::CaseInsensitive) == 0;
    TVKTextbausteine target(choice.fileName);
    target.Header = Header;
    for (const TVKTextbaustein &b : std::as_const(m_blocks)) {
        if ((allAreas || b.Area == choice.area) && (choice.rating == 0 || b.Rating == choice.rating)
            && (!choice.markedOnly || b.Marked))
            target.AddOrReplace(b.Code, b.Text, b.Rating, b.Area);
    }
    // Nothing is written when no block matched, and the result is then false.
    return target.count() > 0 && target.SaveAndReport();
}

void TVKTextbausteine::AddOrReplace(const QString &code, const QString &text, int rating, const QString &area)
{
    const int at = IndexOfCode(code);
    TVKTextbaustein *b = nullptr;
    if (at >= 0) {
        b = &m_blocks[at];
    } else {
        m_blocks.append(TVKTextbaustein());
        // The pointer stays valid because nothing is appended after it is taken.
        b = &m_blocks.last();
    }
    b->Code = code;
    b->Text = text;
    b->Area = area;
    b->Rating = rating;
}

void TVKTextbausteine::Sort()
{
    // The stable sort keeps blocks with equal keys in their current order.
    std::stable_sort(m_blocks.begin(), m_blocks.end(), [](const TVKTextbaustein &a, const TVKTextbaustein &b) {
        return sortKey(a) < sortKey(b);
    });
}

bool TVKTextbausteine::Contains(const QString &code) const
{
    return IndexOfCode(code) >= 0;
}

int TVKTextbausteine::IndexOfCode(const QString &code) const
{
    for (int i = 0; i < m_blocks.size(); ++i)
        if (m_blocks.at(i).Code == code)
            return i;
    return -1;
}

QString TVKTextbausteine::TextOfCode(const QString &code) const
{
    const int at = IndexOfCode(code);
    return at >= 0 ? m_blocks.at(at).Text : QString();
}

QString TVKTextbausteine::Expand(const QString &codes) const
{
    if (codes.isEmpty())
        return QString();
    // Codes are joined with '+' and their texts with single blanks. An unknown code adds no text
    // but keeps its blank. For example, "A+zz+B" with texts "x" and "y" gives "x  y".
    const QStringList parts = codes.split(QLatin1Char('+'));
    const QHash<QString, int> index = firstIndexOfCodes(m_blocks);
    QString out;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        const int at = index.value(parts.at(i), -1);
        if (at >= 0)
            out += m_blocks.at(at).Text;
    }
    return out;
}

QString TVKTextbausteine::ResolvePlaceholders(const QString &text) const
{
    const QDate day = today();
    const QLocale german(QLocale::German, QLocale::Germany);
    QString s = text;
    // The named placeholders are replaced before the loop below, which would otherwise remove them
    // as groups without a slash.
    s.replace(QStringLiteral("<Datum>"), day.toString(QStringLiteral("dd.MM.yyyy")));
    s.replace(QStringLiteral("<Jahr>"), day.toString(QStringLiteral("yyyy")));
    s.replace(QStringLiteral("<Monat>"), german.monthName(day.month(), QLocale::LongFormat));
    s.replace(QStringLiteral("<Tag>"), german.dayName(day.dayOfWeek(), QLocale::LongFormat));

    // Each round removes at least the two brackets of a group, so the loop ends; the budget of
    // characters scanned keeps a block with a huge number of groups from freezing the editor.
    qint64 budget = AlternativesBudget;
    while ((budget -= s.size()) >= 0) {
        const qsizetype lt = s.indexOf(QLatin1Char('<'));
        const qsizetype gt = s.indexOf(QLatin1Char('>'));
        // Stops when no '<' is left or when the first '>' comes before the first '<'.
        if (lt < 0 || gt < lt)
            break;
        const QString group = s.mid(lt, gt - lt + 1);
        const QString inner = s.mid(lt + 1, gt - lt - 1);
        const qsizetype slash = inner.indexOf(QLatin1Char('/'));
        // A group keeps the text before its first slash, so "<Herr/Frau>" becomes "Herr" and
        // "<abc>" disappears. Every identical copy of the group is replaced in the same round.
        s.replace(group, slash >= 0 ? inner.left(slash) : QString());
    }
    // Line breaks end up as a lone carriage return.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    return s;
}

QString TVKTextbausteine::TextForCodes(const QString &codes)
{
    // Only the shared collection loads itself. Any other instance is used as it stands.
    if (!m_loaded && this == instance().get())
        Load();
    const QString text = ResolvePlaceholders(Expand(codes));
    // The text moves to the front without duplicates, and the list is cut back to MaxRecent
    // entries.
    m_recent.removeAll(text);
    m_recent.prepend(text);
    while (m_recent.size() > MaxRecent)
        m_recent.removeLast();
    return text;
}

void TVKTextbausteine::RebuildAreas()
{
    Areas.clear();
    for (const TVKTextbaustein &b : std::as_const(m_blocks))
        if (!b.Area.isEmpty() && !Areas.contains(b.Area, Qt::CaseInsensitive))
            Areas.append(b.Area);
}

void TVKTextbausteine::RenameArea(const QString &currentArea)
{
    if (!textBlockWindows().renameChoice || !Prog().CheckAdminPassword())
        return;
    if (const auto names = textBlockWindows().renameChoice(currentArea))
        RenameArea(names->first, names->second);
}

void TVKTextbausteine::RenameArea(const QString &oldArea, const QString &newArea)
{
    // Renaming matches the area exactly, with case, and changes memory only.
    if (newArea.isEmpty() || oldArea == newArea)
        return;
    for (TVKTextbaustein &b : m_blocks)
        if (b.Area == oldArea)
            b.Area = newArea;
    RebuildAreas();
}

void TVKTextbausteine::DeleteArea(const QString &area)
{
    if (!Prog().CheckAdminPassword())
        return;
    for (TVKTextbaustein &b : m_blocks)
        if (b.Area == area)
            b.Area = DeletedArea;
    SaveAndReport();
    Load();
    // The filters are reset, since the area they named may be gone.
    AreaFilter.clear();
    RatingFilter = 0;
}

std::pair<QString, QString> TVKTextbausteine::AskCodeAndInsertText()
{
    if (!textBlockWindows().askCode)
        return {};
    const auto codes = textBlockWindows().askCode();
    if (!codes)
        return {};
    return {*codes, TextForCodes(*codes)};
}

void TVKTextbausteine::EditList()
{
    if (!textBlockWindows().editList)
        return;
    textBlockWindows().editList();
    // Sorts and saves after the list window returns, whatever was changed there.
    Sort();
    SaveAndReport();
}

bool TVKTextbausteine::EditBlock(const QString &code, const QString &text, bool codeFixed, int rating,
                                 const QString &area)
{
    return textBlockWindows().editBlock && textBlockWindows().editBlock(code, text, codeFixed, rating, area);
}

bool TVKTextbausteine::EditBlockAt(int index)
{
    if (index < 0 || index >= count() || !textBlockWindows().editBlockAt)
        return false;
    return textBlockWindows().editBlockAt(index);
}

void TVKTextbausteine::QuickEntry()
{
    if (textBlockWindows().quickEntry)
        textBlockWindows().quickEntry();
}

void TVKTextbausteine::PrintList()
{
    if (textBlockWindows().printList)
        textBlockWindows().printList();
}

TVKTextbausteine &Textbausteine()
{
    // Created on first use and never loaded until needed. resetTextbausteine() swaps in a fresh,
    // unloaded collection.
    if (!instance())
        instance() = std::make_unique<TVKTextbausteine>();
    return *instance();
}

void resetTextbausteine()
{
    instance() = std::make_unique<TVKTextbausteine>();
}

TextBlockWindows &textBlockWindows()
{
    static TextBlockWindows windows;
    return windows;
}
