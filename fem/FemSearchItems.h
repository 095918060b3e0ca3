#pragma once
// The FEM section's items for the search across projects (sections/SearchIndex.h): its models
// with name, title and program, read from their descriptors.
#include "sections/SearchIndex.h"

#include <memory>

std::shared_ptr<const sections::CSearchItemSource> makeFemSearchItems();
