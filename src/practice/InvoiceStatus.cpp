/*
 * Converts invoice status numbers 0 to 9 into their stored code, display name and payment-dialog
 * text through one constant table indexed by number, and converts a code back to its number.
 */
#include "practice/InvoiceStatus.h"

#include <array>

namespace {
struct Status {
    const char *code;
    const char *name;
    const char *choice;
};
// The entry order is the status number and must match the InvoiceStatus constants, e.g. index 9 is
// ST for Cancelled.
constexpr std::array<Status, InvoiceStatus::Count> Statuses{{
    {" ", "Offen", "Offen"},
    {"M1", "Mahnung 1", "Mahnung 1"},
    {"M2", "Mahnung 2", "Mahnung 2"},
    {"M3", "Mahnung 3", "Mahnung 3"},
    {"MB", "Mahnbescheid", "Mahnbescheid"},
    {"TZ", "Teilzahlung", "Teilzahlung"},
    {"BZ", "Bezahlt", "Bezahlt"},
    {"BA", "Bar Bezahlt", "Bar bezahlt"},
    {"NB", "Nicht bezahlt", "Nicht bezahlt"},
    {"ST", "Storniert", "Storniert"},
}};

// This check guards all three lookups, which return an empty string for any other number.
bool valid(int status) { return status >= 0 && status < InvoiceStatus::Count; }
} // namespace

QString StatusCode(int status)
{
    return valid(status) ? QString::fromUtf8(Statuses[status].code) : QString();
}

QString StatusName(int status)
{
    return valid(status) ? QString::fromUtf8(Statuses[status].name) : QString();
}

QString StatusChoiceText(int status)
{
    return valid(status) ? QString::fromUtf8(Statuses[status].choice) : QString();
}

int StatusIndex(const QString &code)
{
    // The loop starts at 1, so any code that matches nothing, including the empty string, falls
    // through to 0; for example, "BZ" gives 6.
    for (int i = 1; i < InvoiceStatus::Count; ++i)
        if (code == QLatin1String(Statuses[i].code))
            return i;
    return 0;
}
