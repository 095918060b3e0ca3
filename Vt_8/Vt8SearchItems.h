#pragma once
// The calculation section's items for the search across projects (sections/SearchIndex.h): its
// positions with name, title, program and start page, read from the section's position list.
#include "sections/SearchIndex.h"

#include <memory>

std::shared_ptr<const sections::CSearchItemSource> makeVt8SearchItems();
