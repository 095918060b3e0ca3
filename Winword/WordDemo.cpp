// The sample documents of `dossier-cli demo`.
#include "Winword/Wwprjdc.h"

#include "suite/runtime/OfficeWriter.h"

#include <QDir>
#include <QFileInfo>

namespace winword {

// Fills a folder with sample documents for one project. projectIndex must not be negative, since
// its remainder picks an array entry.
bool FillDemoDocuments(const QString& folder, int projectIndex, QString& error)
{
    static const char* const authors[] = {"Иванов И.И.", "Петрова А.С.", "Сидоров В.Н."};
    const QString author = QString::fromUtf8(authors[projectIndex % 3]);
    // The next author in the ring: index 2 takes entry 2 above and, as 3 % 3 is 0, entry 0 here.
    const QString second = QString::fromUtf8(authors[(projectIndex + 1) % 3]);
    struct Sample {
        QString name;
        QByteArray bytes;
    };
    // All contents are built in memory before the folder is touched; a document that could not be
    // made is noticed only in the loop below.
    const QList<Sample> samples = {
        {QString::fromUtf8("Пояснительная записка.docx"),
         suite::makeOfficeDocument(suite::OfficeKind::Docx, QString::fromUtf8("Пояснительная записка к проекту"), author,
                                   {QString::fromUtf8("Пояснительная записка"),
                                    QString::fromUtf8("Общие данные, нагрузки и воздействия.")})},
        {QString::fromUtf8("Расчёт балки Б-1.odt"),
         suite::makeOfficeDocument(suite::OfficeKind::Odt, QString::fromUtf8("Расчёт балки Б-1"), second,
                                   {QString::fromUtf8("Расчёт однопролётной балки Б-1 на изгиб.")})},
        {QString::fromUtf8("Протокол совещания по согласованию конструктивных решений фундаментов и перекрытий.docx"),
         suite::makeOfficeDocument(suite::OfficeKind::Docx, QString::fromUtf8("Протокол совещания"), author,
                                   {QString::fromUtf8("Протокол совещания.")})},
        {QString::fromUtf8("Смета.txt"), QString::fromUtf8("Смета на конструкции: 1 250 000 руб.\n").toUtf8()},
        // What the list hides: the owner file of a document open in Word, and a backup.
        {QString::fromUtf8("~$отокол совещания по согласованию конструктивных решений фундаментов и перекрытий.docx"),
         QByteArray(162, '\0')},
        {QString::fromUtf8("Смета.bak"), QByteArray("old\n")},
    };
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    for (const Sample& sample : samples) {
        const QString path = QDir(folder).filePath(sample.name);
        // Files already there are kept, so a second run adds only what is absent and does not undo
        // changes.
        if (QFileInfo::exists(path)) continue;
        // Empty bytes are taken as a document that could not be made; a .txt may be empty.
        if (sample.bytes.isEmpty() && !sample.name.endsWith(".txt")) {
            error = QStringLiteral("cannot make %1").arg(path);
            return false;
        }
        QString why;
        // A failure stops the loop but leaves the files written so far; a later run passes over
        // them and continues with the rest.
        if (!suite::writeNewFile(path, sample.bytes, why)) {
            error = QStringLiteral("cannot write %1: %2").arg(path, why);
            return false;
        }
    }
    return true;
}

} // namespace winword
