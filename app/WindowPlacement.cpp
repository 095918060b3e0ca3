#include "app/WindowPlacement.h"

#include <algorithm>

namespace app {

WinRect CheckWindowRect(WinRect r, QSize screen, QSize systemMinimum)
{
    const int minWidth = std::max(systemMinimum.width(), 100);
    const int minHeight = std::max(systemMinimum.height(), 70);
    const int sw = screen.width();
    const int sh = screen.height();

    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);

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
    if (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\')))
        return folder.left(folder.size() - 1) + ' ';
    return folder;
}

} // namespace app
