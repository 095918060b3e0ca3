/*
 * Maps section types, each a single bit, to their sub-folder and display names, and works out
 * which type a folder on disk has. The table is the built-in list plus the accepted entries of
 * qv.ini, held in a static cache tied to the loaded document; the look-ups by bit, folder or
 * display name walk it in order and stop at the first match. A section folder is judged by its
 * name and, for the shared calculation folder, by marker files, while the guess from content
 * ignores the name and may return several bits.
 */
#include "suite/projects/SectionTypes.h"

#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"
#include "base/IniDocument.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <memory>
#include <sys/stat.h>

namespace suite {
namespace {

// By the bytes of the path: a folder found on disk may have a name that is no UTF-8 text.
bool isFile(const QString& path)
{
    struct stat st {};
    return ::stat(fio_encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// v & (v - 1) clears the lowest set bit: 0x20 & 0x1F gives 0, but 0x30 & 0x2F leaves 0x20. Zero
// would pass that test, so it is ruled out first.
bool singleBit(quint32 v) { return v != 0 && (v & (v - 1)) == 0; }

bool parseType(const QString& text, quint32& type)
{
    bool ok = false;
    const QString t = text.trimmed();
    const qulonglong v = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16) : t.toULongLong(&ok, 10);
    // The range check must precede the cast, or 0x100000020 would be cut down to 0x20 and pass for
    // a valid bit. On failure the caller's type stays untouched.
    if (!ok || v > 0xFFFFFFFFull) return false;
    type = quint32(v);
    return true;
}

} // namespace

QList<QvSectionType> SectionTypes::builtIn()
{
    // The display names stay as written (lookups compare them); the windows show them translated.
    static const QList<QvSectionType> table{
        {QvTypeCalc, "Statik", QT_TRANSLATE_NOOP("SectionTypes", "ВЕЛТРА")},
        {QvTypeCalcOld, "Statik", QT_TRANSLATE_NOOP("SectionTypes", "ВЕЛТРА 7")},
        {QvTypeFem, "FEM", QT_TRANSLATE_NOOP("SectionTypes", "КЭМ")},
        {QvTypeDrafta, "Drafta", "Drafta"},
        {QvTypeWord, "Dokumente", QT_TRANSLATE_NOOP("SectionTypes", "Документы")},
        {QvTypeZizez, "Zizez", "Zizez"},
        {QvTypeSektora, "Sektora", "Sektora"},
    };
    return table;
}

QList<QvSectionType> SectionTypes::all()
{
    // One reading of qv.ini gives one table: every look-up of a command costs no walk through the file.
    static QMutex mutex;
    // Holding the document itself, not just its address, means a later document cannot get the
    // same address and be mistaken for this one.
    static std::shared_ptr<const IniDocument> source;
    static QList<QvSectionType> table;
    const auto doc = IniDocument::loadCached(qvIniPath());
    if (!doc) return builtIn();
    {
        QMutexLocker lock(&mutex);
        if (source == doc) return table;
    }
    QList<QvSectionType> types = builtIn();
    for (const auto& [key, value] : doc->entries(qvIniSection)) {
        quint32 type = 0;
        // Only the first comma splits, so a display name may contain commas: "Holz,Holzbau, neu"
        // gives "Holz" and "Holzbau, neu". Without a comma both parts stay empty and the entry is
        // refused.
        const qsizetype comma = value.indexOf(',');
        const QString sub = comma < 0 ? QString() : value.left(comma).trimmed();
        const QString display = comma < 0 ? QString() : value.mid(comma + 1).trimmed();
        bool valid = parseType(key, type) && singleBit(type) && (type & QvSubfolderTypes)
                     && checkName(sub, qvsize::SubFolder).isEmpty() && !display.isEmpty()
                     && display.size() < qvsize::DisplayName;
        // The list already holds the entries accepted so far, so of two clashing lines in qv.ini
        // the earlier one wins, and a built-in type cannot be redefined.
        for (const QvSectionType& t : types)
            if (!valid || t.type == type || t.subFolder.compare(sub, Qt::CaseInsensitive) == 0
                || t.displayName.compare(display, Qt::CaseInsensitive) == 0)
                valid = false;
        if (valid)
            types.append({type, sub, display});
        else
            qv_message("Bad section type entry in qv.ini", key, value, "Projtype", __LINE__);
    }
    // Parsing runs without the lock, so two threads may build the table at once. Document and
    // table are replaced together under the lock, so they stay a matching pair.
    QMutexLocker lock(&mutex);
    source = doc;
    table = types;
    return types;
}

bool SectionTypes::byType(quint32 type, QvSectionType& info)
{
    for (const QvSectionType& t : all())
        if (t.type == type) { info = t; return true; }
    return false;
}

bool SectionTypes::bySubFolder(const QString& subFolder, QvSectionType& info)
{
    const QString name = subFolder.trimmed();
    if (name.isEmpty()) return false;
    // "Statik" stands twice in the table, so this look-up yields QvTypeCalc for it;
    // typeOfSectionFolder then settles old or new by the markers.
    for (const QvSectionType& t : all())
        if (t.subFolder.compare(name, Qt::CaseInsensitive) == 0) { info = t; return true; }
    return false;
}

QString SectionTypes::shownName(const QString& displayName)
{
    // The context must equal the one given to QT_TRANSLATE_NOOP in builtIn(); a text without a
    // translation comes back unchanged.
    return QCoreApplication::translate("SectionTypes", displayName.toUtf8());
}

bool SectionTypes::byDisplayName(const QString& displayName, QvSectionType& info)
{
    const QString name = displayName.trimmed();
    if (name.isEmpty()) return false;
    for (const QvSectionType& t : all())
        if (t.displayName.compare(name, Qt::CaseInsensitive) == 0) { info = t; return true; }
    return false;
}

quint32 SectionTypes::typeOfSectionFolder(const QString& folder)
{
    QvSectionType info;
    // A path with a trailing slash has an empty file name and so gives 0.
    if (!bySubFolder(QFileInfo(folder).fileName(), info)) return 0;
    if (info.type == QvTypeCalc || info.type == QvTypeCalcOld) {
        // The older marker is tested first, so a folder holding both files counts as
        // QvTypeCalcOld.
        if (isFile(folder + '/' + markerOld)) return QvTypeCalcOld;
        if (isFile(folder + '/' + markerCalc)) return QvTypeCalc;
        return 0;
    }
    return info.type;
}

quint32 SectionTypes::guessFromContent(const QString& folder)
{
    if (!fio_ispath(folder)) return 0;
    if (isFile(folder + '/' + markerOld)) return QvTypeCalcOld;
    if (isFile(folder + '/' + markerCalc)) return QvTypeCalc;
    QList<FioEntry> entries;
    if (fio_listdir(folder, "*", 2, entries) != 0) return 0;
    // files from Windows installations come in any letter case
    quint32 bits = 0;
    for (const FioEntry& e : entries) {
        const QString name = e.name.toLower();
        if (e.attributes & FioFolder) {
            if (name.endsWith(".erg") || name.endsWith(".unt")) bits |= QvTypeFem;
            continue;
        }
        // The order decides: "df1.doc" counts as Drafta, not as a Word document. Bits add up over
        // the entries, so a mixed folder yields more than one.
        if (name.endsWith(".ds")) bits |= QvTypeFem;
        else if (name.startsWith("df")) bits |= QvTypeDrafta;
        else if (name.endsWith(".doc") || name.endsWith(".docx") || name.endsWith(".rtf") || name.endsWith(".odt"))
            bits |= QvTypeWord;
        else if (name.endsWith(".dsd")) bits |= QvTypeSektora;
    }
    return bits;
}

} // namespace suite
