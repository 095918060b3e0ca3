#pragma once
// The output dialog of the viewer library (vwrout_*): the output settings record of a project,
// the paper lists, and the dialog itself, which the widget layer installs (without it the dialog
// answers Cancel).
//
// A project's record is kept in <project>/.ausgabe/vwrout.ini (one key per field); the record of
// reports without a project (the group list) in dossier.ini [Ausgabe]. The printer is per user:
// dossier.ini [Ausgabe] Drucker. SaveProjectData writes only the fields of the mask.
#include <QList>
#include <QString>

#include <memory>

namespace suite::report {

// The output settings record. Devices: 1 printer, 2 view (PDF), 3 document (.docx).
// Collection choice: 1 a document of its own, 2 (not offered), 3 into the project's dossier.
struct OutputRecord {
    int device = 1;
    int copies = 1;
    int importance = 0;
    QString firstPage = QStringLiteral("1");
    int currentDate = 1;
    QString date;
    int inOneDocument = 0;
    int spacing = 0;            // 0, 1, 2: line height 1.0, 1.5, 2.0
    int collection = 1;
    int paper = 1;
    bool operator==(const OutputRecord&) const = default;
};

enum OutputMask : unsigned {
    MaskDevice = 0x1, MaskCopies = 0x2, MaskImportance = 0x4, MaskFirstPage = 0x8, MaskDate = 0x30,
    MaskCollection = 0x100, MaskPaper = 0x200, MaskDialog = 0x33F,
};

double lineSpacingOf(int spacing);

// One entry of a paper list: "1=A4 книжная|kopf.ini|A4".
struct PaperEntry {
    int number = 0;
    QString text, headerIni, pageStyle;
    int orientation = -1;   // of the page style's "Lage": -1 none, 0 hoch, 1 quer
};
QList<PaperEntry> paperList(const QString& outputKind);   // "Standard" for a kind without a list

// The record's file: the project folder's .ausgabe/vwrout.ini, or dossier.ini for no project.
QString outputSettingsFile(const QString& group, const QString& project);
int vwrout_ReadProjectData(const QString& group, const QString& project, OutputRecord& record);   // 1 ok
int vwrout_SaveProjectData(const QString& group, const QString& project, const OutputRecord& record, unsigned mask);
QString vwrout_GetPrinter();
void vwrout_SetPrinter(const QString& printer);

// The output dialog: what a report offers and what the user chose.
struct OutputDialogState {
    bool paperEnabled = false;
    QString paperKind;
    QList<PaperEntry> papers;
    QString group, project, application;
    QString documentName, shortName;
    bool devices[5] = {false, false, false, false, false};   // 1..4
    bool copiesEnabled = false, importanceEnabled = false, pageNumberEnabled = false, dateEnabled = false;
    bool inOneDocEnabled = false;
    bool documentSelection = false, collectionResolution = false;
    bool collections[4] = {false, false, false, false};      // 1..3
    OutputRecord record;
    QString printer;
};

class OutputDialogBackend {
public:
    virtual ~OutputDialogBackend() = default;
    // True on OK, with state's record, names and printer as the user left them.
    virtual bool exec(OutputDialogState& state) = 0;
    static OutputDialogBackend* instance();
    static void install(std::unique_ptr<OutputDialogBackend> backend);
};

// The vwrout_ calls over one dialog.
using VwroutHandle = OutputDialogState*;
VwroutHandle vwrout_Create();
void vwrout_Destroy(VwroutHandle h);
void vwrout_EnablePaper(VwroutHandle h, int on);
void vwrout_SetPaperList(VwroutHandle h, const QString& kind, int, int);
void vwrout_SetPaper(VwroutHandle h, int paper);
void vwrout_SetProjectData(VwroutHandle h, const QString& group, const QString& project, const QString& application);
void vwrout_SetDocName(VwroutHandle h, const QString& document, const QString& shortName);
void vwrout_GetDocName(VwroutHandle h, QString& document, QString& shortName);
void vwrout_EnableDevice(VwroutHandle h, int device, int on);
void vwrout_EnableFields(VwroutHandle h, bool copies, bool importance, bool pageNumber, bool date);
void vwrout_EnableInOneDoc(VwroutHandle h, int on);
void vwrout_EnableSelection(VwroutHandle h, bool documentSelection, bool collectionResolution);
void vwrout_EnableCollection(VwroutHandle h, int choice, int on);
void vwrout_SetRecord(VwroutHandle h, const OutputRecord& record);
OutputRecord vwrout_GetRecord(VwroutHandle h);
int vwrout_DoModal(VwroutHandle h);   // 1 OK, 2 Cancel
// The header file and page style of the chosen paper; false when there is none.
bool vwrout_GetSelectedPaperFromList(VwroutHandle h, QString& headerIni, QString& pageStyle, int* orientation = nullptr);

} // namespace suite::report
