#pragma once
// The project tree of the browsing dialogs: registered groups and the drives at the top, folders
// below them, projects among the folders and the sections of a project below the project. The
// tree is kept as the flat, indented list that the dialogs show; a node's children are built when
// it is opened and released when it is closed.
//
// Opening a node reads one folder level in a worker thread. The window waits for it as long as
// entries keep coming; a folder that gives nothing for the listing timeout (a dead server) is
// reported as unreachable instead of holding the window, and its worker stops counting against
// the listing pool. Names are kept as the file system spells them (fio_decodeName); the rows show
// them through fio_displayName.
#include "suite/projects/ProjectServices.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// One node of the tree.
struct BrowseItem {
    // Kind and picture row.
    enum Kind {
        KindGroup = 0,          // a registered group, or a registered group's folder met below a drive
        KindDrive = 1,
        KindFolder = 2,         // also section-like data without project and unknown project sub-folders
        KindGroupFailed = 3,
        KindDriveFailed = 4,
        KindProject = 5,
        KindSection = 6,
        KindDrivesRoot = 7,
        KindFolderFailed = 8,
    };

    QString m_szName;            // group name, drive name, folder name or section display name
    QString m_szPath;            // full folder path, empty for the drives root
    QString m_szInfo;            // the information line under the list
    int m_nKind = KindFolder;
    quint32 m_nType = 0;         // QvTypeGroup, QvTypeDrive, QvTypeProject, QvTypeFolder, a section bit, 0
    int m_nLevel = 0;            // 0 for the top entries
    quint32 m_nLines = 0;        // bit (level - 1): a following sibling; or-ed with the parent's bits
    BrowseItem* m_pParent = nullptr;
    bool m_bOpened = false;
    bool m_bGroupFile = false;   // a folder whose group file has a name (an unregistered group)
    QString m_szUnreachable;     // a group whose folder this machine cannot reach: why (m_szPath as qv.ini has it)
};

// The section address that the dialogs take in and give back.
struct BrowseSelection {
    quint32 type = 0;
    QString folder;
    QString project;
    QString group;
    bool operator==(const BrowseSelection&) const = default;
};

class ProjectTree : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TypeRole,
        LevelRole,
        LinesRole,
        OpenedRole,
        InfoRole,
        PathRole,
    };

    // What a worker needs to list the children of a node (a copy: nodes stay on their thread).
    struct ListingRequest {
        QString path;
        quint32 type = 0;
        int kind = BrowseItem::KindFolder;
        int level = 0;
        quint32 showMask = 0;
        // Counted up by the lister per entry: a listing that moves on is slow, not dead.
        std::shared_ptr<std::atomic<qint64>> progress;
    };
    struct Listing {
        bool reachable = true;
        QList<BrowseItem> children;   // classified, filtered and sorted; no parents, no tree lines
    };
    using Lister = std::function<Listing(const ListingRequest&)>;

    explicit ProjectTree(quint32 showMask, QObject* parent = nullptr);
    ~ProjectTree() override;

    quint32 showMask() const { return m_showMask; }

    // Builds the top level again: the groups, then the drives root (each when the show mask asks).
    void build();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const BrowseItem* item(int row) const;
    int rowOf(const BrowseItem* node) const;
    // The row of a child of the node at row named name (exact, else ignoring case); -1 when none.
    int childRow(int row, const QString& name) const;

    // Opens a closed node: its children are inserted after it. The number of children, or -1 when
    // the folder could not be read (reported to the user; the node turns into its failed kind).
    int open(int row);
    // Closes a node: all following deeper rows go. The number of rows removed.
    int close(int row);

    // Live listings: the request that lists the children of the opened node at row again (its
    // path empty when the row is no opened node), and the merge of such a listing into the tree.
    // Children that are gone leave with everything below them, new ones come in their sorted
    // place, and the others stay as they are (opened ones with their rows), so that the view keeps
    // its selection and focus on them. False when no opened node of that path and level is there
    // any more (the listing came too late) or the listing found the folder unreachable.
    ListingRequest relistRequest(int row) const;
    bool mergeListing(const QString& path, int level, const Listing& listing);

    // Applies a pre-selection (opening the nodes on its way); the row to select, -1 for none.
    int preselect(const BrowseSelection& selection);
    // The section address of a node.
    BrowseSelection selectionOf(int row) const;
    bool acceptable(int row, quint32 acceptMask) const;

    // A group node as the first row (after a registration); returns its row (0).
    int insertGroup(const QString& name, const QString& folder, const QString& note);
    // Deletes a row, closing it first.
    void removeRowAt(int row);

    // Group registration in qv.ini; the folder and its projects are never touched.
    static bool registerGroup(const QString& folder, QString& name, QString& error);
    static bool removeGroup(const QString& name, QString& error);

    // The text a row shows: "name: [path]" for a group, else the name.
    static QString displayText(const BrowseItem& node);
    // The kind of a node after an expansion that succeeded or failed.
    static int kindAfterExpansion(int kind, bool succeeded);
    // The children of a folder, as the worker builds them.
    static Listing listChildren(const ListingRequest& request);

    // For tests and slow sites: how children are listed, and how long a listing may go without
    // progress.
    void setLister(Lister lister);
    void setListingTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int listingTimeout() const { return m_timeoutMs; }

private:
    void setKind(int row, int kind);
    void setLines(int first, int count, const BrowseItem& parent);
    void setSubtreeLines(int row);
    bool runBounded(const std::function<void()>& job, const std::atomic<qint64>* progress = nullptr) const;

    quint32 m_showMask;
    std::vector<std::unique_ptr<BrowseItem>> m_rows;
    Lister m_lister;
    int m_timeoutMs = 15000;
    bool m_busy = false;
};
