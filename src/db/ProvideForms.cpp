/*
 * Copies the built-in form templates from the program's Qt resources into a practice's forms
 * folder. names() fixes which files are provided and in what order, isAvailable tells whether a
 * resource exists for a name, and ProvideForms writes each missing one through writeResource. The
 * obsolete files are removed at a fixed point in that walk.
 */
#include "db/ProvideForms.h"

#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Serves twice: it is one of the built-in files for the forms folder, and a copy lying directly in
// the practice folder is deleted.
const QString Sign = QStringLiteral("Praxisschild.bmp");

// Writes through a temporary file, so that an interrupted copy never leaves a truncated
// template that would then count as present.
bool writeResource(const QString &resource, const QString &target)
{
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The result of write() is not checked here. QSaveFile remembers a write error, and commit()
    // then returns false and leaves the target untouched.
    out.write(in.readAll());
    return out.commit();
}

} // namespace

namespace BuiltInForms {

const QStringList &names()
{
    // Built once, on the first call, and shared afterwards. Entries without a resource are skipped
    // by ProvideForms rather than treated as errors.
    static const QStringList n{
        QStringLiteral("Rechnung.fr3"), QStringLiteral("Rechnung B.fr3"), QStringLiteral("Rechnung C.fr3"),
        QStringLiteral("Mahnung 1.fr3"), QStringLiteral("Mahnung 2.fr3"), QStringLiteral("Mahnung 3.fr3"),
        QStringLiteral("Patientenbrief.stv"), QStringLiteral("Arztbericht.stv"),
        QStringLiteral("Patientenkarteikarte.fr3"),
        QStringLiteral("Adressetiketten (Etikettendrucker).fr3"), QStringLiteral("Adressetiketten (DIN A4-Bogen).fr3"),
        QStringLiteral("Patienten Adressenliste.fr3"), QStringLiteral("Patienten Namenliste.fr3"),
        QStringLiteral("Patienten Checkliste.fr3"),
        Sign,
        QStringLiteral("Rezept Heilmittel.fr3"), QStringLiteral("Rezept Privat.fr3"), QStringLiteral("Rezept.fr3"),
        QStringLiteral("Behandlungsbescheinigung.fr3")};
    return n;
}

const QStringList &obsoleteNames()
{
    static const QStringList n{
        QStringLiteral("Rechnung.stv"), QStringLiteral("Mahnung 1.stv"), QStringLiteral("Mahnung 2.stv"),
        QStringLiteral("Mahnung 3.stv"), QStringLiteral("Mahnung 4.stv"),
        QStringLiteral("Adress-Etikett (Etikettendrucker).fr3")};
    return n;
}

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/forms/") + name;
}

bool isAvailable(const QString &name)
{
    // An empty name is refused before the resource lookup; otherwise the lookup would test the
    // folder path ":/forms/" itself.
    return !name.isEmpty() && QFileInfo(resourcePath(name)).isFile();
}

} // namespace BuiltInForms

void ProvideForms(const QString &practiceFolder)
{
    if (practiceFolder.isEmpty())
        return;
    QDir practice(practiceFolder);
    // Creates the practice folder itself when needed; if that fails, nothing else is attempted.
    if (!practice.mkpath(QStringLiteral(".")))
        return;
    // The result is ignored: a missing file is the normal case.
    QFile::remove(practice.filePath(Sign));
    if (!practice.mkpath(Schema::formsFolderName()))
        return;
    const QDir forms(practice.filePath(Schema::formsFolderName()));

    // Obsolete files go right after the patient lists, as the list of names has always run.
    const QString afterLists = QStringLiteral("Patienten Checkliste.fr3");
    for (const QString &name : BuiltInForms::names()) {
        const QString target = forms.filePath(name);
        // An existing file is never replaced, and a failed copy is not retried within this call.
        if (!QFileInfo::exists(target) && BuiltInForms::isAvailable(name))
            writeResource(BuiltInForms::resourcePath(name), target);
        // The removal happens once, when the walk reaches the checklist, whether or not the copies
        // before it succeeded.
        if (name == afterLists)
            for (const QString &old : BuiltInForms::obsoleteNames())
                QFile::remove(forms.filePath(old));
    }
}
