/*
 * Builds the help window's RTF text as one string by appending fixed paragraphs in a fixed order.
 * The option fields choose the title's " Series" suffix and whether the multi-port note and the
 * installed-cards paragraph appear.
 */
#pragma once
// The help window's document as the program assembles it, for the tests of
// the RTF reader and the rich text box: the same pieces in the same order,
// for any combination of the options that shape it.

#include <string>

struct THelpDocumentOptions {
  std::string CompanyName = "Quorvex";
  std::string CardName = "RX-5520";
  bool Series = true;
  bool MultiPort = true;
  bool CardList = false;  // the installed-cards paragraph
};

inline std::string HelpDocument(const THelpDocumentOptions& o) {
  const std::string crlf = "\r\n";
  // The header declares one font, f0, and a colour table of four entries; cf0 to cf3 pick these
  // entries by position, so cf1, cf2 and cf3 below give the three circle colours.
  std::string d =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Verdana;}}"
      "{\\colortbl\\red64\\green64\\blue64;\\red255\\green255\\blue64;\\red64\\green64\\blue255;\\red255\\green64\\blue64;}"
      "\\viewkind4\\uc1\\pard\\f0\\fs32\\cf0" +
      crlf + "{\\b ";
  d += o.CompanyName;
  d += " ";
  d += o.CardName;
  // For example, with CompanyName "A", CardName "B" and Series set, the bold title reads "A B
  // Series Settings Program".
  if (o.Series) d += " Series";
  // The brace closes the bold group; \fs24 then drops the body from 16 to 12 points, because RTF
  // sizes count half-points.
  d += " Settings Program}\\par\\par\\fs24" + crlf;
  d += "This program will help you configure the option jumpers and settings associated with this product. You "
       "should have the product in-hand when first using this program.\\par\\par" +
       crlf;
  d += "{\\cf1\\fs24\\b Yellow circles} provide information on configuring jumpers and switches.\\par\\par" + crlf;
  d += "{\\cf2\\fs24\\b Blue circles} are informational only. They provide information on standard and optional "
       "features of the product family.\\par\\par" +
       crlf;
  d += "{\\cf3\\fs24\\b Red circles} handle calibration and types of configuration that require actually "
       "controlling the hardware device. Run this settings program again once the card is installed. ";
  // There is no \par before this append, so this sentence continues the red-circle paragraph.
  d += "Repeat the {\\cf1 setup circles} (using the same settings) to configure this program, then perform the "
       "{\\cf3 calibration circles}.\\par\\par" +
       crlf;
  d += "Mouse over the highlight circles to see configuration or information popups for {\\cf1 setup}, {\\cf2 "
       "features}, and {\\cf3 calibration}. Click a highlight circle to make its popup remain on-screen. ";
  // This also continues the previous append's paragraph, which has no \par of its own.
  d += "You can have all or as many of these popups onscreen at the same time as you desire.\\par\\par" + crlf;
  if (o.MultiPort) {
    d += "{\\fs32\\b Note:} Make sure to set the jumpers for each option group \\emdash  the configuration options "
         "for each port are handled identically; ";
    d += "this program only shows the setup once, but you need to perform this setup for each group of options on "
         "your device.\\par\\par" +
         crlf;
  }
  // The card name appears twice, once plainly and once between escaped quotes that become literal
  // quote marks.
  if (o.CardList) {
    d += "To see a list of " + o.CardName + " cards installed, click \"Display " + o.CardName +
         " Cards Installed\" under the File menu.\\par\\par" + crlf;
  }
  // This closes the group opened by {\rtf1, and no CRLF follows it.
  d += "}";
  return d;
}
