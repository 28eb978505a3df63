#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

// The object model of a report template (*.fr3). All lengths are millimetres.
// Every attribute the file can hold has a field here, so a designer can load, change and save a
// template without losing anything.

enum class BandType {
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    Footer,
    ReportSummary,
    PageFooter,
};

enum class ObjectKind { Text, Line, Rect, Picture, CheckBox };

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

// Frame sides of a text or rectangle.
enum FrameSide : unsigned { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8,
                            FrameAll = 15 };

struct TextStyle {
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 10.0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    double padding = 0.5;

    bool operator==(const TextStyle &) const = default;
};

struct FrameStyle {
    unsigned sides = FrameNone;
    double width = 0.2;
    QColor color = Qt::black;
    QColor fill; // invalid: no fill

    bool operator==(const FrameStyle &) const = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double x = 0, y = 0, width = 0, height = 0;

    // Text: literal text with [expressions]; dataField names a field of the band's dataset instead.
    QString text;
    QString dataField;
    TextStyle style;
    bool canGrow = false; // the object (and its band) grows with its text

    FrameStyle frame;     // text and rectangle; line uses width and color

    // Picture: a file beside the template, or embedded data.
    QString pictureFile;
    QByteArray pictureData;
    QString pictureFormat; // "png", "jpg", "bmp", "svg" for embedded data
    bool keepAspect = true;

    // Check box.
    bool checked = false;
    int tag = 0;

    bool operator==(const ReportObject &) const = default;
};

struct ReportBand {
    BandType type = BandType::MasterData;
    QString name;
    double height = 0;
    QString dataset;   // master data: name of the dataset it walks
    QString condition; // group header: expression whose change starts a new group
    bool startNewPage = false;
    bool printOnFirstPage = true; // page header and footer
    // Master data in columns (labels on a sheet): records fill a row from left to right.
    int columns = 1;
    double columnWidth = 0; // 0: the page's width shared equally
    QList<ReportObject> objects;

    bool operator==(const ReportBand &) const = default;
};

struct ReportPage {
    QString name;
    // The page as it is laid out; wider than high means landscape paper.
    double width = 210, height = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QList<ReportBand> bands;

    QSizeF size() const { return QSizeF(width, height); }
    bool isLandscape() const { return width > height; }
    bool operator==(const ReportPage &) const = default;
};

enum class DialogFieldKind { Text, Date, Time };

struct DialogField {
    QString name;
    QString label;
    DialogFieldKind kind = DialogFieldKind::Text;
    // Default value; for dates "heute" means today, for times "jetzt" means now.
    QString defaultValue;

    bool operator==(const DialogField &) const = default;
};

// A page of entry fields asked before composing; its values print by field name.
struct DialogPage {
    QString name;
    QString caption;
    QList<DialogField> fields;

    bool operator==(const DialogPage &) const = default;
};

struct ReportTemplate {
    QString name;
    QString description;
    QList<DialogPage> dialogs;
    QList<ReportPage> pages;

    // Folder of the template file; pictures named by file are found there. Not stored.
    QString folder;

    bool isEmpty() const { return pages.isEmpty() && dialogs.isEmpty(); }
    ReportBand *findBand(const QString &name);
    const ReportBand *findBand(const QString &name) const;
    bool operator==(const ReportTemplate &o) const
    {
        return name == o.name && description == o.description && dialogs == o.dialogs && pages == o.pages;
    }
};

QString bandTypeName(BandType type);
