#pragma once
// The rules by which the main window's place and the backup folder are kept in "dossier.ini".
// Pure functions: the start-up and the main window apply them to what they read and write.
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace app {

// A window rectangle as the settings file stores it: right and bottom are the edges, not sizes.
struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const WinRect&, const WinRect&) = default;
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    static WinRect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
};

// Keeps a stored rectangle usable on a screen of `screen` size (origin 0,0): at least the minimum
// size (the system's, but never below 100 x 70), and moved to a tenth of the screen with a third of
// its size in a direction in which it does not lie inside the screen.
WinRect CheckWindowRect(WinRect rect, QSize screen, QSize systemMinimum = QSize());

// "FensterNormalPosition" holds left, right, bottom, top; only exactly four numbers count.
bool WindowRectFromNumbers(const QList<long>& numbers, WinRect& rect);
QList<long> WindowRectToNumbers(const WinRect& rect);

// "FensterState": 1 normal, 3 maximised; other stored values leave the default show state.
enum ShowState { ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };
int ShowStateFromSetting(long stored, int defaultState);
long ShowStateToSetting(int state);   // every state but normal is stored as 3

// "Backup"/"backup_dir": a bare drive ("C:") gets a separator when read; a trailing separator is
// stored as a blank (never for the root folder, which would be lost).
QString BackupDirFromSetting(const QString& stored);
QString BackupDirToSetting(const QString& folder);

// The place of a section window that opens in a work area of `area` size, where `others` are the
// places of the windows already there. The window moves on by `step` while it would lie exactly
// over another one (the same top left corner), back to the corner when that leaves less than
// `minimum` of the area; then it is kept inside the area: cut to the part right of and below its
// corner, or, where that leaves less than `minimum`, moved back so that it keeps its size as far
// as the area allows. An empty `wanted` is the whole area.
QRect PlaceInWorkArea(QRect wanted, QSize area, const QList<QRect>& others, QPoint step, QSize minimum);

} // namespace app
