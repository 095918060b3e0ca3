#pragma once
// The suite's own project and group dialogs. Each runs modally over parent and answers as the
// services do: non-zero when something was made / changed / deleted.
#include <QString>
#include <QtGlobal>

class QWidget;

// Create a project. group (a name or a folder) and project are the starting values and receive
// the new project's; type is the section type word (the sections offered first; receives the
// sections made); caption null or empty = the default caption.
int qvproj_ProjErzeugen(QWidget* parent, QString& group, QString& project, quint32& type,
                        const QString& caption = QString());
// Change the information of a project.
int qvproj_ProjAendern(QWidget* parent, QString& group, QString& project, quint32& type);
// Copy a project to another group and/or name, with progress; group and project receive the copy.
int qvproj_ProjCopy(QWidget* parent, QString& group, QString& project);
// Delete the project or one of its sections (type), after a question.
int qvproj_ProjLoeschen(QWidget* parent, QString& group, QString& project, quint32& type);
// Make a group folder with its group file and register it; name receives the new group's name.
int qvproj_GroupCreate(QWidget* parent, QString& name);
// Remove a group's registration (the folder and its projects stay); name is the proposed group.
int qvproj_GroupDelete(QWidget* parent, QString& name);
