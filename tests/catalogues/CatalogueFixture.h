#pragma once

#include "DataFixture.h"
#include "catalogues/CatalogueRules.h"
#include "catalogues/CatalogueWindows.h"
#include "db/DbQuery.h"
#include "practice/TVKPraxis.h"

#include <QFile>

// Scripted dialogs that also keep the folders and filters the file dialogs were given.
struct PathRecordingDialogs : ScriptedDialogs {
    QStringList paths;
    QStringList filters;
    static PathRecordingDialogs &install()
    {
        auto d = std::make_unique<PathRecordingDialogs>();
        PathRecordingDialogs &ref = *d;
        setDialogs(std::move(d));
        return ref;
    }
    QString openFile(const QString &title, const QString &folder, const QString &filter) override
    {
        paths << folder;
        filters << filter;
        return ScriptedDialogs::openFile(title, folder, filter);
    }
    QString saveFile(const QString &title, const QString &path, const QString &filter) override
    {
        paths << path;
        filters << filter;
        return ScriptedDialogs::saveFile(title, path, filter);
    }
};

// A practice opened with the catalogue rules and the practice settings in place.
struct CatalogueFixture : DataFixture {
    QStringList printed; // list jobs handed to printing

    // False when the practice could not be opened.
    bool setUpPractice(const QString &name = QStringLiteral("Praxis"))
    {
        setUp();
        printed.clear();
        resetPraxis();
        installPracticeHooks();
        installCatalogueRules();
        catalogueWindows() = CatalogueWindows();
        catalogueWindows().printList = [this](const QString &job) { printed << job; };
        layDown(name);
        return open(name);
    }

    void tearDownPractice()
    {
        catalogueWindows() = CatalogueWindows();
        tearDown();
        resetPraxis();
    }

    // Opens another, empty practice (closing the current one).
    bool switchTo(const QString &name)
    {
        layDown(name);
        return open(name);
    }

    PathRecordingDialogs &recordPaths()
    {
        PathRecordingDialogs &d = PathRecordingDialogs::install();
        dialogs = &d;
        return d;
    }

    static qint64 count(const QString &sql)
    {
        DbQuery q(dmData().DataBase, sql);
        return q.openFirst() ? q.asInteger(0) : -1;
    }

    static QString fileText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static bool writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }
};
