/*
 * Presents one table as a scrollable, editable record cursor over a DbConnection: rows are
 * addressed by position in an order built from a chosen index plus the AutoInc ID, under an
 * optional SQL filter. Rows are fetched in windows into a position-keyed cache, each window read
 * by keyset seeking from the nearest cached row, the start or the end, with OFFSET covering only
 * the gap; a row's position is found by counting the rows before it. Navigation moves m_pos and
 * copies the row into m_current, emitting change signals. Editing runs Browse, then edit() or
 * insert(), setValue() into a buffer, then post() or cancel(). post() and remove() re-read the row
 * inside a transaction, refuse with RecordChanged when another writer changed it, then relocate by
 * ID, with optional handlers deciding retry, abort or rethrow.
 */
#include "db/DbDataset.h"

#include "db/DbQuery.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// Stored text forms of dates and timestamps: normalize() writes them and toDate()/toDateTime()
// parse them, so both sides must keep the same formats.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Quotes an SQL identifier for table and column names by wrapping it in double quotes and doubling
// any inner quote, so a"b becomes "a""b".
QString q(const QString &ident)
{
    QString s = ident;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Calls made in the wrong state (closed, editing, not editing) all report DbCode::InvalidState.
DbError stateError(const QString &what)
{
    return DbError(DbCode::InvalidState, what);
}


} // namespace

DbDataset::DbDataset(DbConnection &db, const QString &tableName, QObject *parent)
    : QObject(parent), m_db(db), m_table(tableName)
{
}

DbDataset::~DbDataset()
{
    // Sets the field directly instead of calling setState(), so no stateChanged signal goes out
    // from an object being destroyed.
    m_state = State::Inactive; // no events while being destroyed
}

void DbDataset::setTableName(const QString &tableName)
{
    // Renaming is refused while open because the loaded definition, sort order and cached rows all
    // belong to the current table.
    if (isOpen())
        throw stateError(QStringLiteral("Die Tabelle ist geöffnet: %1").arg(m_table));
    m_table = tableName;
}

void DbDataset::open()
{
    if (isOpen())
        return;
    // Field lookup keys are lower-cased here, which makes fieldIndex() and every name-based
    // accessor case-insensitive.
    m_def = m_db.tableDef(m_table);
    m_fieldByName.clear();
    for (int i = 0; i < m_def.fields.size(); ++i)
        m_fieldByName.insert(m_def.fields[i].name.toLower(), i);
    m_idField = -1;
    // Each AutoInc field found overwrites m_idField, so with several the last one becomes the ID;
    // order tie-breaks, relocation and all writes key on it, which is why a table without one
    // cannot be opened.
    for (int i = 0; i < m_def.fields.size(); ++i)
        if (m_def.fields[i].type == FieldType::AutoInc)
            m_idField = i;
    if (m_idField < 0)
        throw DbError(DbCode::FieldNotFound, QStringLiteral("Tabelle %1 hat kein AutoInc-Feld").arg(m_table));
    // An unknown index name stored while closed throws here, before setState(), so the dataset
    // stays Inactive.
    buildOrder();
    resetCache();
    setState(State::Browse);
    Q_EMIT rowsReset();
    // first() needs the Browse state set just above; it fetches the first window and sets BOF and
    // EOF.
    first();
}

void DbDataset::close()
{
    if (!isOpen())
        return;
    // The callback runs while the current row and values are still readable.
    if (onBeforeClose)
        onBeforeClose(*this);
    resetCache();
    m_buffer.clear();
    m_original.clear();
    m_current.clear();
    m_pos = -1;
    // A closed dataset reports both BOF and EOF, like an empty result.
    m_eof = m_bof = true;
    setState(State::Inactive);
    Q_EMIT rowsReset();
}

void DbDataset::setState(State s)
{
    // Signals only on a real change of state.
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

int DbDataset::fieldIndex(const QString &name) const
{
    // Returns -1 for an unknown name; fieldOrThrow() turns that into FieldNotFound.
    return m_fieldByName.value(name.toLower(), -1);
}

int DbDataset::fieldOrThrow(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(DbCode::FieldNotFound, QStringLiteral("Feld nicht gefunden: %1.%2").arg(m_table, name));
    return i;
}

void DbDataset::requireOpen() const
{
    if (!isOpen())
        throw stateError(QStringLiteral("Die Tabelle ist nicht geöffnet: %1").arg(m_table));
}

void DbDataset::requireBrowse() const
{
    requireOpen();
    // Only Browse passes; navigation in Edit or Insert would drop the unposted buffer.
    if (m_state != State::Browse)
        throw stateError(QStringLiteral("Die Tabelle %1 wird gerade bearbeitet").arg(m_table));
}

// ---- Order and filter --------------------------------------------------------------------------

void DbDataset::setIndexName(const QString &indexName)
{
    // While closed only the name is stored; open() validates it through buildOrder().
    if (!isOpen()) {
        m_indexName = indexName;
        return;
    }
    // The name is checked before the state, so an unknown index is reported as FieldNotFound even
    // while editing.
    if (!indexName.isEmpty() && !m_def.findIndex(indexName))
        throw DbError(DbCode::FieldNotFound, QStringLiteral("Index nicht gefunden: %1.%2").arg(m_table, indexName));
    requireBrowse();
    const QString old = m_indexName;
    m_indexName = indexName;
    buildOrder();
    // Keeps the current record in view under the new order: relocate() finds its new position by
    // ID, or falls back to position 0 when there is no current row.
    relocate(m_pos >= 0 ? currentId() : 0, 0);
    Q_UNUSED(old);
}

void DbDataset::buildOrder()
{
    // The three parallel lists (column names, directions, field indexes) form the sort key that
    // orderBy(), afterArms() and positionOf() read in step; ending every key with the ID makes the
    // order total, so any row can serve as an anchor. The index's descending flag applies to all
    // its fields alike.
    m_orderFields.clear();
    m_orderDesc.clear();
    m_orderFieldIdx.clear();
    if (!m_indexName.isEmpty()) {
        const IndexDef *ix = m_def.findIndex(m_indexName);
        if (!ix)
            throw DbError(DbCode::FieldNotFound, QStringLiteral("Index nicht gefunden: %1.%2").arg(m_table, m_indexName));
        // Replaces the caller's spelling by the name stored in the definition.
        m_indexName = ix->name;
        for (const QString &f : ix->fields) {
            const int i = fieldOrThrow(f);
            // The ID is skipped inside the index because it is appended last anyway; listing it
            // twice would only add a redundant comparison.
            if (i == m_idField)
                continue;
            m_orderFields << m_def.fields[i].name;
            m_orderDesc << ix->descending;
            m_orderFieldIdx << i;
        }
    }
    // ID breaks ties (ascending, as SQLite keeps the rowid in every index).
    m_orderFields << m_def.fields[m_idField].name;
    m_orderDesc << false;
    m_orderFieldIdx << m_idField;
}

// The condition is raw SQL put in parentheses inside WHERE; its named parameters are bound from
// params by bindAll(). Changing it while open drops cache and count and moves to the first row,
// since positions under the old filter no longer hold.
void DbDataset::setFilter(const QString &condition, const QVariantMap &params)
{
    if (isOpen())
        requireBrowse();
    m_filter = condition.trimmed();
    m_filterParams = params;
    if (isOpen()) {
        resetCache();
        Q_EMIT rowsReset();
        first();
    }
}

QString DbDataset::selectList() const
{
    QStringList cols;
    // Columns in definition order, so readRow() can take result column i as field i.
    for (const FieldDef &f : m_def.fields)
        cols << q(f.name);
    return cols.join(QLatin1Char(','));
}

// ANDs the user filter with an extra condition, each in parentheses so an OR inside either keeps
// its meaning; empty when both are empty.
QString DbDataset::whereFilter(const QString &extra) const
{
    QStringList parts;
    if (!m_filter.isEmpty())
        parts << QLatin1Char('(') + m_filter + QLatin1Char(')');
    if (!extra.isEmpty())
        parts << QLatin1Char('(') + extra + QLatin1Char(')');
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QString DbDataset::orderBy(bool reversed) const
{
    QStringList parts;
    for (int i = 0; i < m_orderFields.size(); ++i)
        parts << q(m_orderFields[i]) + ((m_orderDesc[i] != reversed) ? QStringLiteral(" DESC") : QString());
    return QStringLiteral(" ORDER BY ") + parts.join(QLatin1Char(','));
}

// Conditions for "rows after the anchor in the (possibly reversed) order". NULL sorts first in
// SQLite. Returns one condition, or two whose results follow each other (non-NULL part, then the
// NULL group of the leading field) so that each can seek on the index.
QStringList DbDataset::afterArms(const Row *anchor, bool reversed, QVariantMap &params) const
{
    // Without an anchor every row qualifies: one empty condition, so whereFilter() adds only the
    // user filter.
    if (!anchor)
        return {QString()};
    QStringList ors;
    QStringList eqs;
    // Builds the lexicographic comparison: arm i says fields 0..i-1 equal the anchor and field i
    // lies beyond it. Example with name ASC, id ASC and anchor ('B', 5): (name > :_k0) OR (name =
    // :_k0 AND id > :_k1).
    for (int i = 0; i < m_orderFields.size(); ++i) {
        const QString col = q(m_orderFields[i]);
        const QVariant v = anchor->at(m_orderFieldIdx[i]);
        const QString p = QStringLiteral(":_k%1").arg(i);
        // A NULL anchor value is never bound; its conditions use IS NULL or IS NOT NULL, so that
        // parameter name never appears in the SQL and bindAll() does not miss it.
        if (!v.isNull())
            params.insert(p.mid(1), v);
        // True when the field effectively runs ascending in this direction, where NULL comes first
        // and later rows have greater values.
        const bool greater = !(m_orderDesc[i] != reversed);
        QString cmp;
        // Ascending: after a value only greater values follow; after NULL every non-NULL value
        // does.
        if (greater)
            cmp = v.isNull() ? col + QStringLiteral(" IS NOT NULL") : col + QStringLiteral(" > ") + p;
        else if (!v.isNull())
            cmp = QStringLiteral("(") + col + QStringLiteral(" < ") + p + QStringLiteral(" OR ") + col + QStringLiteral(" IS NULL)");
        // cmp stays empty only when descending from a NULL value, since nothing follows the NULL
        // group in this field; the field then only joins the equality prefix.
        if (!cmp.isEmpty())
            ors << (eqs.isEmpty() ? cmp : eqs.join(QStringLiteral(" AND ")) + QStringLiteral(" AND ") + cmp);
        eqs << (v.isNull() ? col + QStringLiteral(" IS NULL") : col + QStringLiteral(" = ") + p);
    }
    // With no arm no row can follow, and the constant 0 makes the WHERE false.
    const QString e = ors.isEmpty() ? QStringLiteral("0") : QLatin1Char('(') + ors.join(QStringLiteral(") OR (")) + QLatin1Char(')');
    // Seek hints on the leading field (implied by e).
    const QString c0 = q(m_orderFields[0]);
    const QVariant v0 = anchor->at(m_orderFieldIdx[0]);
    const bool greater0 = !(m_orderDesc[0] != reversed);
    // The leading-field bound repeats what e implies in a form the engine can seek on; ascending
    // from a value needs one range, ascending from NULL none.
    if (greater0) {
        if (v0.isNull())
            return {e};
        return {c0 + QStringLiteral(" >= :_k0 AND (") + e + QLatin1Char(')')};
    }
    // Descending, the rows after the anchor are the smaller values followed by the NULL group,
    // which no single range covers, so two conditions are returned in that order; from a NULL
    // anchor only the NULL group remains.
    if (v0.isNull())
        return {c0 + QStringLiteral(" IS NULL AND (") + e + QLatin1Char(')')};
    return {c0 + QStringLiteral(" <= :_k0 AND (") + e + QLatin1Char(')'),
            c0 + QStringLiteral(" IS NULL AND (") + e + QLatin1Char(')')};
}

void DbDataset::bindAll(DbQuery &query, const QVariantMap &params) const
{
    // Tries an exact name first, then a case-insensitive match, so a parameter written :Name still
    // finds a value under "name". A parameter without any value throws FieldNotFound.
    const QStringList names = query.parameterNames();
    for (const QString &n : names) {
        auto it = params.constFind(n);
        if (it == params.constEnd()) {
            for (auto j = params.constBegin(); j != params.constEnd(); ++j)
                if (j.key().compare(n, Qt::CaseInsensitive) == 0) { it = j; break; }
        }
        if (it == params.constEnd())
            throw DbError(DbCode::FieldNotFound, QStringLiteral("Filterparameter ohne Wert: %1").arg(n));
        query.bind(n, it.value());
    }
}

DbDataset::Row DbDataset::readRow(const DbQuery &query) const
{
    // Relies on selectList() order: result column i is field i.
    Row r(m_def.fields.size());
    for (int i = 0; i < r.size(); ++i)
        r[i] = query.value(i);
    return r;
}

QVector<DbDataset::Row> DbDataset::fetchRows(const Row *anchor, bool reversed, qint64 offset, int limit)
{
    // Reads up to limit rows following anchor in the chosen direction after skipping offset of
    // them; with no anchor it starts at the first row, or the last when reversed.
    QVariantMap params = m_filterParams;
    const QStringList arms = afterArms(anchor, reversed, params);
    QString sql;
    const QString order = orderBy(reversed);
    // One condition: a plain ORDER BY with LIMIT and OFFSET.
    if (arms.size() == 1) {
        sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + q(m_table) + whereFilter(arms[0])
            + order + QStringLiteral(" LIMIT :_lim OFFSET :_off");
        params.insert(QStringLiteral("_lim"), qint64(limit));
        params.insert(QStringLiteral("_off"), offset);
    } else {
        // With two conditions each sub-select is ordered and capped at offset+limit rows, all the
        // outer LIMIT/OFFSET can reach, relying on UNION ALL to return the first part's rows
        // before the second's. Example: offset 20 and limit 50 let each part yield at most 70
        // rows.
        QStringList parts;
        for (const QString &arm : arms)
            parts << QStringLiteral("SELECT * FROM (SELECT ") + selectList() + QStringLiteral(" FROM ") + q(m_table)
                    + whereFilter(arm) + order + QStringLiteral(" LIMIT :_inner)");
        sql = parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" LIMIT :_lim OFFSET :_off");
        params.insert(QStringLiteral("_inner"), offset + limit);
        params.insert(QStringLiteral("_lim"), qint64(limit));
        params.insert(QStringLiteral("_off"), offset);
    }
    DbQuery query(m_db, sql);
    bindAll(query, params);
    QVector<Row> rows;
    rows.reserve(limit);
    for (query.open(); !query.eof(); query.next())
        rows << readRow(query);
    return rows;
}

qint64 DbDataset::positionOf(const Row &row)
{
    // Rows before `row` = rows after it in the reversed order.
    QVariantMap params = m_filterParams;
    const QStringList arms = afterArms(&row, true, params);
    QStringList parts;
    // With two conditions the row sets are disjoint, so their counts add up. Example: the row at
    // position 3 has three rows before it, positions being zero-based.
    for (const QString &arm : arms)
        parts << QStringLiteral("(SELECT COUNT(*) FROM ") + q(m_table) + whereFilter(arm) + QLatin1Char(')');
    DbQuery query(m_db, QStringLiteral("SELECT ") + parts.join(QStringLiteral(" + ")));
    bindAll(query, params);
    query.open();
    return query.asInteger(0);
}

bool DbDataset::readRowById(qint64 id, bool underFilter, Row &out)
{
    // underFilter also applies the user filter, so relocate() notices a row that left the filtered
    // set; edits and deletes pass false to learn only whether the row still exists.
    QVariantMap params = underFilter ? m_filterParams : QVariantMap();
    params.insert(QStringLiteral("_id"), id);
    const QString cond = q(m_def.fields[m_idField].name) + QStringLiteral(" = :_id");
    QString where;
    if (underFilter)
        where = whereFilter(cond);
    else
        where = QStringLiteral(" WHERE ") + cond;
    DbQuery query(m_db, QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + q(m_table) + where);
    bindAll(query, params);
    if (!query.openFirst())
        return false;
    out = readRow(query);
    return true;
}

// ---- Cache ---------------------------------------------------------------------------------------

void DbDataset::resetCache()
{
    m_cache.clear();
    // -1 means unknown; recordCount() or a short forward fetch fills it in again.
    m_count = -1;
}

void DbDataset::evict(qint64 keep)
{
    // Trims only after m_cacheLimit is exceeded, then down to three quarters, each time dropping
    // the key-range end farther from keep. Example: limit 1000, keys 4000..5100 and keep 5000 drop
    // low keys only, leaving 4351..5100.
    if (m_cache.size() <= m_cacheLimit)
        return;
    // Drop the rows farthest from the current one.
    while (m_cache.size() > m_cacheLimit * 3 / 4) {
        const qint64 lo = m_cache.firstKey();
        const qint64 hi = m_cache.lastKey();
        if (qAbs(lo - keep) > qAbs(hi - keep))
            m_cache.erase(m_cache.begin());
        else
            m_cache.erase(std::prev(m_cache.end()));
    }
}

void DbDataset::fetchAround(qint64 pos)
{
    // Loads one window of m_window rows containing pos, placed by the direction of travel, read
    // from the cheapest starting point.
    const qint64 w = m_window;
    qint64 s;
    // Example with w 50 and pos 200: after a cached 199 the window is 200..249, after a cached 201
    // it is 151..200, otherwise 175..224.
    if (m_cache.contains(pos - 1))
        s = pos;                       // walking forward
    else if (m_cache.contains(pos + 1))
        s = pos - w + 1;               // walking backward
    else
        s = pos - w / 2;
    // A known count pulls the window back to end on the last row (count 210 moves start 175 to
    // 160); a negative start is then clamped to 0.
    if (m_count >= 0 && s + w > m_count)
        s = m_count - w;
    if (s < 0)
        s = 0;
    const qint64 e = s + w - 1; // last wanted position

    // Cheapest starting point: the start, the end, or a cached row below or above the window.
    enum { FromStart, FromEnd, FromBelow, FromAbove } how = FromStart;
    // Cost is the number of rows OFFSET must skip: s from the start, or the gap between the window
    // and the nearest cached row below or above it. Example: cached row 99 and s 120 cost 20.
    qint64 cost = s;
    qint64 anchorPos = -1;
    auto below = m_cache.lowerBound(s);
    if (below != m_cache.begin()) {
        --below;
        if (s - below.key() - 1 < cost) { cost = s - below.key() - 1; how = FromBelow; anchorPos = below.key(); }
    }
    auto above = m_cache.upperBound(e);
    if (above != m_cache.end() && above.key() - e - 1 < cost) {
        cost = above.key() - e - 1; how = FromAbove; anchorPos = above.key();
    }
    // Counting is a query of its own, so the end is considered only when the best other start
    // would skip more than two windows.
    if (cost > 2 * w) { // only worth counting when the end might be nearer
        const qint64 n = recordCount();
        if (n - 1 - e < cost) { cost = n - 1 - e; how = FromEnd; }
    }
    QVector<Row> rows;
    switch (how) {
    case FromStart:
        rows = fetchRows(nullptr, false, s, int(w));
        for (int i = 0; i < rows.size(); ++i) m_cache.insert(s + i, rows[i]);
        // A short forward read reached the end, which gives the count: 30 rows read from position
        // 200 mean 230 rows.
        if (rows.size() < w && m_count < 0) m_count = s + rows.size();
        break;
    case FromBelow: {
        const Row anchor = m_cache.value(anchorPos);
        // The anchor is followed by anchorPos+1, so s-anchorPos-1 rows are skipped: anchor 99 and
        // s 120 skip 20.
        rows = fetchRows(&anchor, false, s - anchorPos - 1, int(w));
        for (int i = 0; i < rows.size(); ++i) m_cache.insert(s + i, rows[i]);
        if (rows.size() < w && m_count < 0) m_count = s + rows.size();
        break;
    }
    case FromAbove: {
        const Row anchor = m_cache.value(anchorPos);
        // Backward from the anchor the first row read is anchorPos-1; skipping anchorPos-e-1 rows
        // starts at e, and row i lands at e-i. No count is learned, as a short read here hit the
        // start.
        rows = fetchRows(&anchor, true, anchorPos - e - 1, int(w));
        for (int i = 0; i < rows.size(); ++i) m_cache.insert(e - i, rows[i]);
        break;
    }
    case FromEnd: {
        const qint64 n = recordCount();
        const qint64 last = qMin(e, n - 1); // the count may have been unknown when the window was placed
        // Read backward from the end, the first row is n-1; skipping n-1-last rows makes row i
        // land at last-i. Example: n 1000 and last 224 skip 775.
        rows = fetchRows(nullptr, true, n - 1 - last, int(w));
        for (int i = 0; i < rows.size(); ++i) m_cache.insert(last - i, rows[i]);
        break;
    }
    }
    // Eviction keeps the rows nearest the requested position.
    evict(pos);
}

const DbDataset::Row *DbDataset::rowAt(qint64 pos)
{
    // Null before 0, at or past a known count, or when the fetch found nothing there, which is how
    // an unknown end shows. The returned pointer refers into the cache, so callers copy the row,
    // as setPos() does, before the cache changes.
    if (pos < 0 || (m_count >= 0 && pos >= m_count))
        return nullptr;
    auto it = m_cache.constFind(pos);
    if (it == m_cache.constEnd()) {
        fetchAround(pos);
        it = m_cache.constFind(pos);
        if (it == m_cache.constEnd())
            return nullptr;
    }
    return &it.value();
}

void DbDataset::setPos(qint64 pos)
{
    // An unreachable position leaves no current row (m_pos -1); both signals fire even when
    // nothing changed.
    const Row *r = rowAt(pos);
    if (r) {
        m_pos = pos;
        m_current = *r;
    } else {
        m_pos = -1;
        m_current.clear();
    }
    Q_EMIT currentRowChanged(m_pos);
    Q_EMIT currentValuesChanged();
}

// ---- Navigation --------------------------------------------------------------------------------

qint64 DbDataset::recordCount()
{
    requireOpen();
    // Counts once under the filter and keeps the number until the cache is reset.
    if (m_count < 0) {
        DbQuery query(m_db, QStringLiteral("SELECT COUNT(*) FROM ") + q(m_table) + whereFilter(QString()));
        bindAll(query, m_filterParams);
        query.open();
        m_count = query.asInteger(0);
    }
    return m_count;
}

void DbDataset::first()
{
    requireBrowse();
    setPos(0);
    m_bof = true;
    // EOF only when the set is empty.
    m_eof = (m_pos < 0);
}

void DbDataset::last()
{
    requireBrowse();
    const qint64 n = recordCount();
    // An empty set gives setPos(-1), no current row, so both flags end true.
    setPos(n - 1);
    m_eof = true;
    m_bof = (m_pos < 0);
}

void DbDataset::next()
{
    requireBrowse();
    // Past the last row the position stays and only EOF is set; without a current row next() also
    // ends at EOF.
    if (m_pos >= 0 && rowAt(m_pos + 1)) {
        setPos(m_pos + 1);
        m_eof = false;
    } else {
        m_eof = true;
    }
    m_bof = (m_pos < 0);
}

void DbDataset::prior()
{
    requireBrowse();
    // At the first row the position stays and only BOF is set.
    if (m_pos > 0) {
        setPos(m_pos - 1);
        m_bof = false;
    } else {
        m_bof = true;
    }
    m_eof = (m_pos < 0);
}

bool DbDataset::moveTo(qint64 row)
{
    requireBrowse();
    // An unreachable row returns false and leaves the position as it was.
    if (!rowAt(row))
        return false;
    setPos(row);
    m_eof = m_bof = false;
    return true;
}

qint64 DbDataset::currentId() const
{
    // The ID of the record being worked on: in Insert the buffer's (0 while still NULL), in Edit
    // the one read by edit(), otherwise the current row's, 0 when there is none.
    if (m_state == State::Insert)
        return m_buffer.value(m_idField).toLongLong();
    if (m_state == State::Edit)
        return m_original.value(m_idField).toLongLong();
    return m_current.isEmpty() ? 0 : m_current.value(m_idField).toLongLong();
}

bool DbDataset::locate(const QStringList &fields, const QVariantList &values, int options)
{
    // Finds the first row in the current order and under the filter whose fields match, makes it
    // current and returns true; false leaves the position untouched.
    requireBrowse();
    if (fields.size() != values.size() || fields.isEmpty())
        throw DbError(DbCode::InvalidState, QStringLiteral("locate: Felder und Werte passen nicht zusammen"));
    QVariantMap params = m_filterParams;
    QStringList conds;
    for (int i = 0; i < fields.size(); ++i) {
        const int fi = fieldOrThrow(fields[i]);
        const FieldDef &f = m_def.fields[fi];
        const QString col = q(f.name);
        const QString p = QStringLiteral(":_l%1").arg(i);
        // Search values go through normalize() so they compare in stored form, a QDate becoming
        // its yyyy-MM-dd text; a NULL value matches with IS NULL.
        const QVariant v = values[i].isNull() ? QVariant() : normalize(fi, values[i]);
        if (v.isNull()) {
            conds << col + QStringLiteral(" IS NULL");
            continue;
        }
        params.insert(p.mid(1), v);
        // Case and prefix options apply to text fields only; other fields always compare exactly.
        const bool ci = (options & LocateCaseInsensitive) && f.isText();
        const bool partial = (options & LocatePartialKey) && f.isText();
        QString lhs = col;
        // A prefix search compares as many leading characters as the search text has, so "Ab"
        // matches "Abend".
        if (partial)
            lhs = QStringLiteral("substr(%1, 1, %2)").arg(col).arg(v.toString().size());
        // With both options the prefix is compared under UPPER, which the connection replaces by a
        // Unicode-aware version.
        if (ci)
            conds << QStringLiteral("UPPER(%1) = UPPER(%2)").arg(lhs, p);
        else if (partial)
            conds << lhs + QStringLiteral(" = CAST(") + p + QStringLiteral(" AS TEXT)");
        else
            conds << col + QStringLiteral(" = ") + p;
    }
    DbQuery query(m_db, QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + q(m_table)
                            + whereFilter(conds.join(QStringLiteral(" AND "))) + orderBy(false) + QStringLiteral(" LIMIT 1"));
    bindAll(query, params);
    if (!query.openFirst())
        return false;
    const Row row = readRow(query);
    query.close();
    // The position is counted afresh; if the cache holds another row there, the table changed
    // since it was filled, so the cache is rebuilt around this row alone.
    const qint64 pos = positionOf(row);
    if (!m_cache.contains(pos) || m_cache.value(pos).value(m_idField) != row.value(m_idField)) {
        m_cache.clear(); // the cache no longer agrees with the table
        m_count = -1;
        m_cache.insert(pos, row);
    }
    setPos(pos);
    m_eof = m_bof = false;
    return true;
}

bool DbDataset::locateId(qint64 id)
{
    // Goes through locate(), so the ID is found only within the current filter.
    return locate(m_def.fields[m_idField].name, QVariant(id));
}

void DbDataset::relocate(qint64 id, qint64 fallbackPos)
{
    // Rebuilds the view after a change: finds id under the filter at its new position, else clamps
    // fallbackPos into the row range. Example: 10 rows and fallback 12 give position 9; no rows
    // give -1 with BOF and EOF set.
    resetCache();
    Q_EMIT rowsReset();
    Row row;
    if (id != 0 && readRowById(id, true, row)) {
        const qint64 pos = positionOf(row);
        m_cache.insert(pos, row);
        setPos(pos);
    } else {
        const qint64 n = recordCount();
        setPos(n == 0 ? -1 : qBound<qint64>(0, fallbackPos, n - 1));
    }
    m_eof = m_bof = (m_pos < 0);
}

void DbDataset::refresh()
{
    requireOpen();
    if (isEditing())
        throw stateError(QStringLiteral("Die Tabelle %1 wird gerade bearbeitet").arg(m_table));
    // Keeps the current record, or its position when the record vanished or left the filter.
    relocate(currentId(), m_pos);
}

// ---- Values --------------------------------------------------------------------------------------

QVariant DbDataset::bufferValue(int i) const
{
    // While editing, reads show the buffer, so unposted changes are visible.
    if (isEditing())
        return m_buffer.value(i);
    return m_current.value(i);
}

QVariant DbDataset::valueAt(qint64 row, int fieldIndex)
{
    // Reads any row by position for views; it may trigger a window fetch, and a closed dataset or
    // an unreachable row gives a null value.
    if (!isOpen())
        return QVariant();
    const Row *r = rowAt(row);
    return r ? r->value(fieldIndex) : QVariant();
}

QString DbDataset::toText(const QVariant &stored)
{
    if (stored.isNull())
        return QString();
    // Doubles print with up to 15 significant digits; blobs decode as UTF-8.
    if (stored.metaType().id() == QMetaType::Double)
        return QString::number(stored.toDouble(), 'g', 15);
    if (stored.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(stored.toByteArray());
    return stored.toString();
}

QDate DbDataset::toDate(const QVariant &stored)
{
    // Only text values count; the first 10 characters are parsed, so a timestamp text yields its
    // date.
    if (stored.isNull() || stored.metaType().id() != QMetaType::QString)
        return QDate();
    return QDate::fromString(stored.toString().left(10), DateFormat);
}

QDateTime DbDataset::toDateTime(const QVariant &stored)
{
    if (stored.isNull() || stored.metaType().id() != QMetaType::QString)
        return QDateTime();
    const QString s = stored.toString();
    // Ten characters are a plain date and become midnight; longer text is cut to the 19 characters
    // of the timestamp form.
    if (s.size() == 10)
        return QDateTime(QDate::fromString(s, DateFormat), QTime(0, 0));
    return QDateTime::fromString(s.left(19), DateTimeFormat);
}

QString DbDataset::asString(const QString &name) const
{
    const int i = fieldOrThrow(name);
    const QVariant v = bufferValue(i);
    // Currency fields hold Money's raw integer, turned back into Money for its plain text.
    if (m_def.fields[i].type == FieldType::Currency && !v.isNull())
        return Money::fromRaw(v.toLongLong()).plainText();
    return toText(v);
}

qint64 DbDataset::asInteger(const QString &name) const
{
    const QVariant v = value(name);
    // Doubles round to the nearest integer, halves away from zero: 2.5 gives 3, -2.5 gives -3.
    if (v.metaType().id() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

bool DbDataset::asBool(const QString &name) const { return asInteger(name) != 0; }

double DbDataset::asFloat(const QString &name) const
{
    const int i = fieldOrThrow(name);
    const QVariant v = bufferValue(i);
    // Currency fields convert their raw integer back to an amount before it becomes a double.
    if (m_def.fields[i].type == FieldType::Currency)
        return Money::fromRaw(v.toLongLong()).toDouble();
    return v.toDouble();
}

Money DbDataset::asMoney(const QString &name) const
{
    const int i = fieldOrThrow(name);
    const QVariant v = bufferValue(i);
    // NULL gives a default Money. Currency raw values stored as double are rounded first; other
    // fields are read as double amounts.
    if (v.isNull())
        return Money();
    if (m_def.fields[i].type == FieldType::Currency)
        return Money::fromRaw(v.metaType().id() == QMetaType::Double ? qint64(std::llround(v.toDouble())) : v.toLongLong());
    return Money::fromDouble(v.toDouble());
}

QDate DbDataset::asDate(const QString &name) const { return toDate(value(name)); }
QDateTime DbDataset::asDateTime(const QString &name) const { return toDateTime(value(name)); }

QByteArray DbDataset::asBlob(const QString &name) const
{
    const QVariant v = value(name);
    // Text is returned as its UTF-8 bytes.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

// Converts a value handed in to the field's stored form, or throws TypeMismatch.
QVariant DbDataset::normalize(int i, const QVariant &v) const
{
    const FieldDef &f = m_def.fields[i];
    // Null or invalid input means NULL for every field type.
    if (v.isNull() || !v.isValid())
        return QVariant();
    const int t = v.metaType().id();
    auto mismatch = [&]() {
        return DbError(DbCode::TypeMismatch, QStringLiteral("Feld %1 (%2): Wert vom Typ %3 passt nicht")
                                                 .arg(f.name, FieldTypeName(f.type), QString::fromLatin1(v.typeName())));
    };
    const bool isMoney = v.metaType() == QMetaType::fromType<Money>();
    switch (f.type) {
    case FieldType::String:
    case FieldType::Memo:
        if (t == QMetaType::QString) return v;
        // Bytes, dates and Money are refused for text rather than converted into some format.
        if (t == QMetaType::QByteArray || t == QMetaType::QDate || t == QMetaType::QDateTime || isMoney) throw mismatch();
        if (v.canConvert<QString>()) return v.toString();
        throw mismatch();
    case FieldType::SmallInt: case FieldType::Word: case FieldType::Integer:
    case FieldType::LargeInt: case FieldType::AutoInc: {
        qint64 n = 0;
        bool ok = false;
        // Integer fields accept bool as 0/1, whole finite doubles, trimmed decimal text and every
        // integer type; the 9.2e18 bound keeps the double within qint64 before the cast. 3.5 or
        // "12a" are mismatches.
        if (t == QMetaType::Bool) { n = v.toBool() ? 1 : 0; ok = true; }
        else if (t == QMetaType::Double || t == QMetaType::Float) {
            const double d = v.toDouble();
            ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18;
            n = qint64(d);
        } else if (t == QMetaType::QString) n = v.toString().trimmed().toLongLong(&ok);
        else if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::Short
                 || t == QMetaType::UShort || t == QMetaType::Long || t == QMetaType::ULong || t == QMetaType::ULongLong) {
            n = v.toLongLong(); ok = true;
        }
        if (!ok) throw mismatch();
        qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        // Example: 70000 or -1 into a Word field throws; 40000 fits Integer.
        if (f.type == FieldType::SmallInt) { lo = -32768; hi = 32767; }
        else if (f.type == FieldType::Word) { lo = 0; hi = 65535; }
        else if (f.type == FieldType::Integer) { lo = std::numeric_limits<qint32>::min(); hi = std::numeric_limits<qint32>::max(); }
        if (n < lo || n > hi)
            throw DbError(DbCode::TypeMismatch, QStringLiteral("Feld %1 (%2): %3 liegt außerhalb des Wertebereichs")
                                                    .arg(f.name, FieldTypeName(f.type)).arg(n));
        return QVariant(n);
    }
    case FieldType::Boolean:
        // Stored as 0 or 1; only bool or the integers 0 and 1 are accepted, so 2 or the text
        // "true" throw.
        if (t == QMetaType::Bool) return QVariant(qint64(v.toBool() ? 1 : 0));
        if (t == QMetaType::Int || t == QMetaType::LongLong) {
            const qint64 n = v.toLongLong();
            if (n == 0 || n == 1) return QVariant(n);
        }
        throw mismatch();
    case FieldType::Float: {
        if (t == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (ok) return QVariant(d);
            throw mismatch();
        }
        if (isMoney) return QVariant(v.value<Money>().toDouble());
        if (t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::Int || t == QMetaType::LongLong
            || t == QMetaType::UInt || t == QMetaType::ULongLong)
            return QVariant(v.toDouble());
        throw mismatch();
    }
    case FieldType::Currency:
        // Currency is stored as Money's raw integer: a Money as is, a double through
        // Money::fromDouble, an integer as whole units times Money::Scale, text through
        // Money::parse.
        if (isMoney) return QVariant(v.value<Money>().raw());
        if (t == QMetaType::Double || t == QMetaType::Float) return QVariant(Money::fromDouble(v.toDouble()).raw());
        if (t == QMetaType::Int || t == QMetaType::LongLong) return QVariant(v.toLongLong() * Money::Scale);
        if (t == QMetaType::QString) {
            const auto m = Money::parse(v.toString());
            if (m) return QVariant(m->raw());
        }
        throw mismatch();
    case FieldType::Date:
        // Stored as yyyy-MM-dd text; invalid dates and empty text mean NULL, and a timestamp
        // contributes only its date.
        if (t == QMetaType::QDate) return v.toDate().isValid() ? QVariant(v.toDate().toString(DateFormat)) : QVariant();
        if (t == QMetaType::QDateTime) return v.toDateTime().isValid() ? QVariant(v.toDateTime().date().toString(DateFormat)) : QVariant();
        if (t == QMetaType::QString) {
            const QDate d = QDate::fromString(v.toString().left(10), DateFormat);
            if (v.toString().isEmpty()) return QVariant();
            if (d.isValid()) return QVariant(d.toString(DateFormat));
        }
        throw mismatch();
    case FieldType::DateTime:
        // Timestamps are converted to local time before formatting; a date alone becomes midnight;
        // text goes through toDateTime(), so date-only text is accepted too.
        if (t == QMetaType::QDateTime) return v.toDateTime().isValid() ? QVariant(v.toDateTime().toLocalTime().toString(DateTimeFormat)) : QVariant();
        if (t == QMetaType::QDate) return v.toDate().isValid() ? QVariant(v.toDate().toString(DateFormat) + QStringLiteral(" 00:00:00")) : QVariant();
        if (t == QMetaType::QString) {
            if (v.toString().isEmpty()) return QVariant();
            const QDateTime d = toDateTime(v);
            if (d.isValid()) return QVariant(d.toString(DateTimeFormat));
        }
        throw mismatch();
    case FieldType::Blob:
        if (t == QMetaType::QByteArray) return v;
        // Text is stored as its UTF-8 bytes.
        if (t == QMetaType::QString) return QVariant(v.toString().toUtf8());
        throw mismatch();
    }
    throw mismatch();
}

void DbDataset::setValue(const QString &name, const QVariant &value)
{
    requireOpen();
    if (!isEditing())
        throw stateError(QStringLiteral("Die Tabelle %1 ist nicht im Bearbeitungsmodus").arg(m_table));
    const int i = fieldOrThrow(name);
    // The ID cannot change in Edit but may be set in Insert.
    if (i == m_idField && m_state == State::Edit)
        throw DbError(DbCode::TypeMismatch, QStringLiteral("Das Feld %1 kann nicht geändert werden").arg(name));
    const QVariant v = normalize(i, value);
    // Normalizing first makes a type error throw before the buffer changes. Null-ness is compared
    // too, so a switch to or from NULL is never taken for no change; an unchanged value leaves
    // m_modified and the signals alone.
    if (m_buffer[i] == v && m_buffer[i].isNull() == v.isNull())
        return;
    m_buffer[i] = v;
    m_modified = true;
    Q_EMIT currentValuesChanged();
}

// Null strings, null byte arrays and invalid dates become NULL; an empty but non-null string is
// passed on as text.
void DbDataset::setValue(const QString &name, const QString &value) { setValue(name, value.isNull() ? QVariant() : QVariant(value)); }
void DbDataset::setValue(const QString &name, qint64 value) { setValue(name, QVariant(value)); }
void DbDataset::setValue(const QString &name, bool value) { setValue(name, QVariant(value)); }
void DbDataset::setValue(const QString &name, double value) { setValue(name, QVariant(value)); }
void DbDataset::setValue(const QString &name, Money value) { setValue(name, QVariant::fromValue(value)); }
void DbDataset::setValue(const QString &name, const QDate &value) { setValue(name, value.isValid() ? QVariant(value) : QVariant()); }
void DbDataset::setValue(const QString &name, const QDateTime &value) { setValue(name, value.isValid() ? QVariant(value) : QVariant()); }
void DbDataset::setValue(const QString &name, const QByteArray &value) { setValue(name, value.isNull() ? QVariant() : QVariant(value)); }
void DbDataset::setNull(const QString &name) { setValue(name, QVariant()); }

// ---- Editing ---------------------------------------------------------------------------------------

namespace {
template <typename Fn>
bool withHandler(DbDataset &ds, const std::function<DbErrorAction(DbDataset &, const DbError &)> &handler, Fn fn)
{
    // Runs fn until it succeeds; on DbError the handler decides: Retry runs fn again, Abort
    // returns false, Fail rethrows. Without a handler the error propagates, and other exception
    // types are never caught.
    for (;;) {
        try {
            fn();
            return true;
        } catch (const DbError &e) {
            if (!handler)
                throw;
            switch (handler(ds, e)) {
            case DbErrorAction::Retry: continue;
            case DbErrorAction::Abort: return false;
            case DbErrorAction::Fail: throw;
            }
        }
    }
}
} // namespace

void DbDataset::doEdit()
{
    if (m_db.isReadOnly())
        throw DbError(DbCode::ReadOnly, QStringLiteral("Die Datenbank ist schreibgeschützt"));
    const qint64 id = currentId();
    Row fresh;
    // Read by ID without the filter: only deletion matters here, so a row outside the filter can
    // still be edited.
    if (!readRowById(id, false, fresh))
        throw DbError(DbCode::RecordChanged,
                      QStringLiteral("Der Datensatz wurde von einem anderen Benutzer gelöscht."));
    // Can we write at all? Lock conflicts surface here, where the program offers to retry.
    if (!m_db.inTransaction()) {
        // Beginning and at once rolling back takes and releases the write lock; inside a
        // transaction begin() already took it, so the probe is skipped.
        DbTransaction probe(m_db);
        probe.rollback();
    }
    // The edit starts from the freshly read row, not the cached one; doPost() compares against
    // m_original to see later changes by others.
    m_original = fresh;
    m_buffer = fresh;
    // A row changed since it was cached also updates the view.
    if (fresh != m_current) {
        m_current = fresh;
        if (m_cache.contains(m_pos))
            m_cache[m_pos] = fresh;
    }
}

bool DbDataset::edit()
{
    requireBrowse();
    // Without a current row edit() starts an insert instead.
    if (m_pos < 0) {
        insert();
        return true;
    }
    // On Abort the dataset stays in Browse and false is returned.
    if (!withHandler(*this, onEditError, [this] { doEdit(); }))
        return false;
    m_modified = false;
    setState(State::Edit);
    Q_EMIT currentValuesChanged();
    return true;
}

void DbDataset::insert()
{
    requireBrowse();
    if (m_db.isReadOnly())
        throw DbError(DbCode::ReadOnly, QStringLiteral("Die Datenbank ist schreibgeschützt"));
    // Every field starts NULL, the ID included, so doPost() lets the database assign it unless
    // onNewRecord or the caller sets one.
    m_buffer = Row(m_def.fields.size());
    m_original.clear();
    // Remembered so post() can return near where the insert began when the new row is not found
    // under the filter.
    m_insertPos = m_pos;
    m_modified = false;
    setState(State::Insert);
    // The state is already Insert, so the callback can fill defaults through setValue().
    if (onNewRecord)
        onNewRecord(*this);
    Q_EMIT currentValuesChanged();
}

void DbDataset::cancel()
{
    if (!isEditing())
        return;
    // Nothing was written yet: edits live only in the buffer, and m_current was never touched.
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    setState(State::Browse);
    Q_EMIT currentValuesChanged();
}

void DbDataset::doPost()
{
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const FieldDef &f = m_def.fields[i];
        // String fields with a size are checked in QString characters before any write: 41
        // characters into size 40 throw StringTooLong.
        if (f.type == FieldType::String && f.size > 0 && !m_buffer[i].isNull() && m_buffer[i].toString().size() > f.size)
            throw DbError(DbCode::StringTooLong,
                          QStringLiteral("Der Text im Feld %1 ist zu lang (%2 Zeichen, höchstens %3).")
                              .arg(f.name).arg(m_buffer[i].toString().size()).arg(f.size));
    }
    // All writes share one transaction; an exception leaves DbTransaction's destructor to roll
    // back, so a retry starts from a clean state.
    DbTransaction tx(m_db);
    qint64 id = 0;
    if (m_state == State::Insert) {
        QStringList cols, vals;
        QVariantMap params;
        for (int i = 0; i < m_def.fields.size(); ++i) {
            // A NULL ID is left out of the column list so the database assigns it; a set ID is
            // inserted as given.
            if (i == m_idField && m_buffer[i].isNull())
                continue;
            cols << q(m_def.fields[i].name);
            vals << QStringLiteral(":_v%1").arg(i);
            params.insert(QStringLiteral("_v%1").arg(i), m_buffer[i]);
        }
        DbQuery ins(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(m_table), cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))));
        bindAll(ins, params);
        ins.exec();
        id = m_db.lastInsertId();
    } else {
        id = m_original.value(m_idField).toLongLong();
        Row now;
        // The row is re-read inside the transaction and must equal the values read by edit(); any
        // difference or a deletion throws RecordChanged before anything is written.
        if (!readRowById(id, false, now) || now != m_original)
            throw DbError(DbCode::RecordChanged,
                          QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."));
        QStringList sets;
        QVariantMap params;
        for (int i = 0; i < m_def.fields.size(); ++i) {
            // Only changed columns are written, never the ID; with no change no UPDATE runs, but
            // the check above still happened.
            if (i == m_idField || (m_buffer[i] == m_original[i] && m_buffer[i].isNull() == m_original[i].isNull()))
                continue;
            sets << q(m_def.fields[i].name) + QStringLiteral(" = :_v%1").arg(i);
            params.insert(QStringLiteral("_v%1").arg(i), m_buffer[i]);
        }
        if (!sets.isEmpty()) {
            params.insert(QStringLiteral("_id"), id);
            DbQuery upd(m_db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :_id").arg(q(m_table), sets.join(QLatin1Char(',')), q(m_def.fields[m_idField].name)));
            bindAll(upd, params);
            upd.exec();
        }
    }
    tx.commit();
    // The ID goes back into the buffer so post() can find the new or edited row by it.
    m_buffer[m_idField] = QVariant(id);
}

bool DbDataset::post()
{
    requireOpen();
    if (!isEditing())
        throw stateError(QStringLiteral("Die Tabelle %1 ist nicht im Bearbeitungsmodus").arg(m_table));
    // onBeforePost runs once per post(), outside the retry loop; an exception from it stops the
    // post with the buffer intact.
    if (onBeforePost)
        onBeforePost(*this);
    // On Abort the state and buffer stay as they were, so the values can be corrected and posted
    // again.
    if (!withHandler(*this, onPostError, [this] { doPost(); }))
        return false;
    const qint64 id = m_buffer.value(m_idField).toLongLong();
    // Computed before the state leaves Insert: an insert falls back to where it started (at least
    // 0), an edit to the current position.
    const qint64 fallback = m_state == State::Insert ? qMax<qint64>(m_insertPos, 0) : m_pos;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    setState(State::Browse);
    // relocate() finds the saved row by ID under the filter; a row that does not match the filter
    // leaves the fallback position.
    relocate(id, fallback);
    if (onAfterPost)
        onAfterPost(*this);
    return true;
}

void DbDataset::doRemove()
{
    const qint64 id = currentId();
    DbTransaction tx(m_db);
    Row now;
    // The stored row must still equal the current one exactly, read inside the transaction;
    // otherwise RecordChanged is thrown and nothing is deleted.
    if (!readRowById(id, false, now) || now != m_current)
        throw DbError(DbCode::RecordChanged,
                      QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."));
    QVariantMap params{{QStringLiteral("_id"), id}};
    DbQuery del(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = :_id").arg(q(m_table), q(m_def.fields[m_idField].name)));
    bindAll(del, params);
    del.exec();
    tx.commit();
}

bool DbDataset::remove()
{
    requireBrowse();
    if (m_pos < 0)
        throw stateError(QStringLiteral("Kein Datensatz zum Löschen"));
    if (m_db.isReadOnly())
        throw DbError(DbCode::ReadOnly, QStringLiteral("Die Datenbank ist schreibgeschützt"));
    // onBeforeDelete runs once, before the retry loop.
    if (onBeforeDelete)
        onBeforeDelete(*this);
    // Delete errors go through onEditError, the same handler as edit().
    if (!withHandler(*this, onEditError, [this] { doRemove(); }))
        return false;
    // Stays at the same position, which now holds the next row; deleting the last row moves to the
    // new last one, so position 4 of 5 rows becomes 3.
    relocate(0, m_pos);
    return true;
}
