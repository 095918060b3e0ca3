// The string table. Texts stand exactly as the message boxes show them; "%s", "%d" and "%1".."%9"
// are filled by messageText. Keep the array sorted by id (checked by the tests).
#include "platform/StringTable.h"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

constexpr StringEntry kStrings[] = {
    {25, "Нет доступа к папке или группе %1.\nПроверьте наличие файла или группы."},
    {67, "Файл %1 не найден.\nПроверьте общую конфигурацию и права на файл."},
    {68, "Папка с DOSSIER.HLP не найдена."},
    {61236, "%s - %d позиция(и), %d маркировка(и)"},
    {61246, "Менеджер проектов не может открыть архив %1."},
};

} // namespace

std::span<const StringEntry> stringTable()
{
    return kStrings;
}

const char* findString(int id)
{
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringEntry& e, int key) { return e.id < key; });
    return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}

} // namespace platform
