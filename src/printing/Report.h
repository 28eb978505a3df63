#pragma once

#include "printing/PreparedReport.h"
#include "printing/ReportComposer.h"
#include "printing/ReportOutput.h"
#include "printing/ReportTemplate.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <functional>

class ReportDataset;
class QPrinter;

// One report as the program drives it: load a template, bind data, answer values, prepare pages,
// then show, print or export them.
class Report {
public:
    // Asks the values of a dialog page; false when the user cancels. values holds the defaults
    // on entry. Tests replace it.
    using DialogAsker = std::function<bool(const DialogPage &page, QMap<QString, QString> &values)>;
    static void setDialogAsker(DialogAsker asker);

    // A missing file is no error: the report stays empty. A broken file gives false and errorText().
    bool loadFromFile(const QString &path);
    // Built-in templates live in the resources under ":/reports/"; names compare without regard to case.
    bool loadBuiltin(const QString &name);
    bool loadFromData(const QByteArray &xml, const QString &folder = QString());
    QString errorText() const { return m_error; }

    ReportTemplate &reportTemplate() { return m_template; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    bool isEmpty() const { return m_template.isEmpty(); }

    // The band of that name, or nullptr.
    ReportBand *findBand(const QString &name) { return m_template.findBand(name); }
    // Binds a master data band (and the fields inside it) to the dataset; false when the band is
    // missing or no master data band.
    bool bindBand(const QString &name, ReportDataset *dataset);
    // Makes a dataset reachable by its own name.
    void addDataset(ReportDataset *dataset);
    void setValueCallback(ReportValueCallback callback) { m_callback = std::move(callback); }

    // Asks the dialog pages, then composes; clear=false appends to the pages prepared before.
    // Appending runs reuse the answers given once (one question for a whole batch).
    // False when a dialog was cancelled (the pages stay as they were).
    bool prepare(bool clear = true);
    // The values the dialog pages were last answered with.
    const QMap<QString, QString> &dialogValues() const { return m_dialogValues; }

    PreparedReport &prepared() { return m_prepared; }
    const PreparedReport &prepared() const { return m_prepared; }

    // Writes the template (as a designer changed it) to the file, replacing it only when complete.
    bool saveToFile(const QString &path);

    bool exportPdf(const QString &path, const PdfOptions &options) const;
    bool print(QPrinter &printer, const PrintOptions &options) const;

    // The defaults a dialog field starts with ("heute", "jetzt" resolved).
    static QString defaultValue(const DialogField &field);

private:
    bool askDialogs();

    ReportTemplate m_template;
    QString m_error;
    QHash<QString, ReportDataset *> m_bindings;
    QList<ReportDataset *> m_datasets;
    ReportValueCallback m_callback;
    QMap<QString, QString> m_dialogValues;
    bool m_dialogsAnswered = false;
    PreparedReport m_prepared;
};
