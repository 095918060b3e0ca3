#pragma once
// The finite-element section's template and its configuration dsfem.cfg: the titles, command lines
// and help texts of the position menu's items, the table of model states with the items each state
// offers, and the three tool-bar buttons. The file is read once, when the template is made.
#include "sections/Prdoctmp.h"
#include "suite/settings/EnvTree.h"

#include <QList>
#include <QString>
#include <array>

struct FemCommandEntry {
    QString line;
    QString help;
};

struct FemMenuItem {
    int id = 0;        // the reserved menu id the item took over
    QString name;      // the node name in Menu_FEM
    QString title;     // the menu text
    QList<FemCommandEntry> commands;
};

struct FemStateItem {
    int item = -1;     // index of the FemMenuItem
    int command = 0;   // index of the item's command entry
};

struct FemState {
    QString name;
    QList<FemStateItem> items;
};

class CFemConfiguration {
public:
    static constexpr int kMaxItems = 25;
    static constexpr int kMaxCommands = 20;
    static constexpr int kMaxStates = 150;
    static constexpr int kMaxStateItems = 25;
    static constexpr const char* kFileName = "dsfem.cfg";
    static constexpr const char* kDefaultState = "EmptyProjectState";
    // The reserved items of the position menu, in menu order.
    static const std::array<int, kMaxItems> kReservedIds;
    enum ToolbarButton { ToolbarNew = 32848, ToolbarEdit = 32849, ToolbarCalc = 32850 };

    CFemConfiguration() = default;
    ~CFemConfiguration();
    CFemConfiguration(const CFemConfiguration&) = delete;
    CFemConfiguration& operator=(const CFemConfiguration&) = delete;

    // The file of the suite home ([RadezozAzuvuzi] start), or path when given. False when the
    // file was not found or could not be read (nothing is loaded then).
    bool Load(const QString& path = QString());
    bool IsLoaded() const { return m_tree != nullptr; }
    QString FilePath() const { return m_strPath; }

    // ---- look-ups (names compare exactly) ----------------------------------------------------
    // The index of the state, else the default state's (-1 when there is none).
    int FindState(const QString& name) const;
    QString GetStateCommand(const QString& state, int id);
    bool GetStateDefaultCommand(const QString& state, QString& line, int* id = nullptr);
    bool GetStateCommandHelp(const QString& state, int id, QString& text);
    const FemMenuItem* FindMenuItem(const QString& name) const;
    const FemMenuItem* MenuItemById(int id) const;
    bool HasMenuItem(int id) const { return MenuItemById(id) != nullptr; }
    bool IsCommandEnabled(const QString& state, int id) const;
    int GetToolbarMenuId(int buttonId) const;

    // The position menu made from the template's menu: the taken places carry their titles, the
    // other reserved places go (all 25 stay, untitled, when no configuration was read).
    QList<CMenuEntry> BuildMenu(const QList<CMenuEntry>& base) const;

    const QList<FemMenuItem>& Items() const { return m_items; }
    const QList<FemState>& States() const { return m_states; }
    int DefaultState() const { return m_nDefaultState; }
    std::array<int, 3> Toolbar() const { return m_toolbar; }

private:
    void LoadMenuItems();
    void LoadStates();
    void LoadToolbar();
    // The state item of id in state (null when none); repairs an index out of range.
    FemStateItem* StateItem(int state, int id, const char* rangeText);

    EnvHandle m_tree = nullptr;
    QString m_strPath;
    QList<FemMenuItem> m_items;
    QList<FemState> m_states;
    int m_nDefaultState = -1;
    std::array<int, 3> m_toolbar{0, 0, 0};   // New, Edit, Calc
};

class CFemDocTemplate : public CProjDocTemplate {
public:
    static constexpr int kResourceId = 4;
    static constexpr int kSectionType = 4;
    // configPath empty: the suite home's dsfem.cfg.
    explicit CFemDocTemplate(const QString& configPath = QString());
    ~CFemDocTemplate() override;

    CFemConfiguration& Configuration() { return m_config; }
    QList<CMenuEntry> MenuLayout() const override { return m_menu; }

private:
    CFemConfiguration m_config;
    QList<CMenuEntry> m_menu;
};

// The factory and the library start of the template slot.
std::unique_ptr<CSectionTemplate> makeFemTemplate();
bool femLibraryInit();

namespace fem {
// The default dsfem.cfg of the suite home.
QByteArray DefaultConfiguration();
} // namespace fem
