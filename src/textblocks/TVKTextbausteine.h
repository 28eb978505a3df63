#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// One text block: a phrase found by its short code.
struct TVKTextbaustein {
    bool Marked = false; // star mark of the table; never stored
    QString Code;
    QString Text;
    QString Area;
    int Rating = 0;
    int Reserved1 = 0;
    int Reserved2 = 0;
};

// Result of the export dialog.
struct TextBlockExportChoice {
    QString area;
    QString fileName;
    int rating = 0;
    bool markedOnly = false;
};

// The windows the collection opens; installed by the window code, replaceable by tests.
// An empty function means the window is not available and the operation does nothing.
struct TextBlockWindows {
    std::function<void()> editList;
    std::function<bool(const QString &code, const QString &text, bool codeFixed, int rating,
                       const QString &area)> editBlock;
    std::function<bool(int index)> editBlockAt;
    std::function<std::optional<QString>()> askCode;
    std::function<std::optional<TextBlockExportChoice>()> exportChoice;
    // Old and new area name (both trimmed), or nothing when cancelled.
    std::function<std::optional<std::pair<QString, QString>>(const QString &currentArea)> renameChoice;
    std::function<void()> quickEntry;
    std::function<void()> printList;
};

// The user's collection of text blocks and its file (*.tbs).
class TVKTextbausteine {
public:
    enum class SaveResult { Saved, CannotCreate, WriteFailed };

    static inline const QString FormatHeader = QStringLiteral("Textbausteine - V1");
    static inline const QString DefaultFileName = QStringLiteral("TVK-Textbausteine.tbs");
    static inline const QString SampleFileName = QStringLiteral("Mustertextbausteine.tbs");
    static inline const QString DeletedArea = QStringLiteral("*DEL*");
    static inline const QString LoadFailedText = QStringLiteral(
        "Fehler: Die Textbausteindatei konnte nicht vollständig eingelesen werden, weil sie beschädigt "
        "ist oder ein ungültige Format hat.");
    static inline const QString WriteFailedText = QStringLiteral(
        "Die Textbausteindatei konnte nicht gespeichert werden!\r\rVermutlich besitzen Sie nicht die "
        "erforderlichen Zugriffsrechte.\rWenden Sie sich an den Administrator.");
    static inline const QString CannotCreateText = QStringLiteral(
        "Textbausteine konnten nicht gespeichert werden. (Textbausteindatei schreibgeschützt oder nicht "
        "freigegeben)");
    static inline const QString ImportFormatText = QStringLiteral("ungültiges Format der Textbausteindatei");

    // A collection stored in fileName; empty = the user's documents folder + DefaultFileName.
    explicit TVKTextbausteine(const QString &fileName = QString());

    QString Header = FormatHeader;
    QString FileName;
    QString AreaFilter;
    int RatingFilter = 0;
    QStringList Areas;

    QList<TVKTextbaustein> &blocks() { return m_blocks; }
    const QList<TVKTextbaustein> &blocks() const { return m_blocks; }
    int count() const { return int(m_blocks.size()); }
    // True once Load ran in this program run.
    bool loaded() const { return m_loaded; }

    void Load();
    SaveResult Save();
    // Save for commands without a window of their own: a file that cannot be created is reported too.
    bool SaveAndReport();
    void Import(const QString &path, bool showMessages);
    void Export();
    // Writes the matching blocks to choice.fileName; false when nothing was written.
    bool Export(const TextBlockExportChoice &choice);
    void AddOrReplace(const QString &code, const QString &text, int rating, const QString &area);
    void Sort();
    bool Contains(const QString &code) const;
    int IndexOfCode(const QString &code) const;
    QString TextOfCode(const QString &code) const;
    QString Expand(const QString &codes) const;
    QString ResolvePlaceholders(const QString &text) const;
    QString TextForCodes(const QString &codes);
    void RebuildAreas();
    void RenameArea(const QString &currentArea);
    void RenameArea(const QString &oldArea, const QString &newArea);
    void DeleteArea(const QString &area);
    // The typed code expression and its text; both empty when cancelled.
    std::pair<QString, QString> AskCodeAndInsertText();
    void EditList();
    bool EditBlock(const QString &code, const QString &text, bool codeFixed, int rating, const QString &area);
    bool EditBlockAt(int index);
    void QuickEntry();
    void PrintList();

    // Most recent first, at most 20.
    const QStringList &recentTexts() const { return m_recent; }

    // Parses a text-block file; nullopt when it is damaged or not one (a different header included).
    static std::optional<QList<TVKTextbaustein>> readFile(const QString &path, const QString &header,
                                                          bool *headerMismatch = nullptr);
    static QByteArray encode(const QString &header, const QList<TVKTextbaustein> &blocks);

    // "Today" for the placeholders; replaceable by tests.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

private:
    QList<TVKTextbaustein> m_blocks;
    QStringList m_recent;
    bool m_loaded = false;
};

TVKTextbausteine &Textbausteine();
// Replaces the working collection with a fresh one (tests, start-up).
void resetTextbausteine();
TextBlockWindows &textBlockWindows();
