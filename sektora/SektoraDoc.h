#pragma once
// The Sektora section (type 1024): the cross-section profiles that the suite's profile program
// keeps in a project, one "NAME.dsd" file each, with picture files of the same name as their
// previews. The section lists the profiles with their dates, starts the profile program for a
// new profile (with the section folder) and for a profile (with its file), and follows its folder
// so that what the program saves appears at once.
#include "sections/Dirprjdc.h"
#include "sections/Prdoctmp.h"
#include "sektora/SektoraPreview.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <memory>

class CSektoraProjView;
namespace sections {
class FolderWatcher;
}

// A profile: name, file name and file time as every directory position, the date text (made once,
// when first shown) and the preview (read when first asked for).
class CSektoraPos : public CDirProjPos {
public:
    void InvalidateInfo() override;

    // The file time as the list shows it.
    const QString& DateText() const;

    bool HasPreview() const { return m_bPreviewRead; }
    const sektora::Preview& preview() const { return m_preview; }
    void SetPreview(sektora::Preview preview);
    // Whether the preview read before is out of date: its file was written since, has gone, or
    // the pane is now larger than the size it was decoded for (and the picture larger too).
    bool PreviewOutdated(const QString& folder, int bound) const;

private:
    mutable QString m_szDate;
    sektora::Preview m_preview;
    bool m_bPreviewRead = false;
};

class CSektoraProjDoc : public CDirProjDoc {
    Q_OBJECT
public:
    static constexpr int kSectionType = 1024;
    static constexpr int kNewProfile = 32860;
    static constexpr int kNewButton = 32848;
    static constexpr int kOpenProfile = 32861;
    static constexpr int kOpenButton = 32849;
    // The program's names on this platform, tried in this order under each qv.ini section.
    static constexpr const char* kProgramNames[] = {"sektora", "sektora.exe"};
    static constexpr const char* kProgramSections[] = {"Sektora", "RadezozAzuvuzi"};

    CSektoraProjDoc();
    ~CSektoraProjDoc() override;

    bool OnOpenDocument(const QString& folder, const QString& project, const QString& group) override;
    void OnCloseDocument() override;
    std::unique_ptr<CProjPos> CreateNewProjPos(const CProjPos* templatePos) override;
    void GetFilesOfSelectedPos(QStringList& files) override;
    bool PrintContents(PROTO_STREAM stream) override;
    void ReadPositions() override;
    // The section's own changes of its folder: the watcher holds still meanwhile (the list is
    // brought up to date by the operation itself).
    void DeletePosition(CProjPos* position) override;
    int CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder) override;
    bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                        QString& outName, CProjPos*& outPosition) override;

    // The profile program's news: a new profile, or the whole list, is read again from the folder
    // (keeping focus and selection by name); a changed profile shows its date and preview anew.
    bool OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest) override;
    void OnDDE_NtfPosChange(const QString& text) override;

    // The profile program, found through qv.ini; empty when it is not configured.
    static QString FindProgram();
    // Starts the profile program with one argument and does not wait for it. Message 74 when the
    // program is not found, 5 when it does not start; 33 or more when it started.
    static int RunSektora(const QString& argument);
    // New (32860): the program with the section folder. Open (32861): with the focused profile.
    int NewProfile();
    int OpenProfile();

    // The list read again, the focused and selected profiles kept by name (F5, the folder's
    // changes); waits while records are held.
    void Refresh();

    // The listing of the section folder that the previews of this reading share.
    std::shared_ptr<const sektora::FolderListing> folderListing() const { return m_listing; }

    // Whether the folder is followed (a watcher runs), and the watcher (tests look at it now
    // rather than wait for its timers).
    bool IsFollowingFolder() const;
    sections::FolderWatcher* watcher() const { return m_watcher.get(); }
    // Which files of the folder count as a change: not the hidden files that programs write
    // before they rename them into place, not the lock and the window file.
    static bool CountsForWatcher(const QString& fileName);

protected:
    void RefreshList() override;

private:
    void StartWatcher();
    void StopWatcher();
    void OnDeleteProjectStopped();   // 32810
    CSektoraProjView* SektoraView() const;
    // Whether the profiles on disk differ from the list (names, files, times).
    bool ProfilesChangedSinceReading() const;

    std::shared_ptr<const sektora::FolderListing> m_listing;
    std::unique_ptr<sections::FolderWatcher> m_watcher;
};

class CSektoraDocTemplate : public CProjDocTemplate {
public:
    static constexpr int kResourceId = 141;
    CSektoraDocTemplate();
    ~CSektoraDocTemplate() override;
};

// The factory of the template slot.
std::unique_ptr<CSectionTemplate> makeSektoraTemplate();
