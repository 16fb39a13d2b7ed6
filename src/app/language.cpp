#include "app/language.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "gui/core/translation.h"
#include "gui/graphics/font.h"

namespace {

bool IsFolder(const std::string& Path) {
  struct stat st {};
  return stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.find_last_of('/') + 1);
    // The build tree keeps the compiled catalogues beside the program.
    if (IsFolder(dir + "locale")) return dir + "locale";
#ifdef SETTINGS_LOCALE_DIR_FROM_BIN
    if (IsFolder(dir + SETTINGS_LOCALE_DIR_FROM_BIN)) return dir + SETTINGS_LOCALE_DIR_FROM_BIN;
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
