/*
 * Helpers for golden report tests: paths resolved below the printing tests' source folder, and
 * ReportTestData, which turns one JSON case into in-memory tables, value callbacks and dialog
 * answers. load must come before compose. It parses the JSON, builds one MemoryTable per entry in
 * "datasets" and wraps each in a MemoryTableDataset that keeps a pointer to it. m_tables owns
 * those tables, so the datasets stay valid only while the object lives. compose hands the datasets
 * to a Report and prepares it once per run, with a fresh callback each time.
 */
#include "ReportTestData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

QString testPath(const QString &relativePath)
{
    // PRINTING_TEST_DIR is a string literal macro, joined at compile time with the slash.
    return QStringLiteral(PRINTING_TEST_DIR "/") + relativePath;
}

QByteArray readTestFile(const QString &relativePath)
{
    QFile f(testPath(relativePath));
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ReportTestData::load(const QString &path, QString *error)
{
    QFile f(path);
    // error is dereferenced on failure, so callers must pass a valid pointer.
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (!doc.isObject()) {
        *error = pe.errorString();
        return false;
    }
    m_data = doc.object();
    // Each dataset entry supplies a table name, field names and rows; the table is opened before
    // rows are appended.
    for (const QJsonValue &v : m_data.value(QStringLiteral("datasets")).toArray()) {
        const QJsonObject d = v.toObject();
        QList<MemoryTable::Field> fields;
        for (const QJsonValue &name : d.value(QStringLiteral("fields")).toArray())
            fields.append({name.toString()});
        auto table = std::make_unique<MemoryTable>(d.value(QStringLiteral("name")).toString(), fields);
        table->open();
        for (const QJsonValue &row : d.value(QStringLiteral("rows")).toArray())
            table->append(row.toArray().toVariantList());
        // The dataset keeps the raw table pointer; moving the unique_ptr into m_tables afterwards
        // does not move the table, so the pointer stays valid.
        m_datasets.push_back(std::make_unique<MemoryTableDataset>(table.get()));
        m_tables.push_back(std::move(table));
    }
    return true;
}

int ReportTestData::runs() const
{
    const QJsonArray runs = m_data.value(QStringLiteral("runs")).toArray();
    // A missing or empty "runs" list still means one composition.
    return runs.isEmpty() ? 1 : int(runs.size());
}

ReportValueCallback ReportTestData::callback(int run) const
{
    // Top-level values are copied first, and the run's own values then replace those with the same
    // name; an out-of-range run gives an undefined entry and adds nothing.
    QVariantMap values = m_data.value(QStringLiteral("values")).toObject().toVariantMap();
    const QVariantMap runValues =
        m_data.value(QStringLiteral("runs")).toArray().at(run).toObject().value(QStringLiteral("values")).toObject().toVariantMap();
    for (auto it = runValues.cbegin(); it != runValues.cend(); ++it)
        values.insert(it.key(), it.value());
    const QVariantList throws = m_data.value(QStringLiteral("throws")).toArray().toVariantList();
    QStringList failing;
    for (const QVariant &t : throws)
        failing << t.toString();
    // The lambda keeps copies of the maps; names listed under "throws" raise an exception, and
    // unknown names give nullopt.
    return [values, failing](const QString &name) -> std::optional<QVariant> {
        if (failing.contains(name))
            throw std::runtime_error("lookup failed");
        const auto it = values.constFind(name);
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    };
}

QString ReportTestData::compose(Report &report)
{
    const QVariantMap answers = m_data.value(QStringLiteral("dialog")).toObject().toVariantMap();
    // The static asker fills every dialog page with the same answers from "dialog" and always
    // confirms.
    Report::setDialogAsker([answers](const DialogPage &, QMap<QString, QString> &values) {
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            values.insert(it.key(), it.value().toString());
        return true;
    });
    for (const auto &d : m_datasets)
        report.addDataset(d.get());
    for (int run = 0; run < runs(); ++run) {
        report.setValueCallback(callback(run));
        // Only the first run passes true to prepare; a refused run ends the composition with the
        // marker text.
        if (!report.prepare(run == 0))
            return QStringLiteral("(abgebrochen)");
    }
    // The static asker is cleared so later reports do not use this case's answers.
    Report::setDialogAsker(nullptr);
    return report.prepared().textDump();
}
