#pragma once
// The configuration sheet: one page that a person takes to the bench. It has
// the card's photograph with every circle outlined in its kind's colour and
// numbered, a table of the circles (linked circles are one row) with each
// jumper's setting in words and drawn as it sits, and a footer. The content
// is read from the main window as it stands (TSheetContent), then drawn on a
// page of the library's (TPageDocument), always in the light look.

#include <string>
#include <vector>

#include "app/setup_ctrls/three_jumper.h"
#include "app/setup_ctrls/tour_order.h"
#include "gui/document/page_document.h"

class TMainForm;

// A label drawn beside a jumper, where the option panel shows it.
struct TSheetLabel {
  std::string Text;
  TRect Place;  // in the panel's pixels
  int Alignment = 0;  // TAlignment
};

// How a jumper sits: its drawing as the popup shows it, and its labels.
struct TSheetJumper {
  TJumperLook Look;
  int UprightWidth = 0;
  int UprightHeight = 0;
  int QuarterTurns = 0;  // clockwise
  TRect Place;  // the drawing as the panel places it, in the panel's pixels
  std::vector<TSheetLabel> Labels;
};

struct TSheetRow {
  int Number = 0;
  std::string Caption;  // without & marks
  THighlightType Kind = htSettings;
  // Where the row's circles lie, as fractions (0..1) of the photograph.
  struct TArea {
    double Left, Top, Right, Bottom;
  };
  std::vector<TArea> Circles;
  // For a jumper: the checked option button's caption, and the drawing.
  bool IsJumper = false;
  std::string Setting;
  TSheetJumper Jumper;
  std::string Explanation;  // the first paragraph
};

struct TSheetContent {
  std::string CardName;     // "RX-5520"
  std::string ProgramName;  // "RX-5520 Settings"
  std::string Version;
  std::string Date;  // the day it was made, YYYY-MM-DD
  std::string PhotoResource;  // the photograph at full resolution
  std::vector<TSheetRow> Rows;
};

// The kind in words: "Setting", "Option", "Calibration".
std::string SheetKindName(THighlightType Kind);

// What the main window shows now: its circles in the order of the menus
// (settings, calibration, options; the layout's order within each), one row
// per linked group, each jumper as it is set.
TSheetContent ReadSheet(TMainForm& Form);

// Draws the sheet on the page, in the light look whatever the screen shows.
void DrawSheet(const TSheetContent& Content, TPageDocument& Page);

// The whole file of the sheet in a format on a paper.
std::string RenderSheet(const TSheetContent& Content, TPageFormat Format, const TPaperSize& Paper);

// Today's date as YYYY-MM-DD, in local time.
std::string TodayIso();
