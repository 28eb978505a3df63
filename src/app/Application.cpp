/*
 * Catches exceptions thrown while Qt delivers an event and shows them as error messages.
 */
#include "app/Application.h"

#include "app/Dialogs.h"
#include "db/DbError.h"

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        dialogs().message(QStringLiteral("Datenbankfehler:\n") + e.message(), DialogIcon::Error);
    } catch (const std::exception &e) {
        dialogs().message(QStringLiteral("Unerwarteter Fehler:\n") + QString::fromLocal8Bit(e.what()),
                          DialogIcon::Error);
    }
    // Reached only after a caught exception; the event is then reported as not handled.
    return false;
}
