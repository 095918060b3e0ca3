#pragma once
// Copying a menu into another (the section views build their context menus from the main
// window's): separators, command items with their id and text, popups filled the same way.
class QMenu;

// Each item goes to its own index when that lies inside target, else to the end.
void CopyMenu(const QMenu& source, QMenu& target);
