#include "suite/settings/AtIni.h"

#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<int> g_type{1};

constexpr int kCapacity = 255;   // the callers' buffer: 254 characters and the terminator

} // namespace

void atini_SetType(int type)
{
    if (type >= 1) g_type.store(type);
}

// Type 1 is the suite's shared application settings, "atini.ini" in the suite home; any other
// type N has a file of its own, "atini<N>.ini", so that settings of different kinds never mix.
QString atini_FilePath()
{
    const int type = g_type.load();
    return suite::suiteFilePath(type == 1 ? QStringLiteral("atini.ini") : QStringLiteral("atini%1.ini").arg(type));
}

int atini_ReadString(QString& value, const QString& section, const QString& key)
{
    QString read;
    if (ini_read_string(atini_FilePath(), section, key, read, kCapacity) != 0) {
        value.clear();
        return 0;
    }
    value = read.left(kCapacity - 1);
    return 1;
}

int atini_WriteString(const QString& value, const QString& section, const QString& key)
{
    return ini_write_string(atini_FilePath(), section, key, value) == 0 ? 0 : 1;
}

// qv.ini's [Programme] names the program file of each application key. A relative path is
// taken from the suite root; a bare program name is kept for the search on PATH when the suite
// root does not hold it.
int atini_GetProg(QString& path, const QString& programKey)
{
    path.clear();
    QString value;
    if (programKey.isEmpty() || ini_read_string(QString(), "Programme", programKey, value) != 0) return 1;
    value = value.trimmed();
    if (value.isEmpty()) return 1;
    if (QDir::isAbsolutePath(value)) {
        path = QDir::cleanPath(value);
    } else {
        const QString inRoot = QDir::cleanPath(suite::suiteRoot() + '/' + value);
        path = value.contains('/') || QFileInfo(inRoot).isFile() ? inRoot : value;
    }
    return 0;
}

// The texts of printed reports: the short name of a report, the calculation states of a
// contents line, and the names and subjects of the lists. 296 and 297 are formats: %1 the
// section type's name or the document's name, %2 the project, %3 the group.
int abbox_get_string(int number, QString& text)
{
    switch (number) {
    case 288: text = QCoreApplication::translate("AtIni", "Досье"); break;
    case 289: text = QCoreApplication::translate("AtIni", "не рассчитана"); break;
    case 290: text = QCoreApplication::translate("AtIni", "рассчитана"); break;
    case 291: text = QCoreApplication::translate("AtIni", "рассчитана с замечаниями"); break;
    case 292: text = QCoreApplication::translate("AtIni", "ошибка расчёта"); break;
    case 293: text = QCoreApplication::translate("AtIni", "Список групп проектов"); break;
    case 294: text = QCoreApplication::translate("AtIni", "Группы и проекты"); break;
    case 295: text = QCoreApplication::translate("AtIni", "План позиций"); break;
    case 296: text = QCoreApplication::translate("AtIni", "%1: проект %2, группа %3"); break;
    case 297: text = QCoreApplication::translate("AtIni", "%1: проект %2, группа %3"); break;
    default: text.clear(); return 1;
    }
    return 0;
}
