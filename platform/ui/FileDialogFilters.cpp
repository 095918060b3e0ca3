/*
 * Splits the text at each bar, takes the parts in pairs of name and pattern, and rebuilds each
 * pair as a Qt name filter with spaces between the patterns.
 */
#include "platform/ui/FileDialogFilters.h"

namespace platform::ui {

QStringList FileDialogFilters(const QString& text)
{
    QStringList filters;
    const QStringList parts = text.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // An empty name ends the list: "A|*.a||" splits into "A", "*.a", "", "" and gives one
        // filter.
        if (parts[i].isEmpty()) break;
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p.trimmed() == QLatin1String("*.*")) p = QStringLiteral("*");
        const QString pattern = patterns.join(' ');
        QString name = parts[i];
        if (name.contains('(')) {
            const int open = name.lastIndexOf('(');
            name = name.left(open) + '(' + pattern + ')';
        } else {
            name = QString("%1 (%2)").arg(name, pattern);
        }
        filters.append(name);
    }
    return filters;
}

} // namespace platform::ui
