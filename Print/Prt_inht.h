#pragma once
// The printed list of the project groups and their projects (32825 "Список проектов...").

// flags: CProtokoll::FlagDialog shows the output dialog. True when the list was made.
bool PrintGroupList(int flags);
