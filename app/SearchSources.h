#pragma once
// The section types' contributions to the search across projects (sections/SearchIndex.h), in one
// list: a section type joins by naming its factory in app/SearchSources.cpp. Called by the program
// at its start and by dossier-cli before a search; more calls change nothing.
void registerSearchSources();
