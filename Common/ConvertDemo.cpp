/*
 * Fills a group folder with three small sets of old-format data. Each set is a table of relative
 * paths and contents; one lambda skips a set whose folder exists and otherwise hands its entries
 * to a helper that makes the parent folder and writes the bytes. The sets go in turn, and the
 * first failure ends the run with the helper's error text.
 */
#include "Common/ConvertDemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace convert {
namespace {

bool writeSample(const QString& path, const QByteArray& content, QString& error)
{
    // Done for each file because entries such as plita.erg/hull/env.res lie several levels down.
    // mkpath also succeeds when the folder is there already.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("%1 cannot be made").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QFile file(path);
    // write returns the number of bytes taken or -1, so a short write is reported like a failed
    // open.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        error = QStringLiteral("%1 cannot be written").arg(path);
        return false;
    }
    return true;
}

QByteArray oldPosition(const char* name, const char* title)
{
    return QByteArray("[Position]\r\nPos=") + name + "\r\nTitel=" + title + "\r\nVersion=7.2\r\n";
}

} // namespace

bool writeOldVersionSamples(const QString& groupFolder, QString& error)
{
    struct Sample {
        const char* path;
        QByteArray content;
    };
    const QString calc = groupFolder + QStringLiteral("/Расчёты 7.x");
    const QString fem = groupFolder + QStringLiteral("/КЭ-модель плиты");
    const QString drafta = groupFolder + QStringLiteral("/Чертежи Drafta");
    // The index names each file in the exact spelling used below (b2.pos for B2), so renaming an
    // entry means changing its index line too.
    const Sample calcFiles[] = {
        {"posiverz.qvs", "[Positionen]\r\nA1=A1.POS\r\nB2=b2.pos\r\nS10=S10.pos\r\n"},
        {"A1.POS", oldPosition("A1", "Плита перекрытия")},
        {"b2.pos", oldPosition("B2", "Балка Б-2")},
        {"S10.pos", oldPosition("S10", "Колонна К-10")},
    };
    const Sample femFiles[] = {
        {"plita.ds", "[Modell]\r\nName=plita\r\nTitel=Плита перекрытия\r\n"},
        {"plita.fem", "MODEL plita\r\nNODES 1240\r\nELEMENTS 1152\r\n"},
        {"plita.erg/lf1.res", "LASTFALL 1\r\n"},
        {"plita.erg/lf2.res", "LASTFALL 2\r\n"},
        {"plita.erg/hull/env.res", "HUELLE\r\n"},
        {"plita.unt/input.txt", "UNTERLAGEN\r\n"},
        {"plita.cad/plan.dxf", "0\r\nSECTION\r\n0\r\nEOF\r\n"},
    };
    const Sample draftaFiles[] = {
        {"DFP1", "PLANE P1\r\n"},
        {"DFP10001.DAT", "P1 sheet 1\r\n"},
        {"DFP10002.DAT", "P1 sheet 2\r\n"},
        {"DFAB", "PLANE AB\r\n"},
        {"DFAB0001.DAT", "AB sheet 1\r\n"},
        {"DFAB0002.DAT", "AB sheet 2\r\n"},
        {"legend.txt", "Условные обозначения\r\n"},
    };
    // Generic over files, since the tables are arrays of different lengths (4, 7 and 7 entries).
    const auto write = [&](const QString& folder, const auto& files) {
        if (QFileInfo(folder).exists()) return true;   // made by an earlier run (or converted since)
        for (const Sample& s : files)
            if (!writeSample(folder + '/' + QString::fromUtf8(s.path), s.content, error)) return false;
        return true;
    };
    return write(calc, calcFiles) && write(fem, femFiles) && write(drafta, draftaFiles);
}

} // namespace convert
