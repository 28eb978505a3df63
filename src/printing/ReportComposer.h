#pragma once

#include "printing/PreparedReport.h"
#include "printing/ReportTemplate.h"

#include <QHash>
#include <QMap>
#include <QVariant>
#include <functional>
#include <optional>

class ReportDataset;

// The program's answer for an expression name; nullopt leaves the name to the engine.
using ReportValueCallback = std::function<std::optional<QVariant>(const QString &name)>;

// Turns a template, its datasets and the value callback into prepared pages. No painting.
class ReportComposer {
public:
    explicit ReportComposer(const ReportTemplate &report);

    void setValueCallback(ReportValueCallback callback) { m_callback = std::move(callback); }
    // The dataset a master data band walks; overrides the band's own dataset name.
    void bindBand(const QString &bandName, ReportDataset *dataset) { m_bound.insert(bandName, dataset); }
    // Datasets reachable by their name in "[Name.Field]" and in a band's dataset attribute.
    void addDataset(ReportDataset *dataset);
    // Values entered on the template's dialog pages, by field name.
    void setDialogValues(const QMap<QString, QString> &values) { m_dialogValues = values; }

    // Appends the pages of one run to the prepared report.
    void compose(PreparedReport &out);

    // A value as text the way reports print it.
    static QString valueText(const QVariant &value);

private:
    struct Section;
    struct Cursor;
    struct Columns;

    QString evaluate(const QString &name, ReportDataset *dataset);
    QString expand(const QList<TextSegment> &segments, ReportDataset *dataset, QList<TextSegment> *pageText);
    ReportDataset *datasetFor(const ReportBand &band) const;
    const QImage &imageFor(const ReportObject &object);

    void composePage(const ReportPage &page, Cursor &cursor);
    void newPage(const ReportPage &page, Cursor &cursor);
    void finishPage(const ReportPage &page, Cursor &cursor);
    // Builds the band instance; returns its height.
    PreparedBand instantiate(const ReportBand &band, ReportDataset *dataset);
    // Cuts a band instance (band coordinates) at the height: what fits stays, the rest is returned.
    static PreparedBand split(PreparedBand &band, double cut);
    void put(const ReportPage &page, PreparedBand band, Cursor &cursor);
    void place(const ReportPage &page, const ReportBand &band, ReportDataset *dataset, Cursor &cursor);
    // A data band with several columns: beside the record before while the row has room.
    void placeInColumn(const ReportPage &page, const ReportBand &band, ReportDataset *dataset, Cursor &cursor,
                       Columns &columns);
    void walkSection(const ReportPage &page, const Section &section, Cursor &cursor);

    const ReportTemplate &m_report;
    ReportValueCallback m_callback;
    QHash<QString, ReportDataset *> m_bound;
    QHash<QString, ReportDataset *> m_datasets;
    QMap<QString, QString> m_dialogValues;
    QHash<const ReportObject *, QList<TextSegment>> m_segments;
    QHash<const ReportObject *, QImage> m_images;
    QHash<const ReportObject *, QByteArray> m_svgs;
    PreparedReport *m_out = nullptr;
};
