/*
 * Supplies the models of a section folder as search items, one per readable descriptor. identity()
 * and readItems() share the isDescriptor filter, so both go by the same file names.
 */
#include "fem/FemSearchItems.h"

#include "suite/positions/FemLibrary.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"

namespace {

bool isDescriptor(const QString& name)
{
    // The length test rejects a bare suffix and guarantees that cutting three characters leaves a
    // name; "PLATTE.DS" passes and gives "PLATTE".
    return name.size() > 3 && !name.startsWith('.') && name.endsWith(QLatin1String(".ds"), Qt::CaseInsensitive);
}

class FemSearchItems final : public sections::CSearchItemSource {
public:
    QString kind() const override { return QStringLiteral("model"); }
    quint32 sectionType() const override { return QvTypeFem; }

    QByteArray identity(const QString& sectionFolder) const override
    {
        return sections::searchFolderFilesIdentity(sectionFolder, isDescriptor);
    }

    bool readItems(const QString& sectionFolder, QList<sections::SearchItem>& items) const override
    {
        QList<FioEntry> entries;
        // A folder that can't be listed fails the whole read, whereas one bad descriptor is merely
        // skipped below.
        if (fio_listdir(sectionFolder, QStringLiteral("*"), 1, entries) != 0) return false;
        for (const FioEntry& entry : entries) {
            if (!isDescriptor(entry.name)) continue;
            FemModelData data;
            if (dsfe_ReadDescriptor(sectionFolder + '/' + entry.name, data) != 0) continue;   // gone or unreadable
            sections::SearchItem item;
            item.name = entry.name.left(entry.name.size() - 3);
            // The name is always present; title and program are added only when they hold text.
            item.fields = {{"name", item.name}};
            if (!data.title.isEmpty()) item.fields.append({"title", data.title});
            if (!data.program.isEmpty()) item.fields.append({"program", data.program});
            items.append(std::move(item));
        }
        return true;
    }
};

} // namespace

std::shared_ptr<const sections::CSearchItemSource> makeFemSearchItems() { return std::make_shared<FemSearchItems>(); }
