/*
 * Lays the bands of a ReportTemplate out on PreparedReport pages. compose runs each template page
 * through composePage, which groups group headers, master data band and footers into Sections;
 * walkSection steps through a section's records and emits group headers and footers when condition
 * values change. place turns a band into a PreparedBand via instantiate, then moves it to a new
 * page or splits it when it does not fit; newPage and finishPage add page headers and footers. A
 * shared Cursor holds the page and y position. Page-number texts are measured with a placeholder
 * and filled in after the run is done.
 */
#include "printing/ReportComposer.h"

#include "printing/ReportDataset.h"
#include "printing/ReportText.h"
#include "util/Dates.h"
#include "util/Money.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <variant>

// A master data band with the group bands around it.
struct ReportComposer::Section {
    QList<const ReportBand *> headers; // outermost first
    const ReportBand *master = nullptr;
    // footerFor pairs groupFooters[0] with the innermost header: with headers A, B and footers F0,
    // F1, F0 closes B and F1 closes A.
    QList<const ReportBand *> groupFooters; // innermost first
    // Footer bands after the master; they print once, after all records.
    QList<const ReportBand *> footers;
};

// Position while composing. pagesInTemplatePage decides whether printOnFirstPage bands are due.
// hasBody stays false on a fresh page, so a band that does not fit is split there instead of
// opening another empty page.
struct ReportComposer::Cursor {
    int run = 0;
    int runStart = 0;   // first page of this run in the prepared report
    int page = -1;      // current page in the prepared report
    int pagesInTemplatePage = 0;
    double y = 0;
    double bottom = 0;  // where the body must end
    double bodyTop = 0;
    bool hasBody = false;
};

// The row of a multi-column master band being filled: which column is next, on which page, and how
// tall the row is so far.
struct ReportComposer::Columns {
    int next = 0; // column of the next record; 0 starts a row
    int page = -1;
    double rowTop = 0;
    double rowHeight = 0;
};

ReportComposer::ReportComposer(const ReportTemplate &report) : m_report(report) {}

void ReportComposer::addDataset(ReportDataset *dataset)
{
    // Names are lowercased here and in every lookup, so dataset names match without regard to
    // case. A later dataset with the same name replaces the earlier one.
    if (dataset)
        m_datasets.insert(dataset->name().toLower(), dataset);
}

// Invalid or null values give an empty text. Money uses its own text. Doubles use German
// formatting with up to 15 significant digits, so 2.5 gives "2,5". Date-times print their date
// only, and bools print 1 or 0.
QString ReportComposer::valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().text();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QLocale(QLocale::German, QLocale::Germany).toString(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return DateText(value.toDate());
    case QMetaType::QDateTime:
        return DateText(value.toDateTime().date());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

ReportDataset *ReportComposer::datasetFor(const ReportBand &band) const
{
    // An explicit binding by band name takes precedence over the dataset the band names itself.
    if (ReportDataset *d = m_bound.value(band.name))
        return d;
    if (!band.dataset.isEmpty())
        return m_datasets.value(band.dataset.toLower());
    return nullptr;
}

QString ReportComposer::evaluate(const QString &name, ReportDataset *dataset)
{
    // The callback is asked first. nullopt falls through to dialog values and fields; an exception
    // yields an empty text.
    if (m_callback) {
        try {
            if (const std::optional<QVariant> v = m_callback(name))
                return valueText(*v);
        } catch (...) {
            // A failing lookup prints nothing; the report goes on.
            return QString();
        }
    }
    // Left to the engine: dialog values, then fields of the datasets.
    const auto dialog = m_dialogValues.constFind(name);
    if (dialog != m_dialogValues.constEnd())
        return *dialog;
    // "Name.Feld" form. For Patient."PLZ" the dataset is "patient" and the field is PLZ with its
    // quotes stripped. A leading dot (dot 0) is not treated as a dataset prefix.
    const int dot = int(name.indexOf(QLatin1Char('.')));
    if (dot > 0) {
        QString field = name.mid(dot + 1);
        if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
            field = field.mid(1, field.size() - 2);
        ReportDataset *d = m_datasets.value(name.left(dot).toLower());
        // The current band's dataset is used when its name matches but it was not registered by
        // name.
        if (!d && dataset && dataset->name().compare(name.left(dot), Qt::CaseInsensitive) == 0)
            d = dataset;
        // A closed dataset, one past its last record, or an unknown field gives an empty text.
        if (d && d->isOpen() && !d->eof() && d->hasField(field))
            return valueText(d->value(field));
    }
    return QString();
}

QString ReportComposer::expand(const QList<TextSegment> &segments, ReportDataset *dataset,
                               QList<TextSegment> *pageText)
{
    QString out;
    for (const TextSegment &s : segments) {
        // pageText is only collected for texts that hold a page variable. Evaluated expressions go
        // in as literal segments, so compose later substitutes page variables only.
        if (!s.expression) {
            out += s.text;
            if (pageText)
                pageText->append(s);
        } else if (ReportExpression::isPageVariable(s.text)) {
            // Measured with a wide stand-in; the real number is set when the run is done.
            out += QStringLiteral("999");
            if (pageText)
                pageText->append(s);
        } else {
            const QString v = evaluate(s.text, dataset);
            out += v;
            if (pageText)
                pageText->append({false, v});
        }
    }
    return out;
}

const QImage &ReportComposer::imageFor(const ReportObject &o)
{
    // Cached by the object's address in m_report, so each picture is decoded once per composer.
    auto it = m_images.find(&o);
    if (it != m_images.end())
        return *it;
    QByteArray data = o.pictureData;
    bool svg = o.pictureFormat.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    // Embedded data is preferred; the file is read only when there is none.
    if (data.isEmpty() && !o.pictureFile.isEmpty()) {
        // Only files inside the template's folder: no absolute paths, no way up.
        const QString rel = QDir::fromNativeSeparators(o.pictureFile);
        const bool safe = !QDir::isAbsolutePath(rel) && !rel.split(QLatin1Char('/')).contains(QLatin1String(".."))
            && !rel.contains(QLatin1Char(':'));
        if (safe && !m_report.folder.isEmpty()) {
            QFile f(QDir(m_report.folder).filePath(rel));
            // Files of 50 MiB or more are not read, and the picture stays empty.
            if (f.size() < 50 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
                data = f.readAll();
        }
        // For a file, the extension decides SVG and overrides pictureFormat.
        svg = QFileInfo(rel).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    }
    QImage image;
    // SVG stays as raw bytes in m_svgs with a null image; instantiate copies both into the box.
    if (svg)
        m_svgs.insert(&o, data);
    else
        image = QImage::fromData(data);
    return *m_images.insert(&o, image);
}

PreparedBand ReportComposer::instantiate(const ReportBand &band, ReportDataset *dataset)
{
    PreparedBand out;
    out.type = band.type;
    out.name = band.name;
    out.boxes.reserve(band.objects.size());

    bool grew = false;
    double height = band.height;

    for (const ReportObject &o : band.objects) {
        PreparedBox box;
        box.kind = o.kind;
        box.name = o.name;
        box.rect = QRectF(o.x, o.y, o.width, o.height);
        box.frame = o.frame;
        box.style = o.style;
        switch (o.kind) {
        case ObjectKind::Text: {
            if (!o.dataField.isEmpty()) {
                if (dataset && dataset->isOpen() && !dataset->eof())
                    box.text = valueText(dataset->value(o.dataField));
            } else {
                // The split of a text into segments is cached per object; the expressions are
                // still evaluated on every call.
                auto seg = m_segments.find(&o);
                if (seg == m_segments.end())
                    seg = m_segments.insert(&o, ReportExpression::split(o.text));
                const bool paged = ReportExpression::hasPageVariable(*seg);
                box.text = expand(*seg, dataset, paged ? &box.pageText : nullptr);
            }
            // Growing only ever enlarges a text box; a shorter text keeps the designed height.
            if (o.canGrow) {
                const double need = ReportText::height(o.style, box.text, o.width);
                if (need > o.height) {
                    grew = true;
                    box.rect.setHeight(need);
                }
            }
            break;
        }
        case ObjectKind::Picture:
            box.image = imageFor(o);
            box.svg = m_svgs.value(&o);
            box.keepAspect = o.keepAspect;
            break;
        case ObjectKind::CheckBox:
            box.checked = o.checked;
            box.tag = o.tag;
            break;
        case ObjectKind::Line:
        case ObjectKind::Rect:
            break;
        }
        out.boxes.append(box);
    }

    if (grew) {
        // Objects below a growing text move down by its growth, and by the moves of what lies
        // above it: walk the objects from the top.
        QList<int> order(band.objects.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&band](int a, int b) { return band.objects.at(a).y < band.objects.at(b).y; });
        QList<double> shifts(band.objects.size(), 0.0);
        for (int i : order) {
            const ReportObject &o = band.objects.at(i);
            double shift = 0;
            for (int j : order) {
                if (j == i)
                    break;
                const ReportObject &above = band.objects.at(j);
                const double grown = out.boxes.at(j).rect.height() - above.height;
                // Only what stands below it in the same columns is pushed (not marks in the margin).
                const bool overlaps = o.x < above.x + above.width && above.x < o.x + qAbs(o.width)
                    && (grown > 0 || shifts.at(j) > 0);
                // Counts only objects lying at or below the bottom of the one above, within 0.01.
                if (overlaps && o.y >= above.y + above.height - 0.01)
                    shift = qMax(shift, shifts.at(j) + qMax(0.0, grown));
            }
            shifts[i] = shift;
            out.boxes[i].rect.translate(0, shift);
        }
        // The band grows by what grew or moved; objects hanging below the band do not stretch it.
        for (int i = 0; i < out.boxes.size(); ++i) {
            const ReportObject &o = band.objects.at(i);
            const bool moved = shifts.at(i) > 0 || out.boxes.at(i).rect.height() > o.height;
            // Only objects inside the designed band height stretch it.
            if (moved && o.y + qMax(0.0, o.height) <= band.height + 0.01)
                height = qMax(height, out.boxes.at(i).rect.bottom());
        }
        // Frames and rules that filled the band keep filling it.
        for (int i = 0; i < out.boxes.size(); ++i) {
            const ReportObject &o = band.objects.at(i);
            PreparedBox &box = out.boxes[i];
            // A rectangle or fixed text that ended at the band's bottom is stretched to the new
            // height; pictures and lines keep their size.
            if (!o.canGrow && o.kind != ObjectKind::Picture && o.kind != ObjectKind::Line
                && qAbs(o.y + o.height - band.height) < 0.01)
                box.rect.setBottom(height);
        }
    }
    // Only the height is set here; put and placeInColumn give the band its page position and
    // width.
    out.rect = QRectF(0, 0, 0, height);
    return out;
}

void ReportComposer::newPage(const ReportPage &page, Cursor &c)
{
    PreparedPage p;
    p.size = page.size();
    p.landscape = page.isLandscape();
    p.run = c.run;
    m_out->pages.append(p);
    c.page = int(m_out->pages.size()) - 1;
    ++c.pagesInTemplatePage;
    c.y = page.marginTop;
    c.bottom = page.size().height() - page.marginBottom;
    c.hasBody = false;
    // Footer room is reserved before the headers are placed. On the first page a footer counts
    // only with printOnFirstPage.
    for (const ReportBand &b : page.bands)
        if (b.type == BandType::PageFooter && (c.pagesInTemplatePage > 1 || b.printOnFirstPage))
            c.bottom -= b.height;
    for (const ReportBand &b : page.bands)
        if (b.type == BandType::PageHeader && (c.pagesInTemplatePage > 1 || b.printOnFirstPage)) {
            // Header and footer bands get no dataset, so only the callback and dialog values fill
            // their texts.
            PreparedBand band = instantiate(b, nullptr);
            const double h = band.rect.height();
            band.rect = QRectF(page.marginLeft, c.y, page.size().width() - page.marginLeft - page.marginRight, h);
            for (PreparedBox &box : band.boxes)
                box.rect.translate(band.rect.topLeft());
            m_out->pages[c.page].bands.append(band);
            c.y += h;
        }
    c.bodyTop = c.y;
}

void ReportComposer::finishPage(const ReportPage &page, Cursor &c)
{
    // Footers stack upward from the bottom margin, so the first footer in template order sits
    // highest.
    double y = page.size().height() - page.marginBottom;
    QList<const ReportBand *> footers;
    for (const ReportBand &b : page.bands)
        if (b.type == BandType::PageFooter && (c.pagesInTemplatePage > 1 || b.printOnFirstPage))
            footers.append(&b);
    for (const ReportBand *b : footers)
        y -= b->height;
    for (const ReportBand *b : footers) {
        PreparedBand band = instantiate(*b, nullptr);
        // A page footer keeps its height so the body limit holds.
        band.rect = QRectF(page.marginLeft, y, page.size().width() - page.marginLeft - page.marginRight, b->height);
        for (PreparedBox &box : band.boxes)
            box.rect.translate(band.rect.topLeft());
        m_out->pages[c.page].bands.append(band);
        y += b->height;
    }
}

// cut is in band coordinates. Boxes above it stay in band; boxes below move up by cut into the
// returned tail; boxes crossing it are divided or moved.
PreparedBand ReportComposer::split(PreparedBand &band, double cut)
{
    PreparedBand tail;
    tail.type = band.type;
    tail.name = band.name;
    QList<PreparedBox> head;
    QList<int> filling; // frames that reached the band's bottom keep reaching it
    for (PreparedBox &box : band.boxes) {
        const QRectF r = box.rect.normalized();
        // The 0.001 tolerance keeps a box ending exactly at the cut whole in the head.
        if (r.bottom() <= cut + 0.001) {
            head.append(box);
        } else if (r.top() >= cut - 0.001) {
            box.rect.translate(0, -cut);
            tail.boxes.append(box);
        } else if (box.kind == ObjectKind::Text) {
            // The lines that fit stay; the rest continues at the top of the next page.
            PreparedBox first = box;
            PreparedBox rest = box;
            // fittingLength gives how many characters fit into the height left above the cut;
            // trailing line breaks of that part are dropped.
            const int n = ReportText::fittingLength(box.style, box.text, box.rect.width(), cut - box.rect.top());
            first.text = box.text.left(n);
            while (first.text.endsWith(QLatin1Char('\n')) || first.text.endsWith(QLatin1Char('\r')))
                first.text.chop(1);
            rest.text = box.text.mid(n);
            first.rect.setBottom(cut);
            const double need = ReportText::height(box.style, rest.text, box.rect.width());
            // The rest is at least as tall as the part of the original box below the cut.
            rest.rect = QRectF(box.rect.x(), 0, box.rect.width(), qMax(need, box.rect.bottom() - cut));
            head.append(first);
            tail.boxes.append(rest);
        } else if (box.kind == ObjectKind::Rect || box.kind == ObjectKind::Line) {
            PreparedBox first = box;
            PreparedBox rest = box;
            first.rect = QRectF(r.x(), r.y(), r.width(), cut - r.y());
            rest.rect = QRectF(r.x(), 0, r.width(), r.bottom() - cut);
            head.append(first);
            // Rectangles that reached the band's bottom are stretched to the tail's final height
            // further down.
            if (box.kind == ObjectKind::Rect && r.bottom() >= band.rect.height() - 0.01)
                filling.append(int(tail.boxes.size()));
            tail.boxes.append(rest);
        } else {
            // Pictures and check boxes are not cut; they move on whole.
            box.rect.moveTop(0);
            tail.boxes.append(box);
        }
    }
    // The tail is at least the remainder of the band; a whole picture moved to its top can make it
    // taller.
    double height = band.rect.height() - cut;
    for (const PreparedBox &box : tail.boxes)
        height = qMax(height, box.rect.normalized().bottom());
    for (int i : filling)
        tail.boxes[i].rect.setBottom(height);
    tail.rect = QRectF(0, 0, 0, height);
    band.boxes = head;
    band.rect.setHeight(cut);
    return tail;
}

void ReportComposer::put(const ReportPage &page, PreparedBand band, Cursor &c)
{
    // The band spans the full width between the margins at the cursor; its boxes move from band to
    // page coordinates.
    const double h = band.rect.height();
    band.rect = QRectF(page.marginLeft, c.y, page.size().width() - page.marginLeft - page.marginRight, h);
    for (PreparedBox &box : band.boxes)
        box.rect.translate(band.rect.topLeft());
    m_out->pages[c.page].bands.append(band);
    c.y += h;
    c.hasBody = true;
}

void ReportComposer::place(const ReportPage &page, const ReportBand &b, ReportDataset *dataset, Cursor &c)
{
    // startNewPage only breaks when the page already has body, so it never leaves a page empty.
    if (b.startNewPage && c.hasBody) {
        finishPage(page, c);
        newPage(page, c);
    }
    PreparedBand band = instantiate(b, dataset);
    // A band that does not fit first moves whole to a new page; splitting happens only when even a
    // fresh page is too short.
    if (c.y + band.rect.height() > c.bottom + 0.001 && c.hasBody) {
        finishPage(page, c);
        newPage(page, c);
    }
    // Taller than the room of a whole page: it continues over as many pages as it needs.
    while (c.y + band.rect.height() > c.bottom + 0.001) {
        const double room = c.bottom - c.y;
        const double before = band.rect.height();
        PreparedBand rest = split(band, room);
        put(page, band, c);
        finishPage(page, c);
        newPage(page, c);
        band = rest;
        // If the tail is no shorter than before, splitting made no progress; without this check
        // the loop would not end.
        if (band.rect.height() >= before - 0.001) {
            // Nothing fits on a page at all (a single line taller than the page): cut it off.
            band.rect.setHeight(qMax(0.0, c.bottom - c.y));
            break;
        }
    }
    put(page, band, c);
}

void ReportComposer::placeInColumn(const ReportPage &page, const ReportBand &b, ReportDataset *dataset, Cursor &c,
                                   Columns &cols)
{
    if (b.columns <= 1) {
        place(page, b, dataset, c);
        return;
    }
    const double width = page.size().width() - page.marginLeft - page.marginRight;
    // Example: 180 wide with 3 columns and no columnWidth gives 60 per column.
    const double columnWidth = b.columnWidth > 0 ? b.columnWidth : width / b.columns;
    PreparedBand band = instantiate(b, dataset);
    // Records are not cut: a record that does not fit starts the next page.
    const double h = qMin(band.rect.height(), c.bottom - c.bodyTop);
    // A new row starts at column 0, after a page change, or when the row's top plus this height
    // passes the bottom.
    if (cols.next == 0 || cols.page != c.page || cols.rowTop + h > c.bottom + 0.001) {
        if (b.startNewPage && c.hasBody && cols.next == 0) {
            finishPage(page, c);
            newPage(page, c);
        }
        if (c.y + h > c.bottom + 0.001 && c.hasBody) {
            finishPage(page, c);
            newPage(page, c);
        }
        cols.next = 0;
        cols.page = c.page;
        cols.rowTop = c.y;
        cols.rowHeight = 0;
    }
    band.rect = QRectF(page.marginLeft + cols.next * columnWidth, cols.rowTop, columnWidth, h);
    for (PreparedBox &box : band.boxes)
        box.rect.translate(band.rect.topLeft());
    m_out->pages[c.page].bands.append(band);
    cols.rowHeight = qMax(cols.rowHeight, h);
    // The cursor stays below the tallest record of the row, so bands placed after it start under
    // the whole row.
    c.y = cols.rowTop + cols.rowHeight;
    c.hasBody = true;
    // Example with 3 columns: 0, 1, 2, then 0 again, which starts a new row.
    cols.next = (cols.next + 1) % b.columns;
}

void ReportComposer::walkSection(const ReportPage &page, const Section &s, Cursor &c)
{
    ReportDataset *ds = datasetFor(*s.master);
    const int levels = int(s.headers.size());
    auto footerFor = [&](int level) -> const ReportBand * {
        // Footers pair with headers from the inside out.
        const int k = levels - 1 - level;
        return k >= 0 && k < s.groupFooters.size() ? s.groupFooters.at(k) : nullptr;
    };

    if (!ds) {
        // An unbound data band prints once, as a plain band.
        for (const ReportBand *h : s.headers)
            place(page, *h, nullptr, c);
        place(page, *s.master, nullptr, c);
        for (const ReportBand *f : s.groupFooters)
            place(page, *f, nullptr, c);
    } else if (ds->isOpen()) {
        QStringList last(levels);
        bool any = false;
        Columns columns;
        for (ds->first(); !ds->eof(); ds->next()) {
            // changed becomes the outermost level whose condition value differs; the first record
            // starts all levels. With last ("A","X") and now ("A","Y"), changed is 1: footer of
            // level 1, then header of level 1.
            int changed = any ? levels : 0;
            QStringList values;
            for (int i = 0; i < levels; ++i) {
                const QString v = expand(ReportExpression::split(s.headers.at(i)->condition), ds, nullptr);
                values.append(v);
                if (changed == levels && v != last.at(i))
                    changed = i;
            }
            if (changed < levels)
                columns.next = 0; // a group starts a new row of columns
            // Groups close from the innermost level out to the changed one.
            if (any)
                for (int i = levels - 1; i >= changed; --i)
                    if (const ReportBand *f = footerFor(i))
                        place(page, *f, ds, c);
            if (changed < levels && c.hasBody) {
                // A group header does not stay alone at the foot of a page: it moves on with its
                // first record.
                double need = instantiate(*s.master, ds).rect.height();
                for (int i = changed; i < levels; ++i)
                    need += instantiate(*s.headers.at(i), ds).rect.height();
                if (c.y + need > c.bottom + 0.001 && need <= c.bottom - c.bodyTop) {
                    finishPage(page, c);
                    newPage(page, c);
                }
            }
            for (int i = changed; i < levels; ++i)
                place(page, *s.headers.at(i), ds, c);
            last = values;
            placeInColumn(page, *s.master, ds, c, columns);
            any = true;
        }
        // After the last record every open group is closed, innermost first.
        if (any)
            for (int i = levels - 1; i >= 0; --i)
                if (const ReportBand *f = footerFor(i))
                    place(page, *f, nullptr, c);
    }
    for (const ReportBand *f : s.footers)
        place(page, *f, nullptr, c);
}

void ReportComposer::composePage(const ReportPage &page, Cursor &c)
{
    // Reset per template page, so printOnFirstPage applies to the first output page of each
    // template page.
    c.pagesInTemplatePage = 0;
    newPage(page, c);
    // Title bands print first, wherever they stand in the template.
    for (const ReportBand &b : page.bands)
        if (b.type == BandType::ReportTitle)
            place(page, b, nullptr, c);

    QList<Section> sections;
    QList<const ReportBand *> pendingHeaders;
    // Bands in template order; group bands attach to the data band they surround.
    QList<std::variant<const ReportBand *, int>> order;
    // Group headers wait for the next master band. Footers directly after a section join it;
    // otherwise they print once as plain bands in their place.
    for (const ReportBand &b : page.bands) {
        switch (b.type) {
        case BandType::GroupHeader:
            pendingHeaders.append(&b);
            break;
        case BandType::MasterData: {
            Section s;
            s.headers = pendingHeaders;
            pendingHeaders.clear();
            s.master = &b;
            sections.append(s);
            order.append(int(sections.size()) - 1);
            break;
        }
        case BandType::GroupFooter:
        case BandType::Footer:
            if (!order.isEmpty() && std::holds_alternative<int>(order.last())) {
                Section &s = sections.last();
                (b.type == BandType::Footer ? s.footers : s.groupFooters).append(&b);
            } else {
                order.append(&b);
            }
            break;
        default:
            break;
        }
    }
    // Group headers with no master band after them print once at the end as plain bands.
    for (const ReportBand *h : pendingHeaders)
        order.append(h);

    for (const auto &item : order) {
        if (std::holds_alternative<int>(item))
            walkSection(page, sections.at(std::get<int>(item)), c);
        else
            place(page, *std::get<const ReportBand *>(item), nullptr, c);
    }

    // Summaries follow all sections; finishPage then adds the page footers to the last page.
    for (const ReportBand &b : page.bands)
        if (b.type == BandType::ReportSummary)
            place(page, b, nullptr, c);
    finishPage(page, c);
}

void ReportComposer::compose(PreparedReport &out)
{
    m_out = &out;
    Cursor c;
    // Each compose appends a new run after the pages already present and numbers it.
    c.run = ++out.runs;
    c.runStart = int(out.pages.size());
    for (const ReportPage &page : m_report.pages)
        composePage(page, c);

    // Page numbers count within the run: each invoice of a batch says "Seite 1 von 2".
    const int total = int(out.pages.size()) - c.runStart;
    // Example: 5 pages already present and 3 new ones; pages 5 to 7 get numbers 1 to 3 and total
    // 3. PageNumber takes the page's number, and any other page variable takes the total.
    for (int i = c.runStart; i < out.pages.size(); ++i) {
        PreparedPage &p = out.pages[i];
        p.numberInRun = i - c.runStart + 1;
        for (PreparedBand &band : p.bands)
            for (PreparedBox &box : band.boxes) {
                if (box.pageText.isEmpty())
                    continue;
                QString text;
                for (const TextSegment &s : box.pageText) {
                    if (!s.expression)
                        text += s.text;
                    else if (s.text == ReportExpression::PageNumber)
                        text += QString::number(p.numberInRun);
                    else
                        text += QString::number(total);
                }
                box.text = text;
                box.pageText.clear();
            }
    }
    // Cleared so no pointer to the output is kept after composing.
    m_out = nullptr;
}
