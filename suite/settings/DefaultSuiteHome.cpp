/*
 * Makes the default suite home and tops up one that is there already. Other parts of the program
 * register default files and qv.ini keys in two lists; registration has to come before
 * ensureSuiteHome, which reads the lists while it runs. Without a qv.ini in the default root,
 * ensureSuiteHome calls makeSuiteHome for the full layout; with one, it adds only missing files
 * and keys. In a root other than the default it writes nothing.
 */
#include "suite/settings/DefaultSuiteHome.h"

#include "base/Diagnostics.h"
#include "base/IniDocument.h"
#include "suite/settings/PathMapping.h"
#include "suite/settings/SuiteHome.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QPair>

#include "base/AtomicFile.h"

namespace suite {
namespace {

// name is relative to the program folder and may hold subfolders, which are made as needed.
// content is called only when the file is missing; an entry with an empty function is skipped.
struct DefaultFile {
    QString name;
    std::function<QByteArray()> content;
};

// The list is built at the first call, so registrars that run during static initialisation find it
// ready, whatever the order of the source files.
QList<DefaultFile>& defaultFiles()
{
    static QList<DefaultFile> files;
    return files;
}

struct DefaultSetting {
    QString section;
    QString key;
    QString value;   // "<root>" at its start stands for the suite root
};

// The built-in program keys; registering the same section and key again replaces the value here.
QList<DefaultSetting>& defaultSettings()
{
    static QList<DefaultSetting> settings{
        {"RadezozAzuvuzi", "start", "<root>/dossier"},
        {"RadezozAzuvuzi", "exe", "<root>/bin"},
        {"StandardData", "exe", "<root>/bin"},
        {"Sektora", "exe", "<root>/bin"},
    };
    return settings;
}

// The registered program keys that qv.ini has no value for are set; true when one was.
bool addMissingSettings(IniDocument& qv, const QString& root)
{
    bool added = false;
    for (const DefaultSetting& d : defaultSettings()) {
        if (qv.value(d.section, d.key)) continue;
        QString value = d.value;
        // Six is the length of "<root>": with the root /home/a, "<root>/bin" becomes
        // "/home/a/bin".
        if (value.startsWith(QLatin1String("<root>"))) value = root + value.mid(6);
        qv.setValue(d.section, d.key, value);
        added = true;
    }
    return added;
}

// The registered default files that the program folder lacks; what is there is never touched.
bool writeMissingFiles(const QString& programFolder, QString* error)
{
    QString why;
    for (const DefaultFile& f : defaultFiles()) {
        const QString path = programFolder + '/' + f.name;
        if (QFileInfo::exists(path) || !f.content) continue;
        // Files are written one after the other, and the first failure ends the loop; those
        // written before it stay.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFileAtomically(path, f.content(), &why)) {
            if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, why);
            return false;
        }
    }
    return true;
}

// Sets key only when the file has no value for it, so a home that is there already keeps its settings.
void setMissing(IniDocument& doc, const QString& section, const QString& key, const QString& value)
{
    if (!doc.value(section, key)) doc.setValue(section, key, value);
}

// Logs the text, hands it to the caller when error is given, and returns false so that a caller
// can leave with "return fail(...)".
bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    qv_error("Cannot make the suite home", text, QString(), "Suitehom", __LINE__);
    return false;
}

} // namespace

void registerDefaultSuiteSetting(const QString& section, const QString& key, const QString& value)
{
    // Section and key are compared without regard to case, so "EXE" replaces the value of "exe"
    // instead of adding a second entry.
    for (DefaultSetting& d : defaultSettings())
        if (d.section.compare(section, Qt::CaseInsensitive) == 0 && d.key.compare(key, Qt::CaseInsensitive) == 0) {
            d.value = value;
            return;
        }
    defaultSettings().append({section, key, value});
}

void registerDefaultSuiteFile(const QString& fileName, std::function<QByteArray()> content)
{
    // File names, unlike the setting keys above, are compared exactly. A later registration
    // replaces the content of an earlier one.
    for (DefaultFile& f : defaultFiles())
        if (f.name == fileName) {
            f.content = std::move(content);
            return;
        }
    defaultFiles().append({fileName, std::move(content)});
}

bool makeSuiteHome(const QString& rootIn, QString* error)
{
    // Made absolute because the root is written into qv.ini as part of the folder values, where a
    // relative one would depend on the working folder.
    const QString root = QDir::cleanPath(QDir(rootIn).absolutePath());
    const QString programFolder = root + "/dossier";
    const QString binFolder = root + "/bin";
    const QString groupFolder = root + '/' + defaultGroupFolder;
    for (const QString& folder : {root, programFolder, binFolder})
        if (!QDir().mkpath(folder)) return fail(error, QStringLiteral("cannot create %1").arg(folder));

    IniDocument qv;
    QString why;
    const QString qvPath = root + "/qv.ini";
    if (!qv.load(qvPath, &why)) return fail(error, why);
    addMissingSettings(qv, root);
    // A group is made only when none is registered, so the user's own groups never get a default
    // one beside them.
    const bool needGroup = qv.keys("Gruppen").isEmpty();
    if (needGroup) {
        if (!QDir().mkpath(groupFolder)) return fail(error, QStringLiteral("cannot create %1").arg(groupFolder));
        IniDocument groupFile;
        const QString groupPath = groupFolder + "/qvgruppe.ini";
        if (!groupFile.load(groupPath, &why)) return fail(error, why);
        setMissing(groupFile, "GruppeInfo", "Name", defaultGroupName);
        setMissing(groupFile, "GruppeInfo", "Info", QStringLiteral("Проекты пользователя"));
        if (!groupFile.save(groupPath, &why)) return fail(error, why);
        // A name that the group file already had wins over the default, so that qv.ini and the
        // group file agree.
        qv.setValue("Gruppen", groupFile.value("GruppeInfo", "Name").value_or(defaultGroupName), sharedPath(groupFolder));
    }
    // Saved only after the group folder and its file exist. ensureSuiteHome takes qv.ini as the
    // sign of a finished home, so on a first start a failure further up leaves none, and the next
    // start tries again.
    if (!qv.saveCached(qvPath, &why)) return fail(error, why);

    IniDocument own;
    const QString ownPath = programFolder + "/dossier.ini";
    if (!own.load(ownPath, &why)) return fail(error, why);
    // Written only as a whole: an existing dossier.ini is not completed key by key, as the group
    // file is.
    if (!own.exists()) {
        own.setValue("Pfade", "Hilfe", programFolder);
        own.setValue("Optionen", "NewWindow", "0");
        own.setValue("Optionen", "OpenLast", "1");
        if (!own.save(ownPath, &why)) return fail(error, why);
    }

    if (!writeMissingFiles(programFolder, &why)) return fail(error, why);
    return true;
}

bool ensureSuiteHome()
{
    const QString root = suiteRoot();
    const bool isDefault = root == defaultSuiteRoot();
    const QString qvPath = root + "/qv.ini";
    if (!QFileInfo(qvPath).isFile()) {
        if (!isDefault) return false;   // a configured root is the user's to set up
        return makeSuiteHome(root);
    }
    if (!isDefault) return true;
    // A home of an earlier version: what a newer one brings by default, added beside what is there.
    QString why;
    // The result of fail is ignored on purpose: the home has its qv.ini and counts as usable, so a
    // failed addition is logged and does not stop the start.
    if (!writeMissingFiles(root + "/dossier", &why)) fail(nullptr, why);
    IniDocument qv;
    if (!qv.load(qvPath, &why)) {
        fail(nullptr, why);
        return true;
    }
    // Saved only when a key was added, so an ordinary start leaves qv.ini unwritten.
    if (addMissingSettings(qv, root) && !qv.saveCached(qvPath, &why)) fail(nullptr, why);
    return true;
}

} // namespace suite
