#pragma once

#include "printing/ReportTemplate.h"

#include <QMap>
#include <QString>

// The window that asks a template's dialog page before composing.
namespace ReportDialog {

// values holds the defaults on entry and the answers on return; false when cancelled.
bool ask(const DialogPage &page, QMap<QString, QString> &values);

} // namespace ReportDialog
