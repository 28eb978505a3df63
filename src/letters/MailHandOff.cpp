#include "letters/MailHandOff.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
const QString MailProgram = QStringLiteral("xdg-email");
constexpr int StartTimeoutMs = 5000;
// xdg-email returns once the mail program has the message; some mail programs keep it waiting
// until they are closed, and then the hand-off has happened all the same.
constexpr int HandOffTimeoutMs = 15000;
constexpr int KeepAttachmentsDays = 7;

int runProgram(const QString &program, const QStringList &arguments)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return MailHandOff::NoMailProgram;
    auto *process = new QProcess;
    process->setProgram(exe);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(StartTimeoutMs)) {
        delete process;
        return MailHandOff::NoMailProgram;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool finished = process->waitForFinished(HandOffTimeoutMs);
    QGuiApplication::restoreOverrideCursor();
    if (!finished) {
        // Deleting a running QProcess kills it: let the mail program run on and clean up after it.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return 0;
    }
    const int code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : 4;
    delete process;
    return code;
}

MailHandOff::Launcher &launcher()
{
    static MailHandOff::Launcher l;
    return l;
}

// Plain addresses only: quotes, commas and brackets would let a stored address reach into the
// mail program's command (xdg-email passes some of it on quoted).
bool isPlainAddress(const QString &address)
{
    static const QRegularExpression plain(QStringLiteral("^[^\\s@'\"`,;:<>()\\[\\]\\\\-][^\\s@'\"`,;:<>()\\[\\]\\\\]*"
                                                         "@[^\\s@'\"`,;:<>()\\[\\]\\\\]+$"));
    return plain.match(address).hasMatch();
}

// File names the mail program gets to see: letters, digits and a few marks; anything else "_".
QString safeFileName(const QString &name)
{
    QString result;
    for (const QChar c : name)
        result += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-')
                   || c == QLatin1Char(' '))
                      ? c
                      : QLatin1Char('_');
    if (result.isEmpty() || result.startsWith(QLatin1Char('.')) || result.startsWith(QLatin1Char('-')))
        result.prepend(QStringLiteral("Anhang_"));
    return result;
}

void removeOldAttachments(const QString &folder)
{
    const QDateTime limit = QDateTime::currentDateTime().addDays(-KeepAttachmentsDays);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries)
        if (entry.lastModified() < limit)
            QDir(entry.absoluteFilePath()).removeRecursively();
}
} // namespace

namespace MailHandOff {

QStringList arguments(const MailMessage &message, const QString &attachmentPath)
{
    QStringList args{QStringLiteral("--utf8")};
    if (!message.subject.isEmpty())
        args << QStringLiteral("--subject") << message.subject;
    if (!message.body.isEmpty()) {
        // xdg-email turns each line feed into CR LF itself; a CR of ours would double it.
        QString body = message.body;
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        args << QStringLiteral("--body") << body;
    }
    if (!attachmentPath.isEmpty())
        args << QStringLiteral("--attach") << attachmentPath;
    // Several addresses may be stored in one field, separated by ";" or ",".
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    for (const QString &part : message.toAddress.split(separators, Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (isPlainAddress(address))
            args << QStringLiteral("--to") << address;
    }
    return args;
}

void setLauncher(Launcher l)
{
    launcher() = std::move(l);
}

QString attachmentFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/')
           + VersionRecord::InternalName + QStringLiteral("/Mailanhaenge");
}

QString stageAttachment(const QString &path)
{
    const QFileInfo source(path);
    if (!source.isFile())
        return QString();
    const QString folder = attachmentFolder();
    if (!QDir().mkpath(folder))
        return QString();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    removeOldAttachments(folder);
    QTemporaryDir dir(folder + QStringLiteral("/XXXXXX"));
    if (!dir.isValid())
        return QString();
    const QString target = dir.filePath(safeFileName(source.fileName()));
    if (!QFile::copy(source.absoluteFilePath(), target))
        return QString();
    dir.setAutoRemove(false);
    return target;
}

int handOver(const MailMessage &message)
{
    QString attachment;
    if (!message.attachment.isEmpty()) {
        attachment = stageAttachment(message.attachment);
        if (attachment.isEmpty())
            return AttachmentMissing;
    }
    const QStringList args = arguments(message, attachment);
    const Launcher &run = launcher();
    return run ? run(MailProgram, args) : runProgram(MailProgram, args);
}

QString errorText(int result)
{
    return QStringLiteral("Fehler beim Sendern der E-Mail (") + QString::number(result) + QLatin1Char('.');
}

} // namespace MailHandOff

int SendMail(const MailMessage &message)
{
    const int result = MailHandOff::handOver(message);
    if (result != 0)
        dialogs().message(MailHandOff::errorText(result), DialogIcon::Error);
    return result;
}

int SendMail(const QString &subject, const QString &body, const QString &attachment, bool showDialog,
             const QString &toAddress, const QString &toName, const QString &fromAddress, const QString &fromName)
{
    return SendMail(MailMessage{subject, body, attachment, showDialog, toAddress, toName, fromAddress, fromName});
}
