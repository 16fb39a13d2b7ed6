#pragma once
// The user's language: the program's texts from its message catalogue, as
// the desktop's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) asks.

#include <string>

// The catalogues' domain: share/locale/<language>/LC_MESSAGES/<domain>.mo.
inline constexpr const char* kTextDomain = "rx5520-settings";

// Reads the locale's message category and installs the catalogue of its
// language as the translator of every text; with no catalogue for it (or in
// the C locale) texts stay as written. Catalogues are looked for in Folder
// when one is given, else beside the program (the build's own) and then
// where the program is installed.
void UseUserLanguage(const std::string& Folder = {});

// Where the catalogues are looked for when no folder is given.
std::string CatalogueFolder();
