/*
 * Builds the help window's instructions and the window itself. HelpDocument first tries a
 * translated copy from the program's resources, which is filtered line by line on the card's flags
 * and passed through RtfText so that text beyond ASCII survives as RTF Unicode codes. Without such
 * a copy it builds the English RTF in place. BuildHelpForm lays out a heading, a read-only rich
 * edit loaded with that document and a Start button, sizes the window to them and then enlarges it
 * on large screens; Start hides the window and sends StartTourMessage to the main window's board
 * image.
 */
#include "app/setup_ctrls/help_form.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/setup_ctrls/board_image.h"
#include "gui/core/resources.h"
#include "gui/core/translation.h"
#include "gui/core/utf8.h"
#include "gui/application.h"
#include "gui/kernel/screen.h"

namespace {

// Text put into rich text: every character beyond ASCII spelt as a Unicode
// code, and for a name (Escape), its backslashes and braces escaped.
std::string RtfText(std::string_view Text, bool Escape) {
  std::string out;
  std::size_t i = 0;
  while (i < Text.size()) {
    // ASCII bytes are copied as they are; only a name (Escape) gets a backslash before \, { and },
    // which RTF would otherwise read as control words and groups.
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c < 0x80) {
      if (Escape && (c == '\\' || c == '{' || c == '}')) out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t before = i;
    const char32_t code = DecodeUtf8(Text, i);
    // If DecodeUtf8 consumed nothing, one byte is skipped so the loop always moves forward.
    if (i == before) ++i;
    if (code > 0xFFFF) {
      // Beyond the first plane: the two halves of its UTF-16 pair.
      const char32_t v = code - 0x10000;
      out += "\\u" + std::to_string(static_cast<std::int16_t>(0xD800 + (v >> 10))) + "?";
      out += "\\u" + std::to_string(static_cast<std::int16_t>(0xDC00 + (v & 0x3FF))) + "?";
    } else {
      out += "\\u" + std::to_string(static_cast<std::int16_t>(code)) + "?";
    }
  }
  return out;
}

// A language's own copy of the document, built into the program as
// "help.<language>.rtf": rich text in UTF-8, in which @COMPANY@ and @CARD@
// stand for the names, and a line that begins "@multiport:", "@cardlisting:",
// "@series:" or "@single:" is kept, without that mark, only where it holds.
// The characters beyond ASCII become Unicode codes, as the reader takes them.
std::optional<std::string> TranslatedHelpDocument(const std::string& CompanyName, const std::string& CardName,
                                                  bool Series, bool MultiPort, bool CardListing) {
  const std::string& language = TranslationLanguage();
  // No chosen language, or no resource for it, gives nullopt, and HelpDocument falls back to its
  // built-in English text.
  if (language.empty()) return std::nullopt;
  const auto bytes = FindResource("help." + language + ".rtf");
  if (bytes.empty()) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::pair<std::string_view, bool> marks[] = {
      {"@multiport:", MultiPort}, {"@cardlisting:", CardListing}, {"@series:", Series}, {"@single:", !Series}};
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Each line keeps its own newline, and a last line without one runs to the end of the text.
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(start, end - start);
    start = end;
    bool keep = true;
    // Only the start of a line is checked, and the first matching mark decides; lines with no mark
    // are always kept. Example: with Series false, "@series:x" is dropped and "@single:x" is kept
    // as "x".
    for (const auto& [mark, holds] : marks) {
      if (line.starts_with(mark)) {
        line.remove_prefix(mark.size());
        keep = holds;
        break;
      }
    }
    if (keep) kept += line;
  }
  // The template's own characters as codes first; the names go in escaped,
  // already plain ASCII.
  std::string d = RtfText(kept, false);
  for (const auto& [mark, name] : {std::pair<std::string_view, const std::string&>{"@COMPANY@", CompanyName},
                                   std::pair<std::string_view, const std::string&>{"@CARD@", CardName}}) {
    const std::string escaped = RtfText(name, true);
    // The search resumes after the inserted text, so a name that itself contains the mark is not
    // expanded again by it.
    for (std::size_t at = d.find(mark); at != std::string::npos; at = d.find(mark, at + escaped.size()))
      d.replace(at, mark.size(), escaped);
  }
  return d;
}

}  // namespace

std::string HelpDocument(const std::string& CompanyName, const std::string& CardName, bool Series, bool MultiPort,
                         bool CardListing) {
  if (auto translated = TranslatedHelpDocument(CompanyName, CardName, Series, MultiPort, CardListing))
    return *translated;
  const std::string crlf = "\r\n";
  std::string d;
  // The header declares one Verdana font and a four-entry colour table that \cf0 to \cf3 index
  // below; \fs sizes are in half-points, so \fs32 is 16 point and \fs24 is 12.
  d += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Verdana;}}"
       "{\\colortbl\\red64\\green64\\blue64;\\red255\\green255\\blue64;\\red64\\green64\\blue255;\\red255\\green64\\blue64;}"
       "\\viewkind4\\uc1\\pard\\f0\\fs32\\cf0" + crlf + "{\\b ";
  d += CompanyName;
  d += " ";
  d += CardName;
  if (Series) d += " Series";
  d += " Settings Program}\\par\\par\\fs24" + crlf;
  d += "This program will help you configure the option jumpers and settings associated with this product. You should "
       "have the product in-hand when first using this program.\\par\\par" + crlf;
  d += "{\\cf1\\fs24\\b Yellow circles} provide information on configuring jumpers and switches.\\par\\par" + crlf;
  d += "{\\cf2\\fs24\\b Blue circles} are informational only. They provide information on standard and optional "
       "features of the product family.\\par\\par" + crlf;
  d += "{\\cf3\\fs24\\b Red circles} handle calibration and types of configuration that require actually controlling "
       "the hardware device. Run this settings program again once the card is installed. ";
  d += "Repeat the {\\cf1 setup circles} (using the same settings) to configure this program, then perform the "
       "{\\cf3 calibration circles}.\\par\\par" + crlf;
  d += "Mouse over the highlight circles to see configuration or information popups for {\\cf1 setup}, "
       "{\\cf2 features}, and {\\cf3 calibration}. Click a highlight circle to make its popup remain on-screen. ";
  d += "You can have all or as many of these popups onscreen at the same time as you desire.\\par\\par" + crlf;
  // Each optional paragraph appears only when its flag is set, as the @multiport: and
  // @cardlisting: lines do in a translated copy.
  if (MultiPort) {
    d += "{\\fs32\\b Note:} Make sure to set the jumpers for each option group \\emdash  the configuration options for "
         "each port are handled identically; ";
    d += "this program only shows the setup once, but you need to perform this setup for each group of options on "
         "your device.\\par\\par" + crlf;
  }
  if (CardListing) {
    d += "To see a list of " + CardName + " cards installed, click \"Display " + CardName +
         " Cards Installed\" under the File menu.\\par\\par" + crlf;
  }
  d += "}";
  return d;
}

THelpForm* BuildHelpForm(TComponent* Owner, const std::string& CompanyName, const std::string& CardName, bool Series,
                         bool MultiPort, bool CardListing) {
  auto* f = new THelpForm(Owner);
  f->SetName("HelpForm");
  f->SetCaption(Tr("Instructions for Settings utility"));
  f->SetFormStyle(fsStayOnTop);
  f->Position = poMainFormCenter;

  auto* label = new TLabel(f);
  label->SetName("HelpLabel");
  label->SetAlign(alTop);
  label->SetAlignment(taCenter);
  label->SetCaption(Tr("How to use this program"));
  label->Font().SetSize(12);
  label->Font().SetName("Verdana");
  label->Font().SetStyle({fsBold});
  label->SetParent(f);
  f->HelpLabel = label;

  auto* rich = new TRichEdit(f);
  rich->SetName("HelpRich");
  // Sizes for 96 dots per inch, grown with the screen before the screen-size
  // rule below grows the window again.
  rich->SetBounds(0, Scaled(24), Scaled(305), Scaled(73));
  rich->ReadOnly = true;
  rich->SetScrollBars(ssVertical);
  rich->SetParent(f);
  rich->SetColor(14540253);
  f->HelpRich = rich;
  // The document is loaded once here, so the window keeps the text for the flags it was built
  // with.
  rich->LoadFromString(HelpDocument(CompanyName, CardName, Series, MultiPort, CardListing));

  auto* start = new TButton(f);
  start->SetName("StartButton");
  // Default and Cancel are both set, so Enter and Esc each press Start.
  start->Default = true;
  start->SetBounds(start->Left(), Scaled(105), Scaled(173), Scaled(25));
  start->Cancel = true;
  start->SetCaption(Tr("Start"));
  start->SetTabOrder(0);
  start->OnClick = [f](TObject* s) { f->StartButtonClick(s); };
  start->SetParent(f);
  // Left at 0 only once parented; it is centred again below, after the width is settled.
  start->SetLeft(0);
  f->StartButton = start;

  f->SetClientWidth(rich->Width());
  // Turning AutoSize on and straight off fits the client height to the label, rich edit and button
  // once and then lets the window be resized; the extra 8 scaled pixels are a bottom margin.
  f->SetAutoSize(true);
  f->SetAutoSize(false);
  f->SetClientHeight(f->ClientHeight() + Scaled(8));
  // Anchors are set only after that sizing, so the growth below stretches the rich edit with the
  // window and keeps the button at the bottom.
  rich->SetAnchors(akLeft | akTop | akRight | akBottom);
  start->SetLeft((f->ClientWidth() - start->Width()) / 2);
  start->SetAnchors(akBottom);

  // Larger screens get a larger window, never a smaller one.
  double factor = std::min(static_cast<double>(Screen->Height()) / 450.0, static_cast<double>(Screen->Width()) / 800.0);
  if (!(factor >= 1.0)) factor = 1.0;
  f->SetClientWidth(RoundHalfEven(f->ClientWidth() * factor));
  f->SetClientHeight(RoundHalfEven(f->ClientHeight() * factor));
  f->SetActiveControl(start);
  return f;
}

void THelpForm::StartButtonClick(TObject*) {
  Hide();
  // Without an application or a main window there is no board to start, and the window simply
  // stays hidden.
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main) return;
  for (int i = 0; i < main->ControlCount(); ++i) {
    // Only the main window's direct children are searched, and only the first board image found
    // gets the message.
    if (auto* board = dynamic_cast<TBoardImage*>(main->Controls(i))) {
      board->Perform(StartTourMessage, 0, 0);
      return;
    }
  }
}
