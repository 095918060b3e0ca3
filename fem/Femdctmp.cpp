/*
 * Reads the configuration of the FEM section and answers which command a menu item runs in a given
 * model state. Load builds three tables in a fixed order: menu items, states that refer to items
 * by index, and toolbar buttons that refer to them by id. The queries go from a state name and a
 * menu id to a state entry, and from there to a command line and its help. The document template
 * loads the configuration and then builds its menu from it. Command lines are handed out with
 * their macros unexpanded.
 */
#include "fem/Femdctmp.h"

#include "base/Diagnostics.h"
#include "fem/Femdoc.h"
#include "fem/femview.h"
#include "platform/MessageService.h"
#include "suite/positions/FemLibrary.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/DefaultSuiteHome.h"

#include <QFileInfo>

namespace {
constexpr char kUnit[] = "Femdctmp";
constexpr char kMenuSection[] = "Menu_FEM";
constexpr char kStateSection[] = "MenuStatus_FEM";
constexpr char kToolbarSection[] = "Toolbar_FEM";

QString keyword(int id) { return platform::messageText(id); }   // 61275 Titel, 61276 Hilfe, 61277 Cmd

// The number in a state entry picks the Cmd of that item: Calc(1) under Berechnet runs the line
// with --again, Calc(0) under Eingabe the plain one. The first entry of a state is its default
// command, so Berechnet opens the results.
constexpr char kDefaultCfg[] = R"cfg(; Commands of the finite-element section (default of the suite home; edit freely, then restart).
; Cmd(n) = [working folder*]program arguments. Macros: $POS model, $DIR section folder, $GR group,
; $PR project, $BG section sub-folder, $LEXE $LSTART $NEXE $NSTART $DSEXE $DSSTART (qv.ini
; Lumen/Nodalis/RadezozAzuvuzi exe/start), $QV(section.key). "/" right after a program macro looks the
; file up in that value's folder list. Each macro value stays inside its own argument.
[Menu_FEM\New]
Titel=&Новая модель...
Cmd(0)=$DIR*$LEXE/fem-demo new
Hilfe(0)=Создать новую КЭ-модель в этом разделе
[Menu_FEM\Edit]
Titel=&Редактировать
Cmd(0)=$DIR*$LEXE/fem-demo edit $POS
Hilfe(0)=Открыть модель в редакторе
[Menu_FEM\Calc]
Titel=Р&асчёт
Cmd(0)=$DIR*$NEXE/fem-demo calc $POS
Cmd(1)=$DIR*$NEXE/fem-demo calc --again $POS
Hilfe(0)=Рассчитать модель
Hilfe(1)=Пересчитать модель (результаты будут заменены)
[Menu_FEM\Results]
Titel=Р&езультаты
Cmd(0)=$DIR*$LEXE/fem-demo results $POS
Hilfe(0)=Показать результаты расчёта
[MenuStatus_FEM]
EmptyProjectState=New(0)
Neu=Edit(0), New(0)
Eingabe=Edit(0), Calc(0), New(0)
Berechnet=Results(0), Edit(0), Calc(1), New(0)
Fehler=Edit(0), Calc(0), New(0)
[Toolbar_FEM]
New=New
Edit=Edit
Calc=Calc
)cfg";

// The default file and the program keys reach every default suite home, also one made earlier.
const bool kDefaultsRegistered = [] {
    // Registration happens while the constant is initialised, so no other code has to call it. The
    // content is handed over as a callback.
    suite::registerDefaultSuiteFile(CFemConfiguration::kFileName, [] { return fem::DefaultConfiguration(); });
    for (const char* section : {"Lumen", "Nodalis"}) {
        suite::registerDefaultSuiteSetting(section, "exe", "<root>/bin");
        suite::registerDefaultSuiteSetting(section, "start", "<root>/dossier");
    }
    return true;
}();
} // namespace

QByteArray fem::DefaultConfiguration() { return QByteArray(kDefaultCfg); }

// Ids are given to menu nodes in file order, so the first node gets 32788. The order is not
// ascending throughout (32891 stands before 32884), and changing it would give items other ids.
const std::array<int, CFemConfiguration::kMaxItems> CFemConfiguration::kReservedIds = {
    32788, 32789, 32790, 32791, 32792, 32793, 32794, 32795, 32865, 32866, 32867, 32878, 32879,
    32880, 32881, 32882, 32883, 32891, 32884, 32885, 32886, 32887, 32888, 32889, 32890};

CFemConfiguration::~CFemConfiguration()
{
    // The tree from Load stays open for the object's lifetime and is released here.
    if (m_tree) env_close(m_tree);
}

bool CFemConfiguration::Load(const QString& pathIn)
{
    QString path = pathIn;
    // An empty argument means a search for the standard file by way of the program's "start"
    // entry; a given path is used as it is and must exist.
    if (path.isEmpty() && qv_suche_datei("RadezozAzuvuzi", "start", kFileName, path) != 0) {
        qv_message("Not found file: ", kFileName, QString(), kUnit, __LINE__);
        return false;
    }
    if (!pathIn.isEmpty() && !QFileInfo::exists(path)) {
        qv_message("Not found file: ", path, QString(), kUnit, __LINE__);
        return false;
    }
    EnvHandle tree = env_open(0);
    if (env_read_file(path, tree) != 0) {
        // On failure the new tree is closed and the members are left untouched, so m_tree is set
        // only after a successful read.
        env_close(tree);
        qv_message("Can not read file: ", kFileName, path, kUnit, __LINE__);
        return false;
    }
    m_tree = tree;
    m_strPath = path;
    // The items must come first, because the states and the toolbar resolve their names against
    // m_items. A missing section is reported but doesn't make Load fail.
    LoadMenuItems();
    LoadStates();
    LoadToolbar();
    return true;
}

void CFemConfiguration::LoadMenuItems()
{
    if (env_exist(m_tree, QString(), kMenuSection, 1) != EnvSubtree) {
        qv_message("Error of read ini-file section : ", kFileName, kMenuSection, kUnit, __LINE__);
        return;
    }
    // The key names come from the message texts, so the file must use the same words as those
    // messages.
    const QString titel = keyword(61275);
    const QString hilfe = keyword(61276);
    const QString cmd = keyword(61277);
    QString key;
    QString value;
    EnvCursor cursor;
    QStringList seen;   // node names so far, to open each node's own sub-tree
    for (int kind = env_get_first(m_tree, kMenuSection, key, value, cursor); kind != EnvNone;
         kind = env_get_next(m_tree, kMenuSection, key, value, cursor)) {
        // Ends the reading at the first plain entry; the items collected up to there are kept.
        if (kind != EnvSubtree) {
            qv_message("Menu items end at an entry that is no node: ", kMenuSection, key, kUnit, __LINE__);
            break;
        }
        // Nodes may share a name. For a second "Calc" the count gives 2, which opens the second
        // sub-tree instead of the first one again. Names are recorded before the title check, so a
        // skipped node still counts.
        int occurrence = 1;
        for (const QString& s : seen)
            if (s.compare(key, Qt::CaseInsensitive) == 0) ++occurrence;
        seen.append(key);
        EnvHandle node = env_open_subenv(m_tree, kMenuSection, key, occurrence);
        if (!node) continue;
        QString title;
        // A node without a title is left out and uses up no reserved id.
        if (env_get_string(node, QString(), titel, 1, title) < 0) {
            qv_message("Error of reading Dsfem.cfg : ", kMenuSection, key + env_get_delimiter() + titel, kUnit,
                       __LINE__);
            env_close(node);
            continue;
        }
        // Must precede the access to kReservedIds below, which has exactly kMaxItems entries.
        if (m_items.size() == kMaxItems) {
            qv_message("Not enough menu item reserved in menu 'POSITION'", key, QString(), kUnit, __LINE__);
            env_close(node);
            break;
        }
        FemMenuItem item;
        item.id = kReservedIds[size_t(m_items.size())];
        item.name = key.trimmed();
        item.title = title.trimmed();
        // Commands are read from 0 up to the first gap: with Cmd(0) and Cmd(2) present, only
        // Cmd(0) is taken.
        for (int n = 0;; ++n) {
            QString line;
            if (env_get_string(node, QString(), QStringLiteral("%1(%2)").arg(cmd).arg(n), 1, line) < 0) break;
            if (n == kMaxCommands) {
                qv_message("Command lines ignored (more than 20): ", key, QStringLiteral("%1(%2)").arg(cmd).arg(n),
                           kUnit, __LINE__);
                break;
            }
            QString help;
            // Help is optional, so the result isn't checked and the command is kept either way.
            env_get_string(node, QString(), QStringLiteral("%1(%2)").arg(hilfe).arg(n), 1, help);
            item.commands.append({line.trimmed(), help.trimmed()});
        }
        env_close(node);
        m_items.append(item);
    }
}

void CFemConfiguration::LoadStates()
{
    if (env_exist(m_tree, QString(), kStateSection, 1) != EnvSubtree) {
        qv_message("Error reading ini-file : ", kFileName, kStateSection, kUnit, __LINE__);
        return;
    }
    QString key;
    QString value;
    EnvCursor cursor;
    // Stops at the first entry that isn't plain, so sub-nodes end the list of states.
    for (int kind = env_get_first(m_tree, kStateSection, key, value, cursor); kind == EnvPlain;
         kind = env_get_next(m_tree, kStateSection, key, value, cursor)) {
        if (m_states.size() == kMaxStates) {
            qv_message("States ignored (more than 150): ", key, QString(), kUnit, __LINE__);
            break;
        }
        FemState state;
        state.name = key.trimmed();
        // The size before the append is the index this state is about to get. If the name occurs
        // twice, the later one becomes the default.
        if (state.name == QLatin1String(kDefaultState)) m_nDefaultState = int(m_states.size());
        for (const QString& raw : value.split(',')) {
            const QString element = raw.trimmed();
            if (element.isEmpty()) {
                qv_message("Empty state item in ", state.name, QString(), kUnit, __LINE__);
                continue;
            }
            const qsizetype open = element.indexOf('(');
            if (open < 0) {
                qv_message(state.name, ": Not found index in state item - ", element, kUnit, __LINE__);
                continue;
            }
            const qsizetype close = element.indexOf(')', open + 1);
            // A missing ")" is tolerated: for "Calc(1" the length is -1, which takes the rest,
            // "1".
            const QString indexText = element.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
            bool numeric = false;
            int index = indexText.toInt(&numeric);
            if (!numeric || index < 0) {
                qv_message("Syntax error in state item - ", element, QString(), kUnit, __LINE__);
                // An unreadable or negative number falls back to the first command, so the item
                // stays usable in this state.
                index = 0;
            }
            const QString itemName = element.left(open).trimmed();
            const FemMenuItem* item = FindMenuItem(itemName);
            if (!item) {
                qv_message("Read states. Not found menu item - ", itemName, state.name, kUnit, __LINE__);
                continue;
            }
            // Drops the remaining entries of this state only; the state itself is still added.
            if (state.items.size() == kMaxStateItems) {
                qv_message("State items ignored (more than 25): ", state.name, element, kUnit, __LINE__);
                break;
            }
            // Stores the position in m_items rather than a pointer, so the item list must not be
            // reordered afterwards. The command index isn't compared with the number of commands
            // here; that happens on use.
            state.items.append({int(item - m_items.constData()), index});
        }
        m_states.append(state);
    }
}

void CFemConfiguration::LoadToolbar()
{
    static const char* const keys[3] = {"New", "Edit", "Calc"};
    for (int i = 0; i < 3; ++i) {
        // 0 means that the button has no menu item. The order New, Edit, Calc is the one
        // GetToolbarMenuId relies on.
        m_toolbar[size_t(i)] = 0;
        QString name;
        if (env_get_string(m_tree, kToolbarSection, keys[i], 1, name) < 0) continue;
        if (const FemMenuItem* item = FindMenuItem(name.trimmed()))
            m_toolbar[size_t(i)] = item->id;
        else
            qv_message("Tool-bar button names no menu item: ", keys[i], name, kUnit, __LINE__);
    }
}

// The comparison is exact, including case. An unknown name gets the default state, and callers
// treat a negative result as no state at all.
int CFemConfiguration::FindState(const QString& name) const
{
    for (int i = 0; i < m_states.size(); ++i)
        if (m_states[i].name == name) return i;
    return m_nDefaultState;
}

const FemMenuItem* CFemConfiguration::FindMenuItem(const QString& name) const
{
    for (const FemMenuItem& item : m_items)
        if (item.name == name) return &item;
    return nullptr;
}

const FemMenuItem* CFemConfiguration::MenuItemById(int id) const
{
    for (const FemMenuItem& item : m_items)
        if (item.id == id) return &item;
    return nullptr;
}

// The state index must be valid; the callers check it first. An out-of-range command index is
// reported and set to 0 in the table itself, so the message appears once and later calls find a
// corrected entry. This is why the method isn't const.
FemStateItem* CFemConfiguration::StateItem(int state, int id, const char* rangeText)
{
    for (FemStateItem& si : m_states[state].items) {
        if (m_items[si.item].id != id) continue;
        if (si.command >= m_items[si.item].commands.size()) {
            qv_message(rangeText, m_states[state].name, m_items[si.item].name, kUnit, __LINE__);
            si.command = 0;
        }
        return &si;
    }
    return nullptr;
}

QString CFemConfiguration::GetStateCommand(const QString& stateName, int id)
{
    const int state = FindState(stateName);
    if (state < 0) {
        qv_message("State not found : ", stateName, QString(), kUnit, __LINE__);
        return QString();
    }
    FemStateItem* si = StateItem(state, id, "Index in state > number of cmd_line comps");
    if (!si) {
        qv_message("StateElem not found", stateName, QString::number(id), kUnit, __LINE__);
        return QString();
    }
    // value() returns an empty command when the item has none, so index 0 is harmless even then.
    return m_items[si->item].commands.value(si->command).line;
}

// Takes the first entry of the state, which makes the order in the file significant. The result is
// true once an entry exists, even if its line is empty, and id may be null.
bool CFemConfiguration::GetStateDefaultCommand(const QString& stateName, QString& line, int* id)
{
    line.clear();
    const int state = FindState(stateName);
    if (state < 0) {
        qv_message("State not found", stateName, QString(), kUnit, __LINE__);
        return false;
    }
    if (m_states[state].items.isEmpty()) return false;
    FemStateItem& si = m_states[state].items.first();
    if (si.command >= m_items[si.item].commands.size()) {
        qv_message("ERROR: Cmd Index over range. State name - ", m_states[state].name, QString(), kUnit, __LINE__);
        si.command = 0;
    }
    line = m_items[si.item].commands.value(si.command).line;
    if (id) *id = m_items[si.item].id;
    return true;
}

bool CFemConfiguration::GetStateCommandHelp(const QString& stateName, int id, QString& text)
{
    text.clear();
    const int state = FindState(stateName);
    if (state < 0) {
        qv_message("State not found : ", stateName, QString(), kUnit, __LINE__);
        return false;
    }
    FemStateItem* si = StateItem(state, id, "Index in state > number of cmd_line comps");
    // An item that the state doesn't list is a normal case here and isn't reported, unlike in
    // GetStateCommand.
    if (!si) return false;
    text = m_items[si->item].commands.value(si->command).help;
    return !text.isEmpty();
}

bool CFemConfiguration::IsCommandEnabled(const QString& stateName, int id) const
{
    const int state = FindState(stateName);
    // Asks quietly and leaves command indexes alone, so it can stay const and be called often
    // without filling the log.
    if (state < 0) return false;
    for (const FemStateItem& si : m_states[state].items)
        if (m_items[si.item].id == id) return true;
    return false;
}

int CFemConfiguration::GetToolbarMenuId(int buttonId) const
{
    switch (buttonId) {
    case ToolbarNew: return m_toolbar[0];
    case ToolbarEdit: return m_toolbar[1];
    case ToolbarCalc: return m_toolbar[2];
    default: qv_message("Bad Toolbar button ID", QString::number(buttonId), QString(), kUnit, __LINE__); return 0;
    }
}

// Merges the configured titles into the resource menu, whose order and levels are kept. Without a
// loaded configuration the menu is returned unchanged.
QList<CMenuEntry> CFemConfiguration::BuildMenu(const QList<CMenuEntry>& base) const
{
    if (!IsLoaded()) return base;
    QList<CMenuEntry> menu;
    for (const CMenuEntry& entry : base) {
        const auto reserved = std::find(kReservedIds.begin(), kReservedIds.end(), entry.id);
        // Entries with id 0 or an id outside the reserved set belong to the resource and pass
        // through untouched.
        if (entry.id == 0 || reserved == kReservedIds.end()) {
            menu.append(entry);
            continue;
        }
        // A reserved entry survives only if an item took its id. With the four default items,
        // 32788 to 32791 get their titles and the other reserved entries disappear.
        if (const FemMenuItem* item = MenuItemById(entry.id)) menu.append({entry.level, entry.id, item->title});
    }
    return menu;
}

// ---- the template --------------------------------------------------------------------------------

CFemDocTemplate::CFemDocTemplate(const QString& configPath)
    : CProjDocTemplate(
          kResourceId, kSectionType, [] { return std::unique_ptr<CProjDoc>(new CFemProjDoc); },
          [](CProjDoc& doc) -> CDocView* {
              auto* fem = qobject_cast<CFemProjDoc*>(&doc);
              // The cast yields null for a document of another class, and then no view is made.
              return fem ? new CFemProjView(fem) : nullptr;
          })
{
    // The result can be ignored because BuildMenu copes with a configuration that isn't loaded.
    // Loading has to come first, since the menu is built once from the items present at that
    // moment.
    m_config.Load(configPath);
    m_menu = m_config.BuildMenu(menuEntries(kResourceId));
}

CFemDocTemplate::~CFemDocTemplate() = default;

std::unique_ptr<CSectionTemplate> makeFemTemplate() { return std::make_unique<CFemDocTemplate>(); }

// Here a non-zero result means success, the opposite of the reading functions used above.
bool femLibraryInit() { return dsfe_Init() != 0; }
