#pragma once
// The texts a user reads, in the user's language. The library and the
// program hand every such text through Tr; the program installs the
// translator (its message catalogue) once, at start-up, before it makes a
// window. Without one, every text stays exactly as written.
//
// Texts are marked where they are written, so that the catalogue's template
// can be gathered from the sources: Tr("...") translates at once; N_("...")
// only marks a text that is translated later, where it is shown.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#define N_(text) text

// A translator gives the text's translation, or nothing for a text it does
// not know (the text then stays as written).
using TTranslator = std::function<const char*(const char* Text)>;

// Installs the translator, with the language tag of its catalogue ("de",
// "zh_CN"); an empty function removes it.
void SetTranslator(TTranslator Translator, std::string Language);

// The text in the user's language; the text itself without a translator,
// for an empty text, or for one the catalogue lacks.
std::string Tr(const char* Text);
std::string Tr(const std::string& Text);

// Tr, then every "%s" (or "%1$s", "%2$s" for translations that reorder)
// replaced by the next (or the numbered) argument; "%%" is a "%".
std::string TrFormat(const char* Text, std::initializer_list<std::string_view> Args);
std::string FormatText(std::string_view Format, std::initializer_list<std::string_view> Args);

// The language tag of the catalogue in use; empty when texts are as written.
const std::string& TranslationLanguage();

// The caption without an access key written apart from its words, as
// languages without Latin letters write it: "ファイル(&F)" is "ファイル",
// "保存(&S)..." is "保存...". Other captions are returned as they are.
std::string WithoutAccessKeyGroup(std::string Caption);
