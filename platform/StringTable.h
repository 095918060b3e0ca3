#pragma once
// The string table: every user message text under its string id, as the message boxes show it.
#include <QString>
#include <span>

namespace platform {

struct StringEntry {
    int id;
    const char* text;   // UTF-8
};

// All entries, sorted by id.
std::span<const StringEntry> stringTable();
// The entry's text, or null when the id has none.
const char* findString(int id);

} // namespace platform
