#include "Vt_8/Vt8SearchItems.h"

#include "suite/positions/PositionList.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"

#include <fcntl.h>

namespace {

class Vt8SearchItems final : public sections::CSearchItemSource {
public:
    QString kind() const override { return QStringLiteral("position"); }
    quint32 sectionType() const override { return QvTypeCalc; }

    QByteArray identity(const QString& sectionFolder) const override
    {
        return sections::searchFileIdentity(sectionFolder + '/' + suite::PositionStore::kListFile);
    }

    // The list file alone holds every field that is searched: no position file is opened. The list
    // is parsed here rather than through the store, which would keep every list read in its cache
    // and rebuild a missing one (a search writes nothing).
    bool readItems(const QString& sectionFolder, QList<sections::SearchItem>& items) const override
    {
        QByteArray content;
        if (!suite::readRegularFileAt(AT_FDCWD, fio_encodeName(sectionFolder + '/' + suite::PositionStore::kListFile),
                                      content, qint64(1) << 31))
            return false;
        if (!suite::PositionList::isListText(content)) return false;
        const suite::PositionList list = suite::PositionList::parse(content);
        items.reserve(list.size());
        for (const suite::PositionRecord& r : list.records()) {
            sections::SearchItem item;
            item.name = r.name;
            item.fields = {{"name", r.name}};
            if (!r.title.isEmpty()) item.fields.append({"title", r.title});
            if (!r.program.isEmpty()) item.fields.append({"program", r.program});
            if (!r.page.isEmpty()) item.fields.append({"page", r.page});
            items.append(std::move(item));
        }
        return true;
    }
};

} // namespace

std::shared_ptr<const sections::CSearchItemSource> makeVt8SearchItems() { return std::make_shared<Vt8SearchItems>(); }
