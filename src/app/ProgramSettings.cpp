#include "app/ProgramSettings.h"

#include "app/TVKProg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace ProgramSettings {
std::unique_ptr<QSettings> open()
{
    if (Prog().Portable) {
        const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        return std::make_unique<QSettings>(Prog().ProgramFolder() + base + QStringLiteral(".ini"),
                                           QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Tarvik Software"), QStringLiteral("TVK Veltana"));
}

QString folder()
{
    return QFileInfo(open()->fileName()).absolutePath() + QLatin1Char('/');
}
} // namespace ProgramSettings
