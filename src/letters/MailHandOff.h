#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What the program hands to the user's mail program. Any part may be empty.
struct MailMessage {
    QString subject;
    QString body;
    QString attachment;      // path of one file to attach
    bool showDialog = true;  // the caller wants the compose window
    QString toAddress;
    QString toName;
    QString fromAddress;
    QString fromName;
};

// Hands e-mail to the user's own mail program through xdg-email (never a mail server, never a shell).
//
// xdg-email always opens the mail program's compose window, so the message is never sent unseen;
// it knows neither a sender nor display names, so those parts stay with the mail program's own
// settings. The mail program reads the attachment after the hand-off returns: the file is copied
// to a hand-off folder of its own first, so the caller may delete its file right away.
namespace MailHandOff {

// Result codes besides xdg-email's own exit codes (0 handed over, 1 wrong arguments, 2 attachment
// missing, 3 no mail program found, 4 the mail program failed).
constexpr int NoMailProgram = -1;   // xdg-email is not installed or does not start
constexpr int AttachmentMissing = 2;

// The xdg-email arguments for a message whose attachment lies at attachmentPath (empty = none).
// Every value follows its option, so no text of the message is read as an option or a mailto link.
QStringList arguments(const MailMessage &message, const QString &attachmentPath);

// Runs the program with its arguments and returns its exit code, or NoMailProgram when it cannot be
// started. Tests replace it; nullptr restores the real start.
using Launcher = std::function<int(const QString &program, const QStringList &arguments)>;
void setLauncher(Launcher launcher);

// The folder attachments are copied to; files older than a week are removed on each hand-off.
QString attachmentFolder();
// Copies the file into a fresh sub-folder of attachmentFolder() under its own name; empty when it
// cannot be copied.
QString stageAttachment(const QString &path);

// Hands the message over without reporting; returns the result code.
int handOver(const MailMessage &message);

// "Fehler beim Sendern der E-Mail (" + result + "."
QString errorText(int result);

} // namespace MailHandOff

// Hands the message to the mail program; a result other than 0 is reported in an error box, and the
// caller goes on. 0 means the mail was handed over.
int SendMail(const QString &subject, const QString &body, const QString &attachment, bool showDialog,
             const QString &toAddress, const QString &toName, const QString &fromAddress, const QString &fromName);
int SendMail(const MailMessage &message);
