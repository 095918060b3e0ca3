#pragma once
// The finite-element section: its models are listed through their descriptors NAME.ds (the
// extension in any letter case), the rest of a model is the FEM position library's
// (suite/positions/FemLibrary.h). Copy, delete, rename and duplicate go through the library.
#include "sections/Dirprjdc.h"
#include "suite/positions/FemLibrary.h"

#include <memory>

class CFemConfiguration;

class CFemProjPos : public CDirProjPos {
public:
    // The state name and the model data, read from the descriptor at the first use.
    const QString& Status();
    const FemModelData& Data();
    void LoadInfo() override;

    QString m_strStatus;
    FemModelData m_data;
    int m_nLoads = 0;   // readings of the descriptor (each one is a file read)
};

// What the finite-element section asks the user; the widget layer installs the dialogs. Without
// them (dossier-cli, tests that do not script it) every question is cancelled.
class CFemUi {
public:
    virtual ~CFemUi() = default;
    // The duplicate dialog: true with the new name on OK.
    virtual bool AskDuplicateName(const QString& name, QString& newName);
    // The copy target with the scope: all (true) or input only. IdOk or IdCancel.
    virtual int ChooseCopyTarget(QObject* sourceView, quint32 typeMask, bool move, bool browse, int& type,
                                 QString& group, QString& project, QString& folder, bool& all);
    // The delete dialog: 23 the whole models, 24 the results only, anything else cancels.
    virtual int AskDelete(QObject* sourceView, const QString& title, const QString& documentTitle);
    // The byte progress of copying a model with its results: opened with the bytes to copy,
    // told the bytes copied so far (false: the user cancelled), then closed.
    virtual void OpenCopyProgress(QObject* sourceView, const QString& model, qint64 total);
    virtual bool CopyProgress(qint64 bytes);
    virtual void CloseCopyProgress();

    static CFemUi& instance();
    static void setInstance(std::unique_ptr<CFemUi> ui);   // null: the one that cancels
};

namespace sections {
class FolderWatcher;
}

class CFemProjDoc : public CDirProjDoc {
    Q_OBJECT
public:
    static constexpr int kSectionType = 4;
    static constexpr int kDuplicateCommand = 32863;
    CFemProjDoc();
    ~CFemProjDoc() override;

    // One-shot scopes of the next copy and deletion (1 all / whole, 2 input / results, 0 unset).
    int m_nCopyScope = 0;
    int m_nDeleteScope = 0;
    void SetCopyScope(bool all) { m_nCopyScope = all ? 1 : 2; }
    void SetDeleteScope(bool whole) { m_nDeleteScope = whole ? 1 : 2; }
    int GetCopyScope();
    int GetDeleteScope();

    // The configuration of the template that made the document (null without one).
    CFemConfiguration* Configuration() const;

    std::unique_ptr<CProjPos> CreateNewProjPos(const CProjPos* templatePos) override;
    // Reads the models and, the first time, starts watching the folder: a model that a program on
    // another workstation adds, changes or removes shows without F5.
    void ReadPositions() override;
    sections::FolderWatcher* Watcher() const { return m_watcher.get(); }
    int CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder) override;
    void DeletePosition(CProjPos* position) override;
    bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                        QString& outName, CProjPos*& outPosition) override;
    void GetFilesOfSelectedPos(QStringList& files) override;
    bool PrintContents(PROTO_STREAM stream) override;
    bool TransferPositions(CDocView* source, CDocView* target, bool move) override;
    void OnDDE_NtfPosDel(const QString& text) override;
    bool OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest) override;
    void OnDDE_NtfPosChange(const QString& text) override;

    // Duplicate (32863): each selected model under a new name, input only.
    void OnDuplicate();
    // The record of a name: exactly, else without case (names that other programs send).
    CProjPos* FindModel(const QString& name) const;

    // The copy progress of the next copies (cumulative bytes); empty: none.
    FemProgress m_progress;

private:
    void OnFolderChanged();
    std::unique_ptr<sections::FolderWatcher> m_watcher;
};
