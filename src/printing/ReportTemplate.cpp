/*
 * Finds a band by name across all template pages and maps each band type to its lowercase name.
 */
#include "printing/ReportTemplate.h"

ReportBand *ReportTemplate::findBand(const QString &name)
{
    // Searches in page order, then band order; the first match wins, so a later band with the same
    // name is never found.
    for (ReportPage &page : pages)
        for (ReportBand &band : page.bands)
            if (band.name == name)
                return &band;
    return nullptr;
}

const ReportBand *ReportTemplate::findBand(const QString &name) const
{
    // The const overload reuses the search and hands back the result as const.
    return const_cast<ReportTemplate *>(this)->findBand(name);
}

QString bandTypeName(BandType type)
{
    switch (type) {
    case BandType::ReportTitle: return QStringLiteral("reporttitle");
    case BandType::PageHeader: return QStringLiteral("pageheader");
    case BandType::GroupHeader: return QStringLiteral("groupheader");
    case BandType::MasterData: return QStringLiteral("masterdata");
    case BandType::GroupFooter: return QStringLiteral("groupfooter");
    case BandType::Footer: return QStringLiteral("footer");
    case BandType::ReportSummary: return QStringLiteral("reportsummary");
    case BandType::PageFooter: return QStringLiteral("pagefooter");
    }
    // Reached only for a value outside the enumerators; it yields an empty string.
    return QString();
}
