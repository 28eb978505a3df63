// Build-time generator of the sample practice archive, and of the built-in practice sign.
//
//   veltana-samplegen <source folder> <work folder> <archive.zip>
//       builds <work folder>/Musterpraxis from the source files and packs it into the archive
//       (entries "Musterpraxis/...").
//   veltana-samplegen --sign <Praxisschild.bmp>
//       paints the practice sign (committed as resources/forms/Praxisschild.bmp).
#include "Praxisschild.h"
#include "SampleBuilder.h"

#include "util/Files.h"
#include "util/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <cstdio>

namespace {

int fail(const QString &text)
{
    QTextStream(stderr) << "veltana-samplegen: " << text << Qt::endl;
    return 1;
}

int paintSign(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString target = app.arguments().value(2);
    // 24 bits a pixel: a palette would band the leaf's gradient.
    const QImage img = PaintPraxisschild().convertToFormat(QImage::Format_RGB888);
    if (target.isEmpty() || !img.save(target, "BMP"))
        return fail(QStringLiteral("Schild kann nicht gespeichert werden: ") + target);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--sign")
        return paintSign(argc, argv);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("Aufruf: veltana-samplegen <Quellordner> <Arbeitsordner> <Archiv.zip>"));
    const QString source = args[1];
    const QDir work(args[2]);
    const QString archive = args[3];
    const QString name = QStringLiteral("Musterpraxis");

    if (work.exists() && !QDir(work.filePath(name)).removeRecursively())
        return fail(QStringLiteral("Arbeitsordner kann nicht geleert werden: ") + work.path());
    if (!QDir().mkpath(work.path()))
        return fail(QStringLiteral("Arbeitsordner kann nicht angelegt werden: ") + work.path());

    SampleBuilder builder(source);
    if (!builder.build(work.filePath(name)))
        return fail(builder.error());

    QStringList files;
    ListFiles(work.filePath(name), QStringLiteral("*.*"), files, true);
    for (QString &f : files)
        f = name + QLatin1Char('/') + f;
    files.sort();
    const ZipArchive::Result zip = ZipArchive::create(archive, work.path(), files);
    if (!zip.ok)
        return fail(zip.error);
    return 0;
}
