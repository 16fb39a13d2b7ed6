#include "app/language.h"

#include <libintl.h>

#include <clocale>
#include <cstring>
#include <filesystem>

#include "gui/core/translation.h"
#include "gui/graphics/font.h"
#include "gui/platform/dynamic_library.h"

namespace {

// The "Language:" field of a catalogue's header (its translation of "").
std::string HeaderLanguage(const char* Header) {
  const char* at = std::strstr(Header, "Language:");
  if (at == nullptr) return {};
  at += 9;
  while (*at == ' ') ++at;
  std::string tag;
  while (*at != '\0' && *at != '\n' && *at != ' ') tag += *at++;
  return tag;
}

}  // namespace

std::string CatalogueFolder() {
  std::error_code error;
  if (const std::string dir = platform::ProgramFolder(); !dir.empty()) {
    // The build tree keeps the compiled catalogues beside the program.
    if (std::filesystem::is_directory(dir + "locale", error)) return dir + "locale";
#ifdef SETTINGS_LOCALE_DIR_FROM_BIN
    if (std::filesystem::is_directory(dir + SETTINGS_LOCALE_DIR_FROM_BIN, error))
      return dir + SETTINGS_LOCALE_DIR_FROM_BIN;
#endif
  }
#ifdef SETTINGS_LOCALE_DIR
  return SETTINGS_LOCALE_DIR;
#else
  return "/usr/share/locale";
#endif
}

void UseUserLanguage(const std::string& Folder) {
  // Only the messages' category: numbers, character classes and the rest
  // stay as the C locale has them, as the program's readers expect.
  std::setlocale(LC_MESSAGES, "");
  const std::string folder = Folder.empty() ? CatalogueFolder() : Folder;
  bindtextdomain(kTextDomain, folder.c_str());
  // UTF-8 whatever the locale's character set: the library draws UTF-8.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  // The catalogue's header is the translation of the empty text: none
  // means no catalogue for the user's language.
  const char* header = dgettext(kTextDomain, "");
  if (header == nullptr || *header == '\0') {
    SetTranslator({}, {});
    TFont::SetTextLanguage({});
    return;
  }
  const std::string language = HeaderLanguage(header);
  SetTranslator([](const char* Text) -> const char* { return dgettext(kTextDomain, Text); }, language);
  TFont::SetTextLanguage(language);
}
