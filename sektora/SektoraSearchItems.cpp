/*
 * Offers a section folder's profiles to the search as items that carry just a name, read from the
 * directory without opening the profile files.
 */
#include "sektora/SektoraSearchItems.h"

#include "sektora/SektoraPreview.h"
#include "suite/projects/ProjectServices.h"

namespace {

bool isProfile(const QString& name)
{
    // The same name rule as in listProfileFiles; change both together, or the identity would
    // follow other files than the items.
    return name.size() > 4 && name.endsWith(QLatin1String(".dsd"), Qt::CaseInsensitive);
}

class SektoraSearchItems final : public sections::CSearchItemSource {
public:
    QString kind() const override { return QStringLiteral("profile"); }
    quint32 sectionType() const override { return QvTypeSektora; }

    QByteArray identity(const QString& sectionFolder) const override
    {
        return sections::searchFolderFilesIdentity(sectionFolder, isProfile);
    }

    bool readItems(const QString& sectionFolder, QList<sections::SearchItem>& items) const override
    {
        QList<sektora::ProfileFile> files;
        // An unreadable folder fails here with items untouched, whereas an empty one succeeds.
        if (!sektora::listProfileFiles(sectionFolder, files)) return false;
        for (const sektora::ProfileFile& file : files) {
            sections::SearchItem item;
            // Cutting four characters is sound because listProfileFiles admits only longer names
            // ending in ".dsd".
            item.name = file.name.left(file.name.size() - 4);
            item.fields = {{"name", item.name}};
            items.append(std::move(item));
        }
        return true;
    }
};

} // namespace

std::shared_ptr<const sections::CSearchItemSource> makeSektoraSearchItems() { return std::make_shared<SektoraSearchItems>(); }
