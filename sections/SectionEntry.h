#pragma once
// The one line that names an opened section: the window title and recent-list entry (short
// form) and the line of the list of windows to reopen (long form). An entry parses back into the
// section's address.
#include <QString>

struct CSectionAddress {
    int type = 0;
    QString folder;
    QString project;
    QString group;
    friend bool operator==(const CSectionAddress&, const CSectionAddress&) = default;
};

// "%s (%s)" for the project and for a section in short form, "%s (%s) открыт как %s" for a folder
// opened as a section type, "%s (%s) : %s" for a section in long form. Empty when the section
// type is unknown (with a diagnostic).
QString FormatSectionEntry(int type, const QString& folder, const QString& project, const QString& group,
                           bool longForm);

// False when the text names no project and group ("name (group)"); address is then empty with
// type 0. A short form is the project (0x8000; 0x20000 when the folder is no project), a long
// form the section of the named type (0 when that name is no longer known).
bool ParseSectionEntry(const QString& text, CSectionAddress& address);

// The entries of the settings files that other workstations share (the recent list, the windows
// to reopen) name a group outside the registered ones by its folder, which a Windows installation
// writes as a Windows path. Read: that group becomes this machine's folder through the path
// mapping (suite/settings/PathMapping.h); an entry whose path no mapping covers stays as it is.
// Written: a group folder under a mapped prefix becomes the Windows path again. Other entries
// come back unchanged.
QString LocalSectionEntry(const QString& text);
QString SharedSectionEntry(const QString& text);
