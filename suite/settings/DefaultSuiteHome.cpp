#include "suite/settings/DefaultSuiteHome.h"

#include "base/Diagnostics.h"
#include "base/IniDocument.h"
#include "suite/settings/SuiteHome.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QPair>

#include "base/AtomicFile.h"

namespace suite {
namespace {

struct DefaultFile {
    QString name;
    std::function<QByteArray()> content;
};

QList<DefaultFile>& defaultFiles()
{
    static QList<DefaultFile> files;
    return files;
}

// Sets key only when the file has no value for it, so a home that is there already keeps its settings.
void setMissing(IniDocument& doc, const QString& section, const QString& key, const QString& value)
{
    if (!doc.value(section, key)) doc.setValue(section, key, value);
}

bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    qv_error("Cannot make the suite home", text, QString(), "Suitehom", __LINE__);
    return false;
}

} // namespace

void registerDefaultSuiteFile(const QString& fileName, std::function<QByteArray()> content)
{
    for (DefaultFile& f : defaultFiles())
        if (f.name == fileName) {
            f.content = std::move(content);
            return;
        }
    defaultFiles().append({fileName, std::move(content)});
}

bool makeSuiteHome(const QString& rootIn, QString* error)
{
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
    setMissing(qv, "RadezozAzuvuzi", "start", programFolder);
    setMissing(qv, "RadezozAzuvuzi", "exe", binFolder);
    setMissing(qv, "StandardData", "exe", binFolder);
    setMissing(qv, "Sektora", "exe", binFolder);
    const bool needGroup = qv.keys("Gruppen").isEmpty();
    if (needGroup) {
        if (!QDir().mkpath(groupFolder)) return fail(error, QStringLiteral("cannot create %1").arg(groupFolder));
        IniDocument groupFile;
        const QString groupPath = groupFolder + "/qvgruppe.ini";
        if (!groupFile.load(groupPath, &why)) return fail(error, why);
        setMissing(groupFile, "GruppeInfo", "Name", defaultGroupName);
        setMissing(groupFile, "GruppeInfo", "Info", QStringLiteral("Проекты пользователя"));
        if (!groupFile.save(groupPath, &why)) return fail(error, why);
        qv.setValue("Gruppen", groupFile.value("GruppeInfo", "Name").value_or(defaultGroupName), groupFolder);
    }
    if (!qv.saveCached(qvPath, &why)) return fail(error, why);

    IniDocument own;
    const QString ownPath = programFolder + "/dossier.ini";
    if (!own.load(ownPath, &why)) return fail(error, why);
    if (!own.exists()) {
        own.setValue("Pfade", "Hilfe", programFolder);
        own.setValue("Optionen", "NewWindow", "0");
        own.setValue("Optionen", "OpenLast", "1");
        if (!own.save(ownPath, &why)) return fail(error, why);
    }

    for (const DefaultFile& f : defaultFiles()) {
        const QString path = programFolder + '/' + f.name;
        if (QFileInfo::exists(path) || !f.content) continue;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFileAtomically(path, f.content(), &why))
            return fail(error, QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    return true;
}

bool ensureSuiteHome()
{
    const QString root = suiteRoot();
    if (QFileInfo(root + "/qv.ini").isFile()) return true;
    if (root != defaultSuiteRoot()) return false;   // a configured root is the user's to set up
    return makeSuiteHome(root);
}

} // namespace suite
