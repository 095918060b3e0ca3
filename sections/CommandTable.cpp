/*
 * Holds the command texts, the shortcuts and the layouts of menus and tool bar as constant tables,
 * and hands them out by command id or menu resource id. A menu is a flat list: the level gives an
 * item's depth, and a popup's contents follow its heading. joinMenu builds the larger menus at
 * compile time from shared runs, so a change to one run reaches each menu that includes it. Texts
 * stay in the source language in the tables and are translated when they are asked for.
 */
#include "sections/CommandTable.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace {

// clang-format off
// Sorted by id.
constexpr CCommandInfo kCommands[] = {
    {32772, QT_TRANSLATE_NOOP("CommandTable", "&Краткий\tCtrl+K"), "Ctrl+K"},
    {32783, QT_TRANSLATE_NOOP("CommandTable", "Пе&реместить..."), ""},
    {32788, "1", ""},
    {32789, "2", ""},
    {32790, "3", ""},
    {32791, "4", ""},
    {32792, "5", ""},
    {32793, "6", ""},
    {32794, "7", ""},
    {32795, "8", ""},
    {32810, QT_TRANSLATE_NOOP("CommandTable", "&Удалить...\tCtrl+Del"), "Ctrl+Del"},
    {32814, QT_TRANSLATE_NOOP("CommandTable", "&Рассчитать\tF12"), "F12"},
    {32817, QT_TRANSLATE_NOOP("CommandTable", "&Обновить\tF5"), "F5"},
    {32825, QT_TRANSLATE_NOOP("CommandTable", "&Список проектов..."), ""},
    {32848, QT_TRANSLATE_NOOP("CommandTable", "Создать"), ""},
    {32849, QT_TRANSLATE_NOOP("CommandTable", "Открыть"), ""},
    {32850, QT_TRANSLATE_NOOP("CommandTable", "Расчёт"), ""},
    {32851, QT_TRANSLATE_NOOP("CommandTable", "Краткая/Развернутая форма"), ""},
    {32852, QT_TRANSLATE_NOOP("CommandTable", "&Информация о проекте...\tCtrl+W"), "Ctrl+W"},
    {32854, QT_TRANSLATE_NOOP("CommandTable", "&Удалить отметку пакета"), ""},
    {32860, QT_TRANSLATE_NOOP("CommandTable", "&Создать...\tShift+N"), "Shift+N"},
    {32861, QT_TRANSLATE_NOOP("CommandTable", "&Открыть\tShift+O"), "Shift+O"},
    {32863, QT_TRANSLATE_NOOP("CommandTable", "&Создать копию...\tCtrl+D"), "Ctrl+D"},
    {32865, "9", ""},
    {32866, "10", ""},
    {32867, "11", ""},
    {32868, QT_TRANSLATE_NOOP("CommandTable", "Закрыть все окна"), ""},
    {32869, QT_TRANSLATE_NOOP("CommandTable", "&Переименовать\tF2"), "F2"},
    {32871, QT_TRANSLATE_NOOP("CommandTable", "Удалить &все отметки пакета"), ""},
    {32872, QT_TRANSLATE_NOOP("CommandTable", "&Копировать..."), ""},
    {32878, "12", ""},
    {32879, "13", ""},
    {32880, "14", ""},
    {32881, "15", ""},
    {32882, "16", ""},
    {32883, "17", ""},
    {32884, "19", ""},
    {32885, "20", ""},
    {32886, "21", ""},
    {32887, "22", ""},
    {32888, "23", ""},
    {32889, "24", ""},
    {32890, "25", ""},
    {32891, "18", ""},
    {32892, QT_TRANSLATE_NOOP("CommandTable", "Освободить позицию"), ""},
    {32899, QT_TRANSLATE_NOOP("CommandTable", "&Настройка..."), ""},
    {32906, QT_TRANSLATE_NOOP("CommandTable", "Распечатать данные плана позиций"), ""},
    {32907, QT_TRANSLATE_NOOP("CommandTable", "Восстановить поврежденный проект..."), ""},
    {32908, QT_TRANSLATE_NOOP("CommandTable", "Сохранить..."), ""},
    {32909, QT_TRANSLATE_NOOP("CommandTable", "Открыть &архив..."), ""},
    {32910, QT_TRANSLATE_NOOP("CommandTable", "&Послать по почте ..."), ""},
    {32911, QT_TRANSLATE_NOOP("CommandTable", "Открыть Viewer..."), ""},
    {32953, QT_TRANSLATE_NOOP("CommandTable", "По&дробный\tCtrl+L"), "Ctrl+L"},
    {32954, QT_TRANSLATE_NOOP("CommandTable", "&Содержание...\tCtrl+I"), "Ctrl+I"},
    {32955, QT_TRANSLATE_NOOP("CommandTable", "Данные плана позиций, создать отчет"), ""},
    {32956, QT_TRANSLATE_NOOP("CommandTable", "Arka+ анализ версии..."), ""},
    {32958, QT_TRANSLATE_NOOP("CommandTable", "&Типы документов..."), ""},
    {32965, QT_TRANSLATE_NOOP("CommandTable", "Основные &данные проекта..."), ""},
    {33010, QT_TRANSLATE_NOOP("CommandTable", "&Блокировки..."), ""},
    {33020, QT_TRANSLATE_NOOP("CommandTable", "&Найти...\tCtrl+Shift+F"), "Ctrl+Shift+F"},
    {57600, QT_TRANSLATE_NOOP("CommandTable", "&Создать...\tCtrl+N"), "Ctrl+N"},
    {57601, QT_TRANSLATE_NOOP("CommandTable", "&Открыть...\tCtrl+O"), "Ctrl+O"},
    {57602, QT_TRANSLATE_NOOP("CommandTable", "&Закрыть окно\tCtrl+F4"), "Ctrl+F4"},
    {57632, QT_TRANSLATE_NOOP("CommandTable", "У&далить...\tDel"), "Del"},
    {57633, QT_TRANSLATE_NOOP("CommandTable", "&Все удалить..."), ""},
    {57634, QT_TRANSLATE_NOOP("CommandTable", "&Копировать..."), ""},
    {57642, QT_TRANSLATE_NOOP("CommandTable", "Все &отметить\tCtrl+A"), "Ctrl+A"},
    {57650, QT_TRANSLATE_NOOP("CommandTable", "&Каскадом"), ""},
    {57651, QT_TRANSLATE_NOOP("CommandTable", "&Мозаикой"), ""},
    {57664, QT_TRANSLATE_NOOP("CommandTable", "О Менеджере проектов..."), ""},
    {57665, QT_TRANSLATE_NOOP("CommandTable", "В&ыход"), ""},
    {57669, QT_TRANSLATE_NOOP("CommandTable", "Справка"), "Shift+F1"},
    {57680, QT_TRANSLATE_NOOP("CommandTable", "&Следующее окно\tCtrl+Tab"), "Ctrl+Tab"},
    {57681, QT_TRANSLATE_NOOP("CommandTable", "&Предыдущее окно\tCtrl+Shift+Tab"), "Ctrl+Shift+Tab"},
    {60931, QT_TRANSLATE_NOOP("CommandTable", "&Расчёт\tF12"), "F12"},
    {60932, QT_TRANSLATE_NOOP("CommandTable", "Расчёт...\tShift+F12"), "Shift+F12"},
    {60933, QT_TRANSLATE_NOOP("CommandTable", "&Протокол ввода"), ""},
    {60934, QT_TRANSLATE_NOOP("CommandTable", "Протокол ввода..."), ""},
    {60937, QT_TRANSLATE_NOOP("CommandTable", "Все &скопировать...\tShift+Ctrl+C"), "Shift+Ctrl+C"},
    {60938, QT_TRANSLATE_NOOP("CommandTable", "Сор&тировать..."), ""},
    {60939, QT_TRANSLATE_NOOP("CommandTable", "Все пере&местить...\tShift+Ctrl+V"), "Shift+Ctrl+V"},
    {61014, QT_TRANSLATE_NOOP("CommandTable", "&Создать..."), ""},
    {61015, QT_TRANSLATE_NOOP("CommandTable", "&Удалить..."), ""},
};

// A menu bar is put together from popups and runs of items; the section menus share theirs.
template <std::size_t... N>
constexpr auto joinMenu(const std::array<CMenuItemDef, N>&... parts)
{
    // The size is the sum of the part lengths, known at compile time. For kMainMenu that is 9 + 3
    // + 6 + 3 + 4 + 1 = 26 items.
    std::array<CMenuItemDef, (N + ...)> menu{};
    auto at = menu.begin();
    ((at = std::copy(parts.begin(), parts.end(), at)), ...);
    return menu;
}

// An item with id 0 and a text heads a popup, here a nested one: its two commands stand one level
// deeper. The next item at level 1 ends it, so this run can be set in the middle of a level 0
// popup, as kMainMenu and kProjectMenu do.
constexpr auto kGroupPopup = std::to_array<CMenuItemDef>({
        {1, 0, QT_TRANSLATE_NOOP("CommandTable", "&Группа")},
            {2, 61014, nullptr},
            {2, 61015, nullptr},
});

// The end of every "Проект" popup: the recent entries' place and the exit.
constexpr auto kRecentAndExit = std::to_array<CMenuItemDef>({
        {1, 0, nullptr},
        {1, 57616, nullptr},
        {1, 57665, nullptr},
});

// The help item has its own text because the key it shows differs from the one in kCommands: 57669
// has the shortcut "Shift+F1" there, while plain F1 is handled by the event filter in
// platform/ui/HelpKey.cpp. That filter ignores F1 with a modifier, so the two keys do not collide.
constexpr auto kHelpPopup = std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "По&мощь")},
        {1, 57669, QT_TRANSLATE_NOOP("CommandTable", "&Справка\tF1")},
        {1, 0, nullptr},
        {1, 57664, nullptr},
});

// The parts do not name the popup they belong to; only their order decides. The last run holds a
// single level 1 item right after kHelpPopup, so 32956 becomes the last entry of the help popup.
// Moving it, or putting a level 0 heading before it, would place it under another popup.
constexpr auto kMainMenu = joinMenu(
    std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "&Проект")},
        {1, 57600, nullptr},
        {1, 57601, nullptr},
        {1, 33020, nullptr},
        {1, 0, nullptr},
        {1, 32852, nullptr},
        {1, 32810, nullptr},
        {1, 32872, nullptr},
        {1, 0, nullptr},
    }),
    kGroupPopup,
    std::to_array<CMenuItemDef>({
        {1, 32825, nullptr},
        {1, 0, nullptr},
        {1, 32909, nullptr},
        {1, 32911, nullptr},
        {1, 0, nullptr},
        {1, 32899, nullptr},
    }),
    kRecentAndExit,
    kHelpPopup,
    std::to_array<CMenuItemDef>({
        {1, 32956, nullptr},
    }));

// The "Проект" popup of a section window up to its archive items; each section type names its
// contents report and may give the mail command a text of its own (null: the command's text).
constexpr std::array<CMenuItemDef, 18> sectionProjectPopup(const char* contentsText, const char* mailText)
{
    // The outer braces are for std::array, the inner ones for the array it wraps. The return type
    // fixes the length at 18: one more item would not compile, but one fewer would compile and
    // leave a default item at the end, so change the number together with the list. The two
    // archive items have shorter texts than their commands, since the popup's heading already
    // names the archive.
    return {{
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "П&роект")},
        {1, 57600, nullptr},
        {1, 57601, nullptr},
        {1, 33020, nullptr},
        {1, 0, nullptr},
        {1, 32852, nullptr},
        {1, 32965, nullptr},
        {1, 32810, nullptr},
        {1, 32872, nullptr},
        {1, 33010, nullptr},
        {1, 0, nullptr},
        {1, 32954, contentsText},
        {1, 0, nullptr},
        {1, 0, QT_TRANSLATE_NOOP("CommandTable", "&Архив")},
            {2, 32908, QT_TRANSLATE_NOOP("CommandTable", "&Создать...")},
            {2, 32909, QT_TRANSLATE_NOOP("CommandTable", "&Открыть...")},
        {1, 32910, mailText},
        {1, 32911, nullptr},
    }};
}

// The commands that copy, move and delete positions between sections.
constexpr auto kTransferItems = std::to_array<CMenuItemDef>({
        {1, 57634, nullptr},
        {1, 32783, nullptr},
        {1, 57632, nullptr},
        {1, 0, nullptr},
        {1, 60937, nullptr},
        {1, 60939, nullptr},
        {1, 57633, nullptr},
});

// The level 0 heading ends whatever popup came before, so this run can follow items of any depth.
// The section menus all place it just before the help popup. Id 65280 has no row in kCommands, so
// a lookup of its text or shortcut gives an empty string; 57616 in kRecentAndExit behaves the same
// way.
constexpr auto kWindowPopup = std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "&Окна")},
        {1, 57650, nullptr},
        {1, 57651, nullptr},
        {1, 0, nullptr},
        {1, 57680, nullptr},
        {1, 57681, nullptr},
        {1, 0, nullptr},
        {1, 57602, nullptr},
        {1, 32868, nullptr},
        {1, 65280, nullptr},
});

// The plain section menu, which menuLayout also returns for resource ids it does not know. With
// both arguments null, the contents report and the mail command use their texts from kCommands. It
// has three popups at level 0: project, windows and help.
constexpr auto kSectionMenu = joinMenu(sectionProjectPopup(nullptr, nullptr), kRecentAndExit, kWindowPopup, kHelpPopup);

// The project page (resource 82): the section commands with the page's own texts.
constexpr auto kProjectMenu = joinMenu(
    sectionProjectPopup(QT_TRANSLATE_NOOP("CommandTable", "&Отчет с информацией о проекте...\tCtrl+I"), QT_TRANSLATE_NOOP("CommandTable", "О&тправить по e-mail...")),
    std::to_array<CMenuItemDef>({
        {1, 0, nullptr},
    }),
    kGroupPopup,
    kRecentAndExit,
    std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "Пр&авка")},
    }),
    kTransferItems,
    kWindowPopup,
    kHelpPopup);

// The calculation section's menu (resource 109).
constexpr auto kCalcMenu = joinMenu(
    sectionProjectPopup(QT_TRANSLATE_NOOP("CommandTable", "Список &позиций...\tCtrl+I"), nullptr),
    kRecentAndExit,
    std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "По&зиция")},
        {1, 32860, nullptr},
        {1, 32861, QT_TRANSLATE_NOOP("CommandTable", "&Открыть...\tShift+O")},
        {1, 0, nullptr},
        {1, 60931, nullptr},
        {1, 60932, nullptr},
        {1, 0, nullptr},
        {1, 60933, nullptr},
        {1, 60934, nullptr},
        {1, 32906, nullptr},
        {1, 32955, nullptr},
        {1, 0, nullptr},
        {1, 32892, nullptr},
        {1, 32854, nullptr},
        {1, 32871, nullptr},
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "Пр&авка")},
        {1, 32863, nullptr},
        {1, 32869, QT_TRANSLATE_NOOP("CommandTable", "&Переименовать...\tF2")},
        {1, 0, nullptr},
    }),
    kTransferItems,
    std::to_array<CMenuItemDef>({
        {1, 0, nullptr},
        {1, 32907, nullptr},
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "&Вид")},
        {1, 32851, nullptr},
        {1, 60938, nullptr},
        {1, 32817, nullptr},
    }),
    kWindowPopup,
    kHelpPopup);

// The finite-element section's menu (resource 4). Its second popup begins with the 25 places that
// the section's configuration gives titles to (the template renames and removes them, Femdctmp).
constexpr auto kFemMenu = joinMenu(
    sectionProjectPopup(nullptr, nullptr),
    kRecentAndExit,
    std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "КЭ-&модель")},
        {1, 32788, nullptr},
        {1, 32789, nullptr},
        {1, 32790, nullptr},
        {1, 32791, nullptr},
        {1, 32792, nullptr},
        {1, 32793, nullptr},
        {1, 32794, nullptr},
        {1, 32795, nullptr},
        {1, 32865, nullptr},
        {1, 32866, nullptr},
        {1, 32867, nullptr},
        {1, 32878, nullptr},
        {1, 32879, nullptr},
        {1, 32880, nullptr},
        {1, 32881, nullptr},
        {1, 32882, nullptr},
        {1, 32883, nullptr},
        {1, 32891, nullptr},
        {1, 32884, nullptr},
        {1, 32885, nullptr},
        {1, 32886, nullptr},
        {1, 32887, nullptr},
        {1, 32888, nullptr},
        {1, 32889, nullptr},
        {1, 32890, nullptr},
        {1, 0, nullptr},
        {1, 32817, nullptr},
        {1, 0, "Viewer"},
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "Пр&авка")},
        {1, 32863, nullptr},
        {1, 32869, QT_TRANSLATE_NOOP("CommandTable", "&Переименовать...\tF2")},
        {1, 0, nullptr},
    }),
    kTransferItems,
    std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "&Вид")},
        {1, 32851, nullptr},
        {1, 60938, nullptr},
    }),
    kWindowPopup,
    kHelpPopup);

// The Sektora section's menu (resource 141).
constexpr auto kSektoraMenu = joinMenu(
    sectionProjectPopup(nullptr, nullptr),
    kRecentAndExit,
    std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "П&рофиль")},
        {1, 32860, QT_TRANSLATE_NOOP("CommandTable", "&Новая\tShift+N")},
        {1, 32861, QT_TRANSLATE_NOOP("CommandTable", "&Открыть\tShift+O")},
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "Пр&авка")},
        {1, 32869, nullptr},
        {1, 0, nullptr},
    }),
    kTransferItems,
    std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "&Вид")},
        {1, 32851, nullptr},
        {1, 32817, nullptr},
    }),
    kWindowPopup,
    kHelpPopup);

// The documents section's menu (resource 108).
constexpr auto kDocumentsMenu = joinMenu(
    sectionProjectPopup(nullptr, nullptr),
    kRecentAndExit,
    std::to_array<CMenuItemDef>({
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "&Документ")},
        {1, 32860, nullptr},
        {1, 32861, nullptr},
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "Пр&авка")},
        {1, 57634, nullptr},
        {1, 32783, nullptr},
        {1, 57632, nullptr},
        {1, 32869, nullptr},
        {1, 0, nullptr},
        {1, 60937, nullptr},
        {1, 60939, nullptr},
        {1, 57633, nullptr},
    {0, 0, QT_TRANSLATE_NOOP("CommandTable", "&Вид")},
        {1, 32851, nullptr},
        {1, 32817, nullptr},
        {1, 0, nullptr},
        {1, 32958, nullptr},
    }),
    kWindowPopup,
    kHelpPopup);

// A 0 stands between groups of buttons and is not a command. Ids 32848, 32849 and 32850 appear in
// none of the menu layouts, so they are commands separate from the similar menu items: a handler
// bound only to 32860, for instance, does not answer the button 32848.
constexpr int kToolBar[] = {57601, 32954, 0, 32848, 32849, 32850, 0, 57632, 57634, 32783, 0, 32851, 32911, 0, 57664, 57669};
// clang-format on

} // namespace

std::span<const CCommandInfo> commandTable() { return kCommands; }

// The binary search relies on kCommands being sorted by id; a row out of place could make itself
// or other rows impossible to find. The pointer returned refers to the constant table, so it stays
// valid and must not be deleted.
const CCommandInfo* findCommand(int id)
{
    const auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), id,
                                     [](const CCommandInfo& c, int key) { return c.id < key; });
    // lower_bound gives the first row whose id is not smaller, which need not be a match: for
    // 57616 it stops at 57632, and the comparison turns that into null. For 65280 it reaches the
    // end, so the end test has to come before the id is read.
    return it != std::end(kCommands) && it->id == id ? &*it : nullptr;
}

// Translates on each call, so the result follows the translators installed at that moment; without
// a matching translation Qt returns the source text. The "&" mnemonic and the tab with the key
// name remain in the result. An unknown id gives an empty string.
QString commandMenuText(int id)
{
    const CCommandInfo* info = findCommand(id);
    return info ? QCoreApplication::translate("CommandTable", info->text) : QString();
}

// Keeps the part before the tab: 32814 gives "&Рассчитать" without "F12". The "&" stays in, and a
// text without a tab comes back whole.
QString commandLabel(int id) { return commandMenuText(id).section('\t', 0, 0); }

// Reads the separate shortcut field instead of the text after the tab, so a translated menu text
// cannot change the key. An empty result means an unknown id or a command without a key. Keys are
// not unique across the table: 32814 and 60931 both have F12.
QString commandShortcut(int id)
{
    const CCommandInfo* info = findCommand(id);
    return info ? QString::fromUtf8(info->shortcut) : QString();
}

std::span<const CMenuItemDef> menuLayout(int resourceId)
{
    if (resourceId == kMainMenuResource) return kMainMenu;
    if (resourceId == 82) return kProjectMenu;
    if (resourceId == 109) return kCalcMenu;
    if (resourceId == 108) return kDocumentsMenu;
    if (resourceId == kFemMenuResource) return kFemMenu;
    if (resourceId == 141) return kSektoraMenu;
    // Any other id, even an invalid one, gets the plain section menu instead of an empty span. A
    // new menu therefore needs its own branch above, or its section shows this one without any
    // error.
    return kSectionMenu;
}

// Copies the layout one to one, so an entry has the same index here as in menuLayout. An item
// without a text of its own comes out with an empty string, which tells the caller to take the
// command's text; separators are empty too, but have id 0. For example, 32954 has its own text in
// menu 82 and an empty one in the plain section menu.
QList<CMenuEntry> menuEntries(int resourceId)
{
    QList<CMenuEntry> entries;
    for (const CMenuItemDef& item : menuLayout(resourceId))
        entries.append({item.level, item.id, item.text ? QCoreApplication::translate("CommandTable", item.text) : QString()});
    return entries;
}

// The span includes the 0 entries, so a caller has to handle them before looking up a command:
// findCommand(0) stops at the first row, 32772, and returns null.
std::span<const int> toolBarLayout() { return kToolBar; }
