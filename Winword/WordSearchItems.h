#pragma once
// The documents section's items for the search across projects (sections/SearchIndex.h): its
// documents with file name, title and author, read from their summary information.
#include "sections/SearchIndex.h"

#include <memory>

std::shared_ptr<const sections::CSearchItemSource> makeWordSearchItems();
