#include "app/SearchSources.h"

#include "Vt_8/Vt8SearchItems.h"
#include "Winword/WordSearchItems.h"
#include "fem/FemSearchItems.h"
#include "sektora/SektoraSearchItems.h"
#include "sections/SearchIndex.h"

#include <memory>

namespace {
using Factory = std::shared_ptr<const sections::CSearchItemSource> (*)();
// One line per section type that has items to find.
const Factory kSources[] = {
    makeVt8SearchItems,       // calculation positions
    makeFemSearchItems,       // FEM models
    makeWordSearchItems,      // documents
    makeSektoraSearchItems,   // Sektora profiles
};
} // namespace

void registerSearchSources()
{
    for (Factory make : kSources) sections::registerSearchItemSource(make());
}
