/*
 * Loads a report template from a file, a built-in resource or raw XML, keeps the datasets and band
 * bindings given to it, and composes prepared pages with ReportComposer for preview, PDF export or
 * printing. The usual order is load, then bindBand/addDataset/setValueCallback, then prepare, then
 * exportPdf or print. Dialog answers are cached in m_dialogValues with the m_dialogsAnswered flag,
 * so appending runs reuse one set of answers. Each load resets the error, the prepared pages and
 * that flag.
 */
#include "printing/Report.h"

#include "printing/ReportDialog.h"
#include "printing/TemplateXml.h"
#include "util/Dates.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>

namespace {

// A function-local static, built on first call, so the asker starts as ReportDialog::ask and lasts
// for the whole program.
Report::DialogAsker &asker()
{
    static Report::DialogAsker a = [](const DialogPage &page, QMap<QString, QString> &values) {
        return ReportDialog::ask(page, values);
    };
    return a;
}

const qint64 MaxTemplateSize = 64 * 1024 * 1024;

} // namespace

void Report::setDialogAsker(DialogAsker a)
{
    // Passing an empty function restores the default dialog, so a test can undo its replacement.
    asker() = a ? std::move(a) : [](const DialogPage &page, QMap<QString, QString> &values) {
        return ReportDialog::ask(page, values);
    };
}

bool Report::loadFromData(const QByteArray &xml, const QString &folder)
{
    m_error.clear();
    m_prepared.clear();
    // Cleared so the next prepare asks the new template's dialogs even when it appends.
    m_dialogsAnswered = false;
    const TemplateXml::ReadResult r = TemplateXml::read(xml, m_template);
    if (!r.ok) {
        m_error = r.error;
        return false;
    }
    // Set only on success; imageFor resolves picture files relative to this folder and reads none
    // when it is empty.
    m_template.folder = folder;
    return true;
}

bool Report::loadFromFile(const QString &path)
{
    // Reset before the existence check, so a missing file returns true with an empty template and
    // isEmpty() is true.
    m_template = ReportTemplate();
    m_prepared.clear();
    m_error.clear();
    QFile f(path);
    if (!f.exists())
        return true;
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo(path).isDir()) {
        m_error = QStringLiteral("Das Formular „%1“ kann nicht gelesen werden.").arg(name);
        return false;
    }
    if (f.size() > MaxTemplateSize) {
        m_error = QStringLiteral("Das Formular „%1“ ist zu groß.").arg(name);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Das Formular „%1“ kann nicht gelesen werden.").arg(name);
        return false;
    }
    // The parser's message gets the file name put in front of it.
    if (!loadFromData(f.readAll(), QFileInfo(path).absolutePath())) {
        m_error = QStringLiteral("Fehler im Formular „%1“, %2").arg(name, m_error);
        return false;
    }
    return true;
}

bool Report::loadBuiltin(const QString &name)
{
    // The program's list templates, then the built-in copies of the forms folder's files.
    QStringList paths;
    // ":/reports" is searched before ":/forms", and the first match returns, so a list template
    // wins over a form of the same name.
    for (const QString &folder : {QStringLiteral(":/reports"), QStringLiteral(":/forms")}) {
        QDirIterator it(folder);
        while (it.hasNext())
            paths << it.next();
    }
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo info(path);
        // Only .fr3 files count; "Rechnung" and "Rechnung.fr3" both match a file Rechnung.fr3.
        if (info.suffix().compare(QLatin1String("fr3"), Qt::CaseInsensitive) != 0)
            continue;
        if (info.fileName().compare(name, Qt::CaseInsensitive) == 0
            || info.completeBaseName().compare(name, Qt::CaseInsensitive) == 0) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                break;
            // Loaded with no folder, so pictures referenced by file name stay empty.
            if (!loadFromData(f.readAll())) {
                m_error = QStringLiteral("Fehler im eingebauten Formular „%1“, %2").arg(name, m_error);
                return false;
            }
            return true;
        }
    }
    // No match ends like a missing file: an empty template and true.
    m_template = ReportTemplate();
    m_prepared.clear();
    return true;
}

bool Report::bindBand(const QString &name, ReportDataset *dataset)
{
    const ReportBand *band = findBand(name);
    if (!band || band->type != BandType::MasterData)
        return false;
    // Binding the same band again replaces its dataset.
    m_bindings.insert(name, dataset);
    return true;
}

void Report::addDataset(ReportDataset *dataset)
{
    if (dataset && !m_datasets.contains(dataset))
        m_datasets.append(dataset);
}

QString Report::defaultValue(const DialogField &field)
{
    const QString d = field.defaultValue.trimmed();
    // The keywords are matched trimmed and without case; any other default is returned exactly as
    // stored.
    if (field.kind == DialogFieldKind::Date && d.compare(QLatin1String("heute"), Qt::CaseInsensitive) == 0)
        return DateText(QDate::currentDate());
    if (field.kind == DialogFieldKind::Time && d.compare(QLatin1String("jetzt"), Qt::CaseInsensitive) == 0)
        return QTime::currentTime().toString(QStringLiteral("HH:mm"));
    return field.defaultValue;
}

bool Report::askDialogs()
{
    m_dialogsAnswered = false;
    m_dialogValues.clear();
    // All pages' answers go into one map, so a field name on a later page overwrites an earlier
    // one. A cancel returns at once and leaves the answers of earlier pages in the map.
    for (const DialogPage &page : m_template.dialogs) {
        QMap<QString, QString> values;
        for (const DialogField &f : page.fields)
            values.insert(f.name, defaultValue(f));
        if (!asker()(page, values))
            return false;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_dialogValues.insert(it.key(), it.value());
    }
    return true;
}

bool Report::prepare(bool clear)
{
    // clear=true always asks again; clear=false asks only the first time. A batch of ten invoices
    // thus asks once and appends ten runs.
    if (clear || !m_dialogsAnswered) {
        if (!askDialogs())
            return false;
        m_dialogsAnswered = true;
    }
    // Cleared only after the dialogs succeeded, so a cancel keeps the old pages.
    if (clear)
        m_prepared.clear();
    ReportComposer composer(m_template);
    composer.setValueCallback(m_callback);
    for (ReportDataset *d : m_datasets)
        composer.addDataset(d);
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        composer.bindBand(it.key(), it.value());
        // Bound datasets are also registered by name, so expressions such as "Name.Feld" reach
        // them.
        composer.addDataset(it.value());
    }
    composer.setDialogValues(m_dialogValues);
    composer.compose(m_prepared);
    return true;
}

bool Report::saveToFile(const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(TemplateXml::write(m_template)) < 0 || !f.commit()) {
        m_error = QStringLiteral("Das Formular „%1“ kann nicht gespeichert werden.").arg(QFileInfo(path).fileName());
        return false;
    }
    // Pictures now resolve relative to where the template was saved.
    m_template.folder = QFileInfo(path).absolutePath();
    return true;
}

bool Report::exportPdf(const QString &path, const PdfOptions &options) const
{
    return ReportOutput::writePdf(m_prepared, path, options);
}

bool Report::print(QPrinter &printer, const PrintOptions &options) const
{
    return ReportOutput::print(m_prepared, printer, options);
}
