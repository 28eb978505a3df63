/*
 * Records every dialog request and answers it from a queue of scripted values. Each override first
 * builds a Shown entry and passes it to record(), which appends it and fires onShown. Only then
 * does the override pop an answer through next() or nextText() and convert it to its own return
 * type. install() hands the new object to setDialogs and returns a reference for the test to queue
 * answers and inspect what was shown.
 */
#include "ScriptedDialogs.h"

ScriptedDialogs &ScriptedDialogs::install()
{
    auto d = std::make_unique<ScriptedDialogs>();
    // The reference is taken before the move, because d is empty once ownership passes to
    // setDialogs.
    ScriptedDialogs &ref = *d;
    setDialogs(std::move(d));
    return ref;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << (s.instruction.isEmpty() ? s.content : s.instruction + QStringLiteral(" | ") + s.content);
    return out;
}

void ScriptedDialogs::record(const Shown &shown)
{
    m_shown.append(shown);
    // The callback runs after the entry is appended, so it sees it as shown().last(). It also runs
    // before the override pops an answer, so it can still queue one.
    if (onShown)
        onShown(shown);
}

QVariant ScriptedDialogs::next()
{
    // An empty queue reads as a null QVariant, which every caller treats as cancel or "no".
    if (m_answers.empty())
        return QVariant();
    QVariant v = m_answers.front();
    m_answers.pop_front();
    return v;
}

std::optional<QString> ScriptedDialogs::nextText()
{
    const QVariant v = next();
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

int ScriptedDialogs::task(const TaskDialog &d)
{
    record({QStringLiteral("task"), d.title, d.instruction, d.content, d.buttons, d.icon});
    // Only an empty queue picks the default button. A queued null answer picks cancelButton
    // instead, so a test can tell the two cases apart.
    if (m_answers.empty())
        return d.defaultButton;
    const QVariant v = next();
    // A non-null answer is taken as the button number through toInt.
    return v.isNull() ? d.cancelButton : v.toInt();
}

void ScriptedDialogs::message(const QString &text, DialogIcon icon, const QString &title)
{
    record({QStringLiteral("message"), title, QString(), text, {QStringLiteral("OK")}, icon});
}

bool ScriptedDialogs::question(const QString &text, const QString &title, bool, DialogIcon icon)
{
    record({QStringLiteral("question"), title, QString(), text,
                    {QStringLiteral("Ja"), QStringLiteral("Nein")}, icon});
    // A null variant converts to false, so both an empty queue and a queued null answer "no".
    return next().toBool();
}

std::optional<QString> ScriptedDialogs::input(const QString &title, const QString &label, const QString &)
{
    record({QStringLiteral("input"), title, QString(), label, {}});
    return nextText();
}

QString ScriptedDialogs::openFile(const QString &title, const QString &, const QString &)
{
    record({QStringLiteral("openFile"), title, QString(), QString(), {}});
    // nextText maps cancel to nullopt, and value_or turns that into the empty path that the
    // path-returning dialogs use for cancel.
    return nextText().value_or(QString());
}

QStringList ScriptedDialogs::openFiles(const QString &title, const QString &, const QString &)
{
    record({QStringLiteral("openFiles"), title, QString(), QString(), {}});
    // toStringList of a null variant is an empty list, which stands for cancel here.
    return next().toStringList();
}

QString ScriptedDialogs::saveFile(const QString &title, const QString &, const QString &)
{
    record({QStringLiteral("saveFile"), title, QString(), QString(), {}});
    return nextText().value_or(QString());
}

QString ScriptedDialogs::folder(const QString &title, const QString &)
{
    record({QStringLiteral("folder"), title, QString(), QString(), {}});
    return nextText().value_or(QString());
}

std::optional<QString> ScriptedDialogs::password(PasswordKind kind, const QString &title, const QString &text)
{
    Shown s{QStringLiteral("password"), title, QString(), text, {}};
    // The kind is stored as a plain int. Every other dialog keeps the default -1, so a test can
    // tell password prompts apart by this field.
    s.passwordKind = int(kind);
    record(s);
    return nextText();
}
