#pragma once
// Where Windows and Linux workstations share the suite's files (qv.ini on the server, a settings
// file), those files name folders by Windows paths ("P:\Projekte\Mosty",
// "\\server\projekte\Mosty") that a Linux workstation reaches under its own mount point
// ("/mnt/projekte/Mosty"). The mapping of this machine, kept in the registry store (key
// "Software\Vireon\PathMap": value name = Windows prefix, value = Linux prefix), turns one into
// the other: wherever a group folder, a project folder or a section address is read from a
// shared file it is made local, and wherever this machine writes such a path back it is made a
// Windows path again, so that the Windows installations keep reading their own paths.
//
// Windows prefixes compare without case and with either separator, Linux prefixes exactly; both
// match whole folder names only, the longest prefix first.
#include <QList>
#include <QString>

namespace suite {

struct PathMapEntry {
    QString windowsPrefix;   // as stored: "P:\Projekte", "\\server\projekte"
    QString linuxPrefix;     // an absolute folder
    friend bool operator==(const PathMapEntry&, const PathMapEntry&) = default;
};

// The reason shown for a Windows path that no mapping covers.
QString noPathMappingReason();

// A drive path ("P:\...", "P:/...", "P:") or a UNC path ("\\server\share...").
bool isWindowsPath(const QString& path);

// The mappings of this machine, longest Windows prefix first.
QList<PathMapEntry> pathMappings();
// Adds or replaces the mapping of a Windows prefix; false with the reason (not a Windows path, a
// Linux prefix that is no absolute folder, the store cannot be written).
bool addPathMapping(const QString& windowsPrefix, const QString& linuxPrefix, QString* error = nullptr);
// False with the reason when no mapping has that Windows prefix.
bool removePathMapping(const QString& windowsPrefix, QString* error = nullptr);
// Makes the mappings exactly `entries` (the configuration dialog).
bool setPathMappings(const QList<PathMapEntry>& entries, QString* error = nullptr);

// A path read from a shared file, made local: a Windows path through the mapping (separators
// turned into "/"); any other path as it is. A Windows path that no mapping covers gives an
// empty text, and `unmapped` (when given) is set.
QString localPath(const QString& shared, bool* unmapped = nullptr);
// A path of this machine about to be written into a shared file: under a mapped Linux prefix it
// becomes the Windows path; any other path stays as it is.
QString sharedPath(const QString& local);

// Changes whenever the mappings change (caches built on them compare it).
quint64 pathMappingGeneration();

} // namespace suite
