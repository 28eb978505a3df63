/*
 * Prepares the program state for the data-module tests. setUp creates the temporary home and the
 * folders, resets the shared singletons and installs scripted dialogs. layDown then creates a
 * practice folder without opening it, open selects and opens one by name, and tearDown resets the
 * shared state again.
 */
#pragma once

#include "ScriptedDialogs.h"
#include "TestFolder.h"
#include "app/PracticeDialogs.h"
#include "app/TVKProg.h"
#include "db/DbConnection.h"
#include "db/Schema.h"
#include "db/TVKOptions.h"
#include "db/TdmData.h"

#include <QDir>
#include <memory>

// A program environment in a temporary home with a data folder, the scripted dialogs and cheap key
// derivation; practices are laid down on demand.
struct DataFixture {
    std::unique_ptr<TestHome> home;
    ScriptedDialogs *dialogs = nullptr;
    QString newName;   // what the new-practice dialog answers

    void setUp()
    {
        // TestHome is created first because the prog and daten folders are derived from it.
        home = std::make_unique<TestHome>();
        DbConnection::setKeyDerivationCost(1, 8192);
        resetDmData();
        resetOptions();
        resetProg();
        QDir().mkpath(home->file("prog"));
        Prog().init(home->file("prog"));
        Prog().DataFolder = home->file("daten") + "/";
        Prog().BirthdayNotice = false;
        QDir().mkpath(Prog().DataFolder);
        dialogs = &ScriptedDialogs::install();
        // Returns a proposed name unchanged and falls back to newName only when the proposal is
        // empty; an empty newName then acts as a cancelled dialog.
        practiceWindows().askNewName = [this](const QString &proposed) {
            return proposed.isEmpty() ? newName : proposed;
        };
    }

    void tearDown()
    {
        resetDmData();
        resetOptions();
        resetProg();
        setDialogs(nullptr);
    }

    QString layDown(const QString &name)
    {
        // DataFolder ends in a slash, so the practice name is appended directly.
        const QString folder = Prog().DataFolder + name;
        Schema::layDownPractice(folder);
        return folder;
    }

    bool open(const QString &name)
    {
        Prog().PracticeName = name;
        const bool ok = dmData().OpenPractice(false);
        // The busy timeout is set only after a successful open.
        if (ok)
            dmData().DataBase.setBusyTimeout(20);
        return ok;
    }
};
