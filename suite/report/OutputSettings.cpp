/*
 * Stores the output settings of a project, builds the paper lists and runs the output dialog over
 * a state object that the caller holds by handle. A report creates the handle, fills it through
 * the setters, calls vwrout_DoModal and then reads the record, names and paper back before
 * destroying it. The record goes to and from an ini file through separate read and save calls,
 * which the dialog does not make itself; only the printer is loaded and stored by vwrout_DoModal.
 * The dialog's backend is one process-wide object that has to be installed beforehand.
 */
#include "suite/report/OutputSettings.h"

#include "base/IniDocument.h"
#include "suite/projects/ProjectServices.h"
#include "suite/report/ReportFormat.h"
#include "suite/runtime/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace suite::report {
namespace {
// The static lives inside a function so that it is constructed on first use, even when install()
// is called from another file's static initialiser.
std::unique_ptr<OutputDialogBackend>& backend()
{
    static std::unique_ptr<OutputDialogBackend> b;
    return b;
}

QString profilePath()
{
    QString path;
    if (qv_suche_datei("RadezozAzuvuzi", "start", "dossier.ini", path) == 0) return path;
    return QString();
}

int intOf(const IniDocument& doc, const QString& section, const QString& key, int fallback)
{
    bool ok = false;
    const int v = doc.value(section, key).value_or(QString()).trimmed().toInt(&ok);
    // A missing key, an empty value and text such as "2x" all fail the conversion and give the
    // fallback.
    return ok ? v : fallback;
}
} // namespace

double lineSpacingOf(int spacing) { return spacing == 2 ? 2.0 : spacing == 1 ? 1.5 : 1.0; }

QList<PaperEntry> paperList(const QString& outputKind)
{
    QString path;
    IniDocument doc;
    if (qv_suche_datei("RadezozAzuvuzi", "start", "ausgabe.cfg", path) == 0) doc.load(path);
    // The section [Dossier] marks a usable file. Without it the embedded default replaces the
    // whole document, so the two are not merged.
    if (!doc.hasSection("Dossier")) doc = IniDocument::fromBytes(embeddedReportFile("ausgabe.cfg"));
    const QString section = doc.hasSection("Papier\\" + outputKind) ? "Papier\\" + outputKind : QStringLiteral("Papier\\Standard");
    QList<PaperEntry> list;
    for (const auto& [key, value] : doc.entries(section)) {
        bool ok = false;
        PaperEntry e;
        e.number = key.toInt(&ok);
        if (!ok || e.number <= 0) continue;
        // value(i) gives an empty string for a part that is absent, so a short entry is still
        // listed. "3=A4 альбомная|kopf.ini|A4 quer" leads to the section "Seitenstil\A4 quer",
        // whose Lage=quer gives orientation 1; a style without Lage gives -1.
        const QStringList parts = value.split('|');
        e.text = parts.value(0).trimmed();
        e.headerIni = parts.value(1).trimmed();
        e.pageStyle = parts.value(2).trimmed();
        const QString lage = doc.value("Seitenstil\\" + e.pageStyle, "Lage").value_or(QString()).trimmed();
        e.orientation = lage == "quer" ? 1 : lage == "hoch" ? 0 : -1;
        list.append(e);
    }
    return list;
}

QString outputSettingsFile(const QString& group, const QString& project)
{
    if (project.isEmpty()) return profilePath();
    QString folder;
    if (!qvproj_GetProjectDir(group, project, 0x8000, folder) || folder.isEmpty()) return QString();
    return folder + "/.ausgabe/vwrout.ini";
}

int vwrout_ReadProjectData(const QString& group, const QString& project, OutputRecord& r)
{
    // The record is reset before anything can fail, so on a return of 0 the caller holds the
    // defaults and not the previous project's values.
    r = OutputRecord();
    const QString path = outputSettingsFile(group, project);
    if (path.isEmpty()) return 0;
    IniDocument doc;
    if (!doc.load(path)) return 0;
    const QString s = QStringLiteral("Ausgabe");
    r.device = intOf(doc, s, "Geraet", r.device);
    // The file can be edited by hand, so values are forced into range: 0 copies become 1, an
    // importance of 7 becomes 2, and a collection of 2 falls back to 1.
    r.copies = std::max(1, intOf(doc, s, "Kopien", r.copies));
    r.importance = std::clamp(intOf(doc, s, "Wichtigkeit", r.importance), 0, 2);
    r.firstPage = doc.value(s, "ErsteSeite").value_or(r.firstPage);
    r.currentDate = intOf(doc, s, "AktuellesDatum", r.currentDate);
    r.date = doc.value(s, "Datum").value_or(r.date);
    r.inOneDocument = intOf(doc, s, "EinDokument", r.inOneDocument);
    r.spacing = std::clamp(intOf(doc, s, "Zeilenabstand", r.spacing), 0, 2);
    r.collection = intOf(doc, s, "Sammlung", r.collection);
    if (r.collection != 1 && r.collection != 3) r.collection = 1;
    r.paper = intOf(doc, s, "Papier", r.paper);
    if (r.device < 1 || r.device > 3) r.device = 1;
    return 1;
}

int vwrout_SaveProjectData(const QString& group, const QString& project, const OutputRecord& r, unsigned mask)
{
    const QString path = outputSettingsFile(group, project);
    if (path.isEmpty()) return 0;
    if (!project.isEmpty() && !QDir().mkpath(QFileInfo(path).absolutePath())) return 0;
    // The existing file is loaded first so that keys outside the mask survive. Without a project
    // this is dossier.ini, whose section [Ausgabe] also holds the printer.
    IniDocument doc;
    if (!doc.load(path)) return 0;
    const QString s = QStringLiteral("Ausgabe");
    if (mask & MaskDevice) doc.setValue(s, "Geraet", QString::number(r.device));
    if (mask & MaskCopies) doc.setValue(s, "Kopien", QString::number(r.copies));
    if (mask & MaskImportance) doc.setValue(s, "Wichtigkeit", QString::number(r.importance));
    if (mask & MaskFirstPage) doc.setValue(s, "ErsteSeite", r.firstPage);
    // MaskDate has two bits, and either one is enough to write both date keys.
    if (mask & MaskDate) {
        doc.setValue(s, "AktuellesDatum", QString::number(r.currentDate));
        doc.setValue(s, "Datum", r.date);
    }
    if (mask & MaskCollection) doc.setValue(s, "Sammlung", QString::number(r.collection));
    if (mask & MaskPaper) doc.setValue(s, "Papier", QString::number(r.paper));
    // These two fields have no bit of their own. They are written only when the mask equals
    // MaskDialog, which is the union of the other masks; a mask with one bit more or less leaves
    // them as they are in the file.
    if (mask == MaskDialog) {
        doc.setValue(s, "EinDokument", QString::number(r.inOneDocument));
        doc.setValue(s, "Zeilenabstand", QString::number(r.spacing));
    }
    return doc.save(path) ? 1 : 0;
}

QString vwrout_GetPrinter()
{
    IniDocument doc;
    const QString path = profilePath();
    if (path.isEmpty() || !doc.load(path)) return QString();
    return doc.value("Ausgabe", "Drucker").value_or(QString()).trimmed();
}

void vwrout_SetPrinter(const QString& printer)
{
    IniDocument doc;
    const QString path = profilePath();
    if (path.isEmpty() || !doc.load(path)) return;
    // An unchanged printer causes no write to the user's file.
    if (doc.value("Ausgabe", "Drucker").value_or(QString()) == printer) return;
    doc.setValue("Ausgabe", "Drucker", printer);
    doc.save(path);
}

OutputDialogBackend* OutputDialogBackend::instance() { return backend().get(); }
void OutputDialogBackend::install(std::unique_ptr<OutputDialogBackend> b) { backend() = std::move(b); }

// The caller owns the handle and must pass it to vwrout_Destroy once. The other calls dereference
// it unchecked, so it must not be null.
VwroutHandle vwrout_Create() { return new OutputDialogState; }
void vwrout_Destroy(VwroutHandle h) { delete h; }
void vwrout_EnablePaper(VwroutHandle h, int on) { h->paperEnabled = on != 0; }
void vwrout_SetPaperList(VwroutHandle h, const QString& kind, int, int)
{
    h->paperKind = kind;
    // The list is read right here, so it must be set before vwrout_GetSelectedPaperFromList can
    // find a paper; a second call replaces the first list.
    h->papers = paperList(kind);
}
void vwrout_SetPaper(VwroutHandle h, int paper) { h->record.paper = paper; }
void vwrout_SetProjectData(VwroutHandle h, const QString& group, const QString& project, const QString& application)
{
    h->group = group;
    h->project = project;
    h->application = application;
}
void vwrout_SetDocName(VwroutHandle h, const QString& document, const QString& shortName)
{
    h->documentName = document;
    h->shortName = shortName;
}
void vwrout_GetDocName(VwroutHandle h, QString& document, QString& shortName)
{
    document = h->documentName;
    shortName = h->shortName;
}
void vwrout_EnableDevice(VwroutHandle h, int device, int on)
{
    // Index 0 of the array is left free so that device numbers serve as indexes; numbers outside
    // 1..4 are ignored.
    if (device >= 1 && device <= 4) h->devices[device] = on != 0;
}
void vwrout_EnableFields(VwroutHandle h, bool copies, bool importance, bool pageNumber, bool date)
{
    h->copiesEnabled = copies;
    h->importanceEnabled = importance;
    h->pageNumberEnabled = pageNumber;
    h->dateEnabled = date;
}
void vwrout_EnableInOneDoc(VwroutHandle h, int on) { h->inOneDocEnabled = on != 0; }
void vwrout_EnableSelection(VwroutHandle h, bool documentSelection, bool collectionResolution)
{
    h->documentSelection = documentSelection;
    h->collectionResolution = collectionResolution;
}
void vwrout_EnableCollection(VwroutHandle h, int choice, int on)
{
    if (choice >= 1 && choice <= 3) h->collections[choice] = on != 0;
}
void vwrout_SetRecord(VwroutHandle h, const OutputRecord& r)
{
    // The paper number survives a new record: it is set through vwrout_SetPaper, and the two calls
    // may therefore come in either order.
    const int paper = h->record.paper;
    h->record = r;
    h->record.paper = paper;
}
OutputRecord vwrout_GetRecord(VwroutHandle h) { return h->record; }

int vwrout_DoModal(VwroutHandle h)
{
    h->printer = vwrout_GetPrinter();
    OutputDialogBackend* b = OutputDialogBackend::instance();
    if (!b || !b->exec(*h)) return 2;
    // The device is tested after the dialog has run, so the printer is remembered only if the user
    // confirmed with the printer as output; choosing a PDF view leaves the stored one alone.
    if (h->record.device == 1) vwrout_SetPrinter(h->printer);
    return 1;
}

bool vwrout_GetSelectedPaperFromList(VwroutHandle h, QString& headerIni, QString& pageStyle, int* orientation)
{
    for (const PaperEntry& e : h->papers)
        if (e.number == h->record.paper) {
            headerIni = e.headerIni;
            pageStyle = e.pageStyle;
            if (orientation) *orientation = e.orientation;
            return true;
        }
    // With no match the outputs are cleared, so a caller that ignores the result does not go on
    // with the values of an earlier call.
    headerIni.clear();
    pageStyle.clear();
    if (orientation) *orientation = -1;
    return false;
}

} // namespace suite::report
