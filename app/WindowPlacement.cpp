/*
 * Converts the window place, show state and backup folder between their stored and their working
 * form, and finds a place for a new section window. The functions share no state and work on their
 * arguments alone. WindowRectFromNumbers only limits the size of the numbers, so its result needs
 * CheckWindowRect before it fits a screen.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

namespace app {

WinRect CheckWindowRect(WinRect r, QSize screen, QSize systemMinimum)
{
    // A default QSize is -1 x -1, so without a system minimum 100 and 70 apply.
    const int minWidth = std::max(systemMinimum.width(), 100);
    const int minHeight = std::max(systemMinimum.height(), 70);
    const int sw = screen.width();
    const int sh = screen.height();

    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);

    // Widened before the inside test, as this can push the edge out: on a screen 1000 wide,
    // 950..960 becomes 950..1050, fails the test and ends as 100..433.
    if (r.right - r.left < minWidth) r.right = r.left + minWidth;
    auto insideX = [sw](int x) { return x >= 0 && x <= sw - 1; };
    if (!insideX(r.left) || !insideX(r.right)) {
        r.left = sw / 10;
        r.right = r.left + sw / 3;
    }
    if (r.bottom - r.top < minHeight) r.bottom = r.top + minHeight;
    auto insideY = [sh](int y) { return y >= 0 && y <= sh - 1; };
    if (!insideY(r.top) || !insideY(r.bottom)) {
        r.top = sh / 10;
        r.bottom = r.top + sh / 3;
    }
    return r;
}

bool WindowRectFromNumbers(const QList<long>& numbers, WinRect& rect)
{
    if (numbers.size() != 4) return false;
    // Limits the values before they become int, so that differences such as right - left cannot
    // overflow later.
    auto clamp = [](long v) { return int(std::clamp<long>(v, -1000000, 1000000)); };
    rect = {clamp(numbers[0]), clamp(numbers[3]), clamp(numbers[1]), clamp(numbers[2])};
    return true;
}

QList<long> WindowRectToNumbers(const WinRect& rect) { return {rect.left, rect.right, rect.bottom, rect.top}; }

int ShowStateFromSetting(long stored, int defaultState)
{
    return stored == ShowNormal || stored == ShowMaximized ? int(stored) : defaultState;
}

long ShowStateToSetting(int state) { return state == ShowNormal ? ShowNormal : ShowMaximized; }

QString BackupDirFromSetting(const QString& stored)
{
    QString folder = stored.trimmed();
    if (folder.endsWith(':')) folder += '/';
    return folder;
}

QString BackupDirToSetting(const QString& folder)
{
    // "/srv/b/" is stored as "/srv/b " and read back trimmed as "/srv/b"; "C:/" becomes "C: " and
    // regains its separator when read.
    if (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\')))
        return folder.left(folder.size() - 1) + ' ';
    return folder;
}

QRect PlaceInWorkArea(QRect wanted, QSize area, const QList<QRect>& others, QPoint step, QSize minimum)
{
    if (area.width() <= 0 || area.height() <= 0) return wanted;
    if (!wanted.isValid()) wanted = QRect(QPoint(0, 0), area);
    // Capped at the area, so that in fit least never exceeds room and clamp gets a valid range.
    const int minWidth = std::min(std::max(minimum.width(), 1), area.width());
    const int minHeight = std::min(std::max(minimum.height(), 1), area.height());
    const auto covers = [&others](const QRect& r) {
        return std::any_of(others.begin(), others.end(), [&r](const QRect& o) { return o.topLeft() == r.topLeft(); });
    };
    // Each step finds a corner that no window holds, or comes round to one already tried.
    for (qsizetype tries = 0; tries <= others.size() && covers(wanted); ++tries) {
        wanted.translate(step);
        if (wanted.left() + minWidth > area.width() || wanted.top() + minHeight > area.height())
            wanted.moveTopLeft(QPoint(0, 0));
    }
    const auto fit = [](int& start, int& length, int room, int least) {
        start = std::max(start, 0);
        // With room 800, least 200 and length 300, a start of 550 stays and the length is cut to
        // 250; a start of 700 moves back to 500 and keeps 300.
        if (start > room - least) start = std::max(0, room - std::max(length, least));
        length = std::clamp(length, least, room - start);
    };
    int left = wanted.left(), top = wanted.top(), width = wanted.width(), height = wanted.height();
    fit(left, width, area.width(), minWidth);
    fit(top, height, area.height(), minHeight);
    return QRect(left, top, width, height);
}

} // namespace app
