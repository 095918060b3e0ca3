/*
 * Feeds the documents of a section folder to the search. identity and readItems both pick files
 * through CWordProjDoc::IsListedFile, so the identity covers the same files that yield items. The
 * source keeps no state of its own.
 */
#include "Winword/WordSearchItems.h"

#include "Winword/Wwprjdc.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/SummaryInfo.h"

namespace {

class WordSearchItems final : public sections::CSearchItemSource {
public:
    QString kind() const override { return QStringLiteral("document"); }
    quint32 sectionType() const override { return QvTypeWord; }

    QByteArray identity(const QString& sectionFolder) const override
    {
        return sections::searchFolderFilesIdentity(sectionFolder, CWordProjDoc::IsListedFile);
    }

    // The documents the section lists, each by its whole file name (the section's position name).
    bool readItems(const QString& sectionFolder, QList<sections::SearchItem>& items) const override
    {
        QList<FioEntry> entries;
        // False means the folder could not be listed; an empty folder gives true with no items.
        if (fio_listdir(sectionFolder, QStringLiteral("*"), 1, entries) != 0) return false;
        for (const FioEntry& entry : entries) {
            if (!CWordProjDoc::IsListedFile(entry.name)) continue;
            const suite::DocumentSummary summary = suite::ReadDocumentSummary(sectionFolder + '/' + entry.name);
            sections::SearchItem item;
            item.name = entry.name;
            // The name field is set for each item, while title and author are added only when the
            // summary has them, so a document without properties is still found by name.
            item.fields = {{"name", entry.name}};
            if (!summary.title.isEmpty()) item.fields.append({"title", summary.title});
            if (!summary.author.isEmpty()) item.fields.append({"author", summary.author});
            items.append(std::move(item));
        }
        return true;
    }
};

} // namespace

std::shared_ptr<const sections::CSearchItemSource> makeWordSearchItems() { return std::make_shared<WordSearchItems>(); }
