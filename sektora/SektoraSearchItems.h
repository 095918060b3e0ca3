#pragma once
// The Sektora section's items for the search across projects (sections/SearchIndex.h): its
// profiles by name.
#include "sections/SearchIndex.h"

#include <memory>

std::shared_ptr<const sections::CSearchItemSource> makeSektoraSearchItems();
