#pragma once
// The calculation section: its positions come from the position service (suite/PositionService.h),
// which also keeps their order, reservations and batch marks; the section folder holds their data
// files. The list follows the notifications of the suite's programs.
#include "Vt_8/VT8ProjContent.h"
#include "Vt_8/Vt8ProjPos.h"
#include "sections/Flprjdc.h"

#include <QStringList>
#include <memory>

class CVT8ProjView;
namespace sections {
class FolderWatcher;
}

// What the calculation section asks the user; the widget layer installs the dialogs, without
// them every question is answered "no".
class CVT8Ui {
public:
    virtual ~CVT8Ui() = default;
    // The duplicate dialog: true with the new name on OK.
    virtual bool AskDuplicateName(const QString& name, QString& newName);
    // The properties dialog on position; true on OK (the position may have a new name).
    virtual bool EditProperties(class CVT8ProjDoc& document, CVT8ProjPos& position);
    virtual bool HasPropertiesDialog() const { return false; }
    // The contents editor over the section's contents; true on "Вывод" (saved), and the
    // positions whose start page went to the service either way. Without the widgets: Cancel.
    virtual bool EditContents(class CVT8ProjDoc& document, QStringList& pagesChanged);
    virtual bool HasContentsEditor() const { return false; }

    static CVT8Ui& instance();
    static void setInstance(std::unique_ptr<CVT8Ui> ui);   // null: the one that answers "no"
};

class CVT8ProjDoc : public CFileProjDoc {
    Q_OBJECT
public:
    static constexpr auto kListFile = "projekt.ini";
    static constexpr auto kDataProgramKey = "VtData.exe";
    static constexpr auto kProtocolProgramKey = "VtProtokoll";
    enum Command {
        CmdCalculate = 60931, CmdCalculateOld = 32814, CmdCalculateDlg = 60932, CmdCalculateDlgOld = 32850,
        CmdProtocol = 60933, CmdProtocolDlg = 60934, CmdPosNew = 32860, CmdPosNewOld = 32848,
        CmdPosOpen = 32861, CmdPosOpenOld = 32849, CmdRelease = 32892, CmdClearBatch = 32854,
        CmdClearAllBatch = 32871, CmdDuplicate = 32863, CmdRepair = 32907, CmdRefresh = 32817,
        CmdPosPlan = 32906, CmdPosPlanReport = 32955,
    };

    CVT8ProjDoc();
    ~CVT8ProjDoc() override;

    // ---- section operations ------------------------------------------------------------------
    void GetFilesOfSelectedPos(QStringList& files) override;
    void OnPositionsChanged(bool modified, bool orderChanged) override;
    void ReadPositions() override;
    void SavePositions() override {}
    std::unique_ptr<CProjPos> CreateNewProjPos(const CProjPos* templatePos) override;
    bool IsPositionFree(CProjPos* position) override;
    void DeletePosition(CProjPos* position) override;
    bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                        QString& outName, CProjPos*& outPosition) override;
    void OnDDE_NtfPosDel(const QString& text) override;
    bool OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest) override;
    void OnDDE_NtfPosChange(const QString& text) override;
    bool CopyCalcPosition(CFileProjDoc& target, const QString& sourceFolder, const QString& name,
                          QString& fileName) override;
    void RemoveCopiedFiles(const QString& fileName) override;
    QString GetSortPageText(const CProjPos* position) const override;
    qint64 GetSortFileTime(const CProjPos* position) const override;

    // Reads the list again and selects the same rows (F5).
    void RefreshKeepSelection();
    // Programs of this machine announce their changes; a program on another workstation that
    // shares the group folder cannot. So the section folder is watched, and a list file that
    // changed without news this window has seen is read again, as a whole-list notification is.
    int OnDossierDDE(int code, const QString& text) override;
    sections::FolderWatcher* ListWatcher() const { return m_listWatcher.get(); }
    // Asked when the list file is damaged: repair it from the position files?
    static constexpr int kDamagedListMessage = 61345;

    // ---- printed lists (Vt_8/Vt8Print.cpp) ------------------------------------------------------
    // The contents list: per position its enabled comment lines before, its own line when
    // enabled, its enabled comment lines after (content.ini, read without a lock).
    bool PrintContents(PROTO_STREAM stream) override;
    // The position plan of the selected positions (32906 with the output dialog, 32955 without),
    // or of the names given.
    bool PrintPosPlan(bool withDialog, const QStringList& names = {});
    // The contents report after the contents editor's OK (the document device offered too).
    bool PrintContentsReport();
    // The contents file of this section; open only while the editor or a report uses it.
    CVT8ProjContent& Content() { return m_Content; }

    // ---- position operations -------------------------------------------------------------------
    QList<CVT8ProjPos*> SelectedCalcPositions() const;
    void StartCalculation(bool withDialog);
    void OnInputProtocol(bool withDialog);
    void OnPosNew();
    void OnPosOpen();
    void OnPosRelease();
    void OnClearBatchMark();
    void OnClearAllBatchMarks();
    void OnDuplicate();
    bool DuplicatePosition(const QString& name);
    void OnRepairProject();
    bool RepairProject();
    // "Projekt" of the shared settings for the program that starts now.
    void WriteStartHandshake(const QString& position, bool newPosition);

protected:
    void RefreshList() override;
    // The outside programs; a test replaces them to see what they are given.
    virtual int CallStartCalculation(const QStringList& names, int mode);
    virtual int CallStartProtocol(const QStringList& names, int flag);
    virtual bool StartSuiteProgram(const QString& programKey, const QString& argument);

private:
    AtlsrvPosRequest Request(const QString& name) const;
    QString FilePath(const QString& fileName) const { return m_szSectionDir + '/' + fileName; }
    void RegisterCommands();
    // A list that cannot be read because of its file: says so (a damaged one: offers the repair).
    void TellListProblem();
    // The positions' rows take access and user from the service again.
    void UpdateAccessOf(const QList<CVT8ProjPos*>& positions);

    // The list file as last seen by this window: device, inode, size and time of its last change.
    QByteArray ListFileIdentity() const;
    void OnListFileChanged();

    bool m_bListProblemTold = false;
    CVT8ProjContent m_Content;
    std::unique_ptr<sections::FolderWatcher> m_listWatcher;
    QByteArray m_seenListIdentity;
};

namespace vt8 {
// The calculation mode: 1 (0 with the dialog) plus 8 when a program text starts with "v" after
// blanks.
int CalculationMode(const QStringList& programs, bool withDialog);
// Puts key "Pos" = name into the info section of the position file; false without one.
bool WritePosKey(const QString& path, const QString& name);
// The command line of a suite program and starting it; message 5 when it does not start.
bool StartSuiteProgram(const QString& programKey, const QString& argument);
// Starts the protocol program that qv.ini names with group, project, flag and the names.
int protopos_StartPosProtokoll(QObject* focus, const QString& group, const QString& project, int count,
                               const QStringList& names, int showMode, int flag);
} // namespace vt8
