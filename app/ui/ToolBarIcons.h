#pragma once
// The pictures of the tool bar's commands, drawn by the program itself.
#include <QIcon>

// A null icon for an id without a picture.
QIcon ToolBarIcon(int id);

// The program's own icon (app/icons), for its windows and the desktop.
QIcon ProgramIcon();
