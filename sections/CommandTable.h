#pragma once
// The commands of the program: each id with its menu text (a tab separates the shown accelerator)
// and the key that triggers it. Menus, the tool bar and the accelerators are all made from this
// table, so an id means the same everywhere.
#include <QList>
#include <QString>
#include <span>

namespace cmd {
// Ids used by the framework itself.
enum : int {
    NewProject = 57600,
    OpenProject = 57601,
    RecentFirst = 57616,
    RecentLast = 57625,
    DeletePositions = 57632,
    CopyPositions = 57634,
    AppExit = 57665,
    About = 57664,
    ContextHelp = 57669,
    DeleteProject = 32810,
    ProjectInfo = 32852,
    CopyProject = 32872,
    Contents = 32954,
    BaseData = 32965,
    SendMail = 32910,
    OpenViewer = 32911,
    SaveArchive = 32908,
    OpenArchive = 32909,
    CloseAllWindows = 32868,
    NewPosition = 32848,
    OpenPositionApp = 32849,
    Calculate = 32850,
    ShortDetailed = 32851,
    MovePositions = 32783,
    Refresh = 32817,
    RenamePosition = 32869,
    SortByName = 60938,
    SelectAll = 57642,
    DetailedForm = 32953,
    ShortForm = 32772,
    OpenPosition = 32861,
    PrintGroupList = 32825,
    Configuration = 32899,
    VersionAnalysis = 32956,
    GroupCreate = 61014,
    GroupDelete = 61015,
    Locks = 33010,
    FindItems = 33020,   // the search across the groups' projects
    // The window menu of an MDI frame.
    CloseWindow = 57602,
    CascadeWindows = 57650,
    TileWindows = 57651,
    NextWindow = 57680,
    PreviousWindow = 57681,
    WindowListFirst = 65280,   // the open windows, in the order they were opened
    WindowListLast = 65535,
};
} // namespace cmd

struct CCommandInfo {
    int id;
    const char* text;       // menu text, "&" marks the mnemonic, "\t" the shown accelerator; marked
                            // for the translation (context "CommandTable"), commandMenuText translates
    const char* shortcut;   // the key (portable key sequence text), empty when none
};

std::span<const CCommandInfo> commandTable();
const CCommandInfo* findCommand(int id);
// The whole menu text, the text before the tab (the label), and the key.
QString commandMenuText(int id);
QString commandLabel(int id);      // the text before the tab
QString commandShortcut(int id);

// One entry of a menu layout: a command, a separator (id 0, no text) or a popup (id 0 with text;
// the entries one level deeper that follow belong to it).
struct CMenuItemDef {
    int level;
    int id;
    const char* text;   // null: the command's own text; for a command, the text of this menu's item
};
// The main window's menu (resource 2) and the menu of a section template's resource id (until a
// section type brings its own, every section window shows the common section menu).
std::span<const CMenuItemDef> menuLayout(int resourceId);
constexpr int kMainMenuResource = 2;
constexpr int kFemMenuResource = 4;

// A menu layout entry with a text of its own made at run time (a section's configuration names
// its items): as CMenuItemDef, a null text standing for the command's own text.
struct CMenuEntry {
    int level;
    int id;
    QString text;
};
QList<CMenuEntry> menuEntries(int resourceId);
// The 16 entries of the tool bar, 0 for a separator.
std::span<const int> toolBarLayout();
