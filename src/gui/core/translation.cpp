/*
 * Keeps the installed translator and its language tag in function-local statics, and translates
 * through it with the text itself as the fallback. The format helper expands "%s", "%N$s" and "%%"
 * in a translated text. A separate helper strips a parenthesised access key from a caption.
 */
#include "gui/core/translation.h"

#include <cstdlib>
#include <vector>

namespace {

TTranslator& Installed() {
  static TTranslator t;
  return t;
}

std::string& Language() {
  static std::string l;
  return l;
}

}  // namespace

void SetTranslator(TTranslator Translator, std::string Tag) {
  Installed() = std::move(Translator);
  // The tag is kept only while a translator is installed, so installing an empty function also
  // clears the language.
  Language() = Installed() ? std::move(Tag) : std::string();
}

std::string Tr(const char* Text) {
  if (Text == nullptr) return {};
  // An empty text is the catalogue's own header: never a text to show.
  if (*Text == '\0' || !Installed()) return Text;
  const char* t = Installed()(Text);
  return t != nullptr ? t : Text;
}

std::string Tr(const std::string& Text) { return Tr(Text.c_str()); }

const std::string& TranslationLanguage() { return Language(); }

std::string FormatText(std::string_view Format, std::initializer_list<std::string_view> Args) {
  const std::vector<std::string_view> args(Args);
  std::string out;
  out.reserve(Format.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < Format.size(); ++i) {
    const char c = Format[i];
    if (c != '%' || i + 1 == Format.size()) {
      out += c;
      continue;
    }
    if (Format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (Format[i + 1] == 's') {
      if (next < args.size()) out += args[next];
      // The counter advances even past the last argument, so any surplus "%s" expands to nothing.
      ++next;
      ++i;
      continue;
    }
    // "%N$s": the N-th argument, counted from 1.
    std::size_t j = i + 1;
    std::size_t n = 0;
    while (j < Format.size() && Format[j] >= '0' && Format[j] <= '9' && n < 1000) n = n * 10 + (Format[j++] - '0');
    if (j + 1 < Format.size() && j > i + 1 && Format[j] == '$' && Format[j + 1] == 's') {
      if (n >= 1 && n <= args.size()) out += args[n - 1];
      i = j + 1;
      continue;
    }
    // Any other '%' stays as written, and the characters after it are copied normally.
    out += c;
  }
  return out;
}

std::string TrFormat(const char* Text, std::initializer_list<std::string_view> Args) {
  return FormatText(Tr(Text), Args);
}

std::string WithoutAccessKeyGroup(std::string Caption) {
  const auto isKey = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  for (std::size_t at = Caption.find("(&"); at != std::string::npos; at = Caption.find("(&", at)) {
    if (at + 3 < Caption.size() && isKey(Caption[at + 2]) && Caption[at + 3] == ')') {
      std::size_t from = at;
      // A space before the group goes with it, so "Open (&O)" becomes "Open"; scanning resumes
      // where the group was.
      if (from > 0 && Caption[from - 1] == ' ') --from;
      Caption.erase(from, at + 4 - from);
      at = from;
    } else {
      at += 2;
    }
  }
  return Caption;
}
