#pragma once
// The embedded default suite home: what a first start makes when nothing is configured, so that a
// new user can create a project at once.
//
// Layout under the suite root:
//   qv.ini            program sections ("RadezozAzuvuzi" start = <root>/dossier, exe = <root>/bin),
//                     "Gruppen" with one registered group
//   dossier/          the program's own settings file dossier.ini, and the default files that other
//                     parts of the program register below
//   bin/              the folder of the suite's programs
//   Projekte/         the folder of the default group, with its group file
#include <QByteArray>
#include <QString>
#include <functional>

namespace suite {

constexpr const char* defaultGroupName = "Проекты";
constexpr const char* defaultGroupFolder = "Projekte";

// Makes the default suite home when nothing is configured: no root named by --home, the
// environment or the registry store, and no qv.ini in the default root. A default home made by an
// earlier version gets what it lacks at every start: the registered default files that are
// missing (one look each) and the registered qv.ini keys that have no value; nothing that is there
// is changed. True when a suite home is usable afterwards (made now or there already); a configured
// root (the administrator's) is left alone: false when it has no qv.ini.
bool ensureSuiteHome();

// Makes a suite home in root (created when missing). Parts that are there already are kept; only
// what is missing is added. False with error when something could not be written.
bool makeSuiteHome(const QString& root, QString* error = nullptr);

// A default file of the suite home, written into <root>/dossier when missing (document types,
// configuration files of the sections, format files). Registered by the part that owns the file,
// from code that the program links for certain (a registrar object alone in a file of the static
// logic library may be dropped by the linker).
void registerDefaultSuiteFile(const QString& fileName, std::function<QByteArray()> content);

// A program key of qv.ini that the default suite home has: [section] key = value, where a value
// of the form "<root>/..." names a folder of the suite root. Set only where the key has no value.
void registerDefaultSuiteSetting(const QString& section, const QString& key, const QString& value);

struct DefaultSuiteFileRegistrar {
    DefaultSuiteFileRegistrar(const QString& fileName, std::function<QByteArray()> content)
    {
        registerDefaultSuiteFile(fileName, std::move(content));
    }
};

} // namespace suite
