#pragma once

#include <QString>
#include <QStringList>

// The built-in files every practice's forms folder must hold. Each is a resource registered under
// the prefix ":/forms/" with its file name as alias (resources/forms.qrc); a template joins the
// program by adding its file there. A name without a resource is simply not provided yet.
namespace BuiltInForms {

// The built-in files in the order they are provided.
const QStringList &names();
// Files of older versions removed from the forms folder when found.
const QStringList &obsoleteNames();
QString resourcePath(const QString &name); // ":/forms/" + name
bool isAvailable(const QString &name);

} // namespace BuiltInForms

// Makes sure the practice folder and its forms folder exist, removes a stray "Praxisschild.bmp"
// lying directly in the practice folder, writes each built-in file missing from the forms folder
// (an existing file is never overwritten, so a practice's own changes survive) and deletes the
// obsolete files. Errors are ignored: what is missing is tried again at the next opening.
void ProvideForms(const QString &practiceFolder);
