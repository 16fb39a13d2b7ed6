/*
 * Reads the main window's circles, option panels and jumper drawings into a TSheetContent, then
 * lays that content out on one page and draws it. ReadSheet gathers the highlight circles placed
 * on the board image and merges each linked group into one row. It stores each circle's bounds as
 * fractions of the picture, reads the checked setting and drawing of each jumper panel, then
 * stably sorts the rows by kind and numbers them. DrawSheet measures everything before it draws,
 * so the photograph gets exactly the height that the title, table and footer leave. It then draws
 * the title with its colour key, the photograph with outlines and number badges, the table and the
 * footer, with TLightLook holding the light scheme throughout. RenderSheet wraps DrawSheet in a
 * page document and returns the finished file.
 */
#include "app/config_sheet.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "app/main_form.h"
#include "app/setup_ctrls/ring_blend.h"
#include "gui/core/translation.h"
#include "gui/core/color_scheme.h"
#include "gui/core/resources.h"
#include "gui/graphics/canvas.h"
#include "gui/graphics/picture.h"
#include "gui/kernel/screen.h"
#include "gui/widgets/label.h"
#include "gui/widgets/radio_button.h"

namespace {

// ---- Reading the main window ---------------------------------------------------

int QuarterTurnsOf(TOrientationType o) {
  // The header counts turns clockwise, so otLeft is three clockwise quarters. Any value not listed
  // falls back to 0, that is, upright.
  switch (o) {
    case otUp: return 0;
    case otDown: return 2;
    case otLeft: return 3;  // a quarter turn counter-clockwise
    case otRight: return 1;
  }
  return 0;
}

// The order the menus list the kinds in.
int KindRank(THighlightType t) {
  // Kinds not listed rank 3, after every listed kind, so the sort in ReadSheet puts them last.
  switch (t) {
    case htSettings: return 0;
    case htCalibration: return 1;
    case htOptions: return 2;
  }
  return 3;
}

// Only the panel's direct children are scanned, and the first checked radio button wins. The
// result is empty when none is checked.
std::string CheckedCaption(const TWinControl* Panel) {
  for (int i = 0; i < Panel->ControlCount(); ++i) {
    if (auto* r = dynamic_cast<const TRadioButton*>(Panel->Controls(i)); r && r->Checked())
      return StripAmpersands(r->Caption());
  }
  return {};
}

// The jumper drawing of a panel as it sits, in the layout's pixels, with the
// labels around it (the pin names and the header's name).
TSheetJumper ReadJumper(const TRadioPanel* Panel, const TThreeJumper* J) {
  // The window's pixels are the layout's times the screen's scale.
  const double scale = Screen ? Screen->ScaleNumerator() / static_cast<double>(TScreen::ScaleDenominator()) : 1.0;
  // Turns window pixels back into the layout's by dividing each edge and rounding; at scale 1.5 an
  // edge at 150 becomes 100. With no Screen the scale is 1.
  auto design = [scale](const TRect& r) {
    return TRect{static_cast<int>(std::lround(r.Left / scale)), static_cast<int>(std::lround(r.Top / scale)),
                 static_cast<int>(std::lround(r.Right / scale)), static_cast<int>(std::lround(r.Bottom / scale))};
  };
  TSheetJumper s;
  const bool vertical = IsVerticalOrientation(J->Orientation());
  s.Place = design(J->BoundsRect());
  // For a vertical orientation the placed box holds the turned drawing, so the upright sizes are
  // swapped. A 20×60 box on the panel gives an upright 60×20.
  s.UprightWidth = vertical ? s.Place.Height() : s.Place.Width();
  s.UprightHeight = vertical ? s.Place.Width() : s.Place.Height();
  s.QuarterTurns = QuarterTurnsOf(J->Orientation());
  // The background is white whatever the panel shows, to match the white page.
  s.Look.Background = clWhite;
  s.Look.BaseColor = J->BaseColor();
  s.Look.PinColor = J->PinColor();
  s.Look.JumperColor = J->JumperColor();
  // Only a bsSingle border counts as outlined.
  s.Look.Outlined = J->BorderStyle() == bsSingle;
  s.Look.State = J->JumperState();
  // The labels that name its pins: those close around it.
  const TRect near{s.Place.Left - 60, s.Place.Top - 30, s.Place.Right + 60, s.Place.Bottom + 30};
  // A label is kept only if it is visible, has a caption, and its layout rectangle meets the
  // jumper's box widened by 60 left and right and 30 above and below.
  for (int i = 0; i < Panel->ControlCount(); ++i) {
    auto* l = dynamic_cast<const TLabel*>(Panel->Controls(i));
    if (!l || !l->Visible() || l->Caption().empty()) continue;
    const TRect r = design(l->BoundsRect());
    if (r.Intersect(near).IsEmpty()) continue;
    s.Labels.push_back({StripAmpersands(l->Caption()), r, static_cast<int>(l->Alignment())});
  }
  return s;
}

// ---- Drawing -------------------------------------------------------------------

// Sizes in the page's units (1/96 inch).
constexpr int kMargin = 44;
constexpr int kPad = 5;
constexpr int kBadgeRadius = 9;
// These are the fixed widths of the first four table columns. DrawSheet may widen the kind column,
// and the explanation takes whatever width remains.
constexpr int kNumberColumn = 30;
constexpr int kPartColumn = 122;
constexpr int kKindColumn = 82;
constexpr int kSettingColumn = 170;
constexpr double kJumperScale = 1.15;  // the drawing a little larger than on the screen

const TColor kInk = clBlack;
// kRule draws the table's lines, kHeaderFill the headings' band, and kQuiet the "no jumper" text
// and the footer.
const TColor kRule = RGBColor(150, 150, 150);
const TColor kHeaderFill = RGBColor(232, 232, 232);
const TColor kQuiet = RGBColor(90, 90, 90);

// Every sheet font is MS Sans Serif in black ink. Only the weight and height vary.
TFont SheetFont(int Height, bool Bold = false) {
  TFont f;
  f.SetName("MS Sans Serif");
  f.SetHeight(Height);
  if (Bold) f.SetStyle({fsBold});
  f.SetColor(kInk);
  return f;
}

// The light look for as long as the sheet is drawn.
class TLightLook {
 public:
  // Saves the current scheme and switches to the light one. The destructor puts the saved scheme
  // back, also when drawing throws. Copying is deleted so the restore runs exactly once.
  TLightLook() : FSaved(ColorScheme()) { SetColorScheme(TColorScheme::Light); }
  ~TLightLook() { SetColorScheme(FSaved); }
  TLightLook(const TLightLook&) = delete;
  TLightLook& operator=(const TLightLook&) = delete;

 private:
  TColorScheme FSaved;
};

// The colour a kind's circles are outlined in (the ring colour of the screen).
TColor KindColor(THighlightType Kind) {
  // A kind not listed is outlined in black.
  switch (Kind) {
    case htOptions: return RGBColor(0, 90, 255);
    case htCalibration: return RGBColor(230, 0, 0);
    case htSettings: return RGBColor(255, 220, 0);
  }
  return clBlack;
}

// Dark figures on the light yellow, white on the others.
TColor KindTextColor(THighlightType Kind) { return Kind == htSettings ? clBlack : clWhite; }

// DT_CALCRECT only measures. The returned height is that of Text wrapped to Width, starting from a
// zero-height rectangle.
int TextHeightIn(TCanvas& C, const std::string& Text, int Width) {
  TRect r{0, 0, Width, 0};
  return C.DrawText(r, Text, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
}

// Works on a copy because DrawText may alter the rectangle. DT_NOPREFIX prints & as is, and
// DT_NOCLIP lets text run past the box rather than be cut.
void DrawWrapped(TCanvas& C, const std::string& Text, const TRect& Box) {
  TRect r = Box;
  C.Brush().SetStyle(bsClear);
  C.DrawText(r, Text, DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
}

void DrawBadge(TCanvas& C, TPoint Centre, int Number, THighlightType Kind) {
  C.Pen().SetStyle(psSolid);
  C.Pen().SetWidth(1);
  C.Pen().SetColor(clBlack);
  C.Brush().SetStyle(bsSolid);
  C.Brush().SetColor(KindColor(Kind));
  // The box runs from Centre−9 to Centre+10, 19 wide, so the circle is centred on Centre. The
  // number's box below uses the same edges.
  C.Ellipse(Centre.X - kBadgeRadius, Centre.Y - kBadgeRadius, Centre.X + kBadgeRadius + 1,
            Centre.Y + kBadgeRadius + 1);
  TFont f = SheetFont(-12, true);
  f.SetColor(KindTextColor(Kind));
  C.SetFont(f);
  C.Brush().SetStyle(bsClear);
  TRect r{Centre.X - kBadgeRadius, Centre.Y - kBadgeRadius, Centre.X + kBadgeRadius + 1,
          Centre.Y + kBadgeRadius + 1};
  C.DrawText(r, std::to_string(Number), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

// The jumper's drawing with its labels, its top-left corner at Origin; the
// size it takes.
TPoint JumperBlockSize(const TSheetJumper& J) {
  // Uses the same union and 1.15 scale as DrawJumperBlock, rounded up, so the row height reserved
  // in DrawSheet covers the block. A 100×40 union needs 115×46.
  TRect box = J.Place;
  for (const TSheetLabel& l : J.Labels) box = box.Union(l.Place);
  return {static_cast<int>(std::ceil(box.Width() * kJumperScale)),
          static_cast<int>(std::ceil(box.Height() * kJumperScale))};
}

void DrawJumperBlock(TPageDocument& Page, const TSheetJumper& J, TPoint Origin) {
  TRect box = J.Place;
  for (const TSheetLabel& l : J.Labels) box = box.Union(l.Place);
  // Shifts so the union's top-left lands on Origin, then scales. A label at Left 140 with box.Left
  // 100 lands at Origin.X + 46.
  auto place = [&](const TRect& r) {
    return TRect{Origin.X + static_cast<int>(std::lround((r.Left - box.Left) * kJumperScale)),
                 Origin.Y + static_cast<int>(std::lround((r.Top - box.Top) * kJumperScale)),
                 Origin.X + static_cast<int>(std::lround((r.Right - box.Left) * kJumperScale)),
                 Origin.Y + static_cast<int>(std::lround((r.Bottom - box.Top) * kJumperScale))};
  };
  TCanvas& C = Page.Canvas();
  // lround(−11 × 1.15) = lround(−12.65) gives a height of −13.
  C.SetFont(SheetFont(static_cast<int>(std::lround(-11 * kJumperScale))));
  C.Brush().SetStyle(bsClear);
  for (const TSheetLabel& l : J.Labels) {
    TRect r = place(l.Place);
    // Anything other than centred or right-justified is drawn left-aligned.
    const unsigned align = l.Alignment == taCenter ? DT_CENTER : l.Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    C.DrawText(r, l.Text, align | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }
  // The program's own drawing of the jumper, turned as on the card.
  if (J.UprightWidth > 0 && J.UprightHeight > 0) {
    // The drawing is made upright in its own size on a canvas the page supplies for the target
    // rectangle and the clockwise turns.
    std::unique_ptr<TCanvas> drawing =
        Page.DrawingCanvas(place(J.Place), J.UprightWidth, J.UprightHeight, J.QuarterTurns);
    DrawUprightJumper(*drawing, J.UprightWidth, J.UprightHeight, J.Look);
  }
}

// A table column's left edge and width, in page units.
struct TColumn {
  int Left, Width;
};

}  // namespace

// The names are translated. A kind not listed gets an empty name.
std::string SheetKindName(THighlightType Kind) {
  switch (Kind) {
    case htSettings: return Tr("Setting");
    case htOptions: return Tr("Option");
    case htCalibration: return Tr("Calibration");
  }
  return "";
}

std::string TodayIso() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct. The 16-byte buffer holds "YYYY-MM-DD" and its
  // terminator for four-digit years.
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

TSheetContent ReadSheet(TMainForm& Form) {
  TSheetContent c;
  c.CardName = Form.SetSup->CardName();
  c.ProgramName = TrFormat("%s Settings", {c.CardName});
  c.Version = SETTINGS_VERSION;
  c.Date = TodayIso();
  c.PhotoResource = Form.BoardImage1->SharpResource();
  TBoardImage* board = Form.BoardImage1;
  const TRect pic = board->PictureRect();
  // The circles in the layout's order, each linked group once. (Not the
  // board's stacking order: a circle that lights up comes to the front.)
  std::vector<TBoardHighlight*> circles;
  // Walks the form's components in their order, keeping those whose class name is exactly
  // TBoardHighlight and whose parent is the board image.
  for (int i = 0; i < Form.ComponentCount(); ++i) {
    TComponent* c = Form.Components(i);
    if (c->ClassName() != "TBoardHighlight") continue;
    auto* h = static_cast<TBoardHighlight*>(c);
    if (h->Parent() == board) circles.push_back(h);
  }
  std::vector<TSheetRow> rows;
  // Marks circles already placed in a row, so each circle appears in one row only.
  std::vector<bool> taken(circles.size(), false);
  for (std::size_t i = 0; i < circles.size(); ++i) {
    if (taken[i]) continue;
    TBoardHighlight* h = circles[i];
    TSheetRow row;
    row.Caption = h->PopupCaption();
    row.Kind = h->HighlightType();
    // Only circles at or after i are tried, so a row takes its caption and kind from its group's
    // first circle in layout order.
    for (std::size_t k = i; k < circles.size(); ++k) {
      if (taken[k] || (k != i && !h->IsLinkedTo(circles[k]))) continue;
      taken[k] = true;
      const TRect r = circles[k]->BoundsRect();
      // Fractions make the circles independent of the printed size. With the picture's Left at 10
      // and width 400, a circle's Left of 110 becomes 0.25. An empty picture leaves the row
      // without areas.
      if (pic.Width() > 0 && pic.Height() > 0) {
        row.Circles.push_back({(r.Left - pic.Left) / static_cast<double>(pic.Width()),
                               (r.Top - pic.Top) / static_cast<double>(pic.Height()),
                               (r.Right - pic.Left) / static_cast<double>(pic.Width()),
                               (r.Bottom - pic.Top) / static_cast<double>(pic.Height())});
      }
    }
    // A row without a panel keeps an empty explanation. A panel without a jumper gives a row that
    // is not a jumper row.
    if (TRadioPanel* panel = h->RadioPanel()) {
      row.Explanation = panel->FirstParagraph();
      if (TThreeJumper* j = panel->Jumper()) {
        row.IsJumper = true;
        row.Setting = CheckedCaption(panel);
        row.Jumper = ReadJumper(panel, j);
      }
    }
    rows.push_back(std::move(row));
  }
  // The sort is stable, so layout order survives within each kind.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TSheetRow& a, const TSheetRow& b) { return KindRank(a.Kind) < KindRank(b.Kind); });
  // Numbers count from 1 after sorting, so they follow the menus' order.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Number = static_cast<int>(i + 1);
  c.Rows = std::move(rows);
  return c;
}

void DrawSheet(const TSheetContent& Content, TPageDocument& Page) {
  // Held for the whole function, so every colour below is read in the light scheme.
  TLightLook light;
  TCanvas& C = Page.Canvas();
  const TPoint size = Page.PageSize();
  const int left = kMargin, right = size.X - kMargin;
  const int width = right - left;

  const TFont body = SheetFont(-12);
  const TFont bold = SheetFont(-12, true);

  // The table's columns; the explanation takes what is left. The kind's
  // column grows where a language's name of a kind is longer than it holds,
  // so that no word is cut (the dot before the name takes 20 points).
  int kindWidth = kKindColumn;
  C.SetFont(body);
  for (const TSheetRow& row : Content.Rows)
    kindWidth = std::max(kindWidth, C.TextWidth(SheetKindName(row.Kind)) + 20 + 2 * kPad + 1);
  const TColumn number{left, kNumberColumn};
  const TColumn part{number.Left + number.Width, kPartColumn};
  const TColumn kind{part.Left + part.Width, kindWidth};
  const TColumn setting{kind.Left + kind.Width, kSettingColumn};
  const TColumn explanation{setting.Left + setting.Width, right - (setting.Left + setting.Width)};
  auto inner = [](const TColumn& c) { return c.Width - 2 * kPad; };

  // ---- Heights first: the photograph takes the room the rest leaves.
  C.SetFont(bold);
  // The headings' row: as high as the longest heading needs in its column.
  const std::pair<TColumn, std::string> headings[] = {{number, Tr("No.")},
                                                      {part, Tr("Part")},
                                                      {kind, Tr("Kind")},
                                                      {setting, Tr("Setting")},
                                                      {explanation, Tr("Explanation")}};
  // The explanation heading is measured at a width of 200 and the number heading is not measured.
  // The three between are measured in their inner widths.
  int headingHeight = TextHeightIn(C, headings[4].second, 200);
  for (std::size_t i = 1; i < 4; ++i)
    headingHeight = std::max(headingHeight, TextHeightIn(C, headings[i].second, inner(headings[i].first)));
  const int headerRow = headingHeight + 2 * kPad;
  std::vector<int> rowHeights;
  for (const TSheetRow& row : Content.Rows) {
    C.SetFont(bold);
    // A row is as tall as its tallest cell: the caption, the setting's text plus a 6 gap plus the
    // jumper block, the kind's name beside its dot, the explanation, or the 18-unit badge. Pads
    // are added above and below.
    int h = TextHeightIn(C, row.Caption, inner(part));
    if (row.IsJumper) {
      int s = TextHeightIn(C, row.Setting, inner(setting)) + 6 + JumperBlockSize(row.Jumper).Y;
      h = std::max(h, s);
    }
    C.SetFont(body);
    h = std::max(h, TextHeightIn(C, SheetKindName(row.Kind), inner(kind) - 20));
    h = std::max(h, TextHeightIn(C, row.Explanation, inner(explanation)));
    h = std::max(h, 2 * kBadgeRadius);
    rowHeights.push_back(h + 2 * kPad);
  }
  int tableHeight = headerRow;
  for (int h : rowHeights) tableHeight += h;

  TFont title;
  title.SetName("Tahoma");
  title.SetSize(16);
  title.SetStyle({fsBold});
  title.SetColor(kInk);
  C.SetFont(title);
  const std::string heading = TrFormat("%s configuration sheet", {Content.CardName});
  const int titleHeight = C.TextHeight(heading);
  const TFont small = SheetFont(-11);
  C.SetFont(small);
  // "Ag" measures a line with both a rising and a descending letter.
  const int footerHeight = C.TextHeight("Ag");

  const int top = kMargin;
  const int bottom = size.Y - kMargin;
  const int photoTop = top + titleHeight + 12;
  const int footerTop = bottom - footerHeight;
  // Keeps a 14 gap above the footer. The footer's rule sits at footerTop − 6.
  const int tableBottomLimit = footerTop - 14;
  // The photograph as large as the width and the room the table leaves
  // allow (its 1200 pixels across print at about 170 dots per inch on A4).
  std::unique_ptr<TPicture> photo = std::make_unique<TPicture>();
  const std::span<const std::uint8_t> photoFile = FindResource(Content.PhotoResource);
  // A photograph that fails to load is cleared, and the sheet is drawn without it.
  try {
    photo->LoadFromBytes(photoFile);
  } catch (const std::exception&) {
    photo->Clear();
  }
  // Clamping to 1 keeps the ratios below from dividing by zero.
  const int pw = std::max(1, photo->Width()), ph = std::max(1, photo->Height());
  // The room between the title and the table, less the 14 gap above the table. A 1200×800
  // photograph given 500 high is 750 wide; with only 700 of width it becomes 700×466.
  int photoHeight = tableBottomLimit - 14 - tableHeight - photoTop;
  int photoWidth = static_cast<int>(std::floor(photoHeight * static_cast<double>(pw) / ph));
  if (photoWidth > width) {
    photoWidth = width;
    photoHeight = static_cast<int>(std::floor(width * static_cast<double>(ph) / pw));
  }
  // When the table leaves no room, the sizes become 0 and no photograph is shown.
  photoHeight = std::max(photoHeight, 0);
  photoWidth = std::max(photoWidth, 0);

  // ---- Title, with the colours' key at the right.
  C.SetFont(title);
  C.Brush().SetStyle(bsClear);
  C.TextOut(left, top, heading);
  {
    C.SetFont(body);
    int x = right;
    const int y = top + (titleHeight - C.TextHeight("Ag")) / 2;
    // The key is laid out from the right edge leftwards: options, then calibration, then settings,
    // and only the kinds some row uses. Each dot sits 4 to 16 units left of its word, with a
    // further 14 gap before the next.
    for (THighlightType t : {htOptions, htCalibration, htSettings}) {
      bool used = false;
      for (const TSheetRow& r : Content.Rows) used = used || r.Kind == t;
      if (!used) continue;
      const std::string word = SheetKindName(t);
      x -= C.TextWidth(word);
      C.Brush().SetStyle(bsClear);
      C.TextOut(x, y, word);
      const int cy = y + C.TextHeight("Ag") / 2;
      C.Pen().SetColor(clBlack);
      C.Pen().SetWidth(1);
      C.Brush().SetStyle(bsSolid);
      C.Brush().SetColor(KindColor(t));
      C.Ellipse(x - 16, cy - 6, x - 4, cy + 6);
      x -= 16 + 14;
    }
  }
  C.Pen().SetColor(kInk);
  C.Pen().SetWidth(1);
  C.MoveTo(left, photoTop - 6);
  C.LineTo(right, photoTop - 6);

  // ---- The photograph with its circles.
  const TRect photoRect = Bounds(left + (width - photoWidth) / 2, photoTop, photoWidth, photoHeight);
  // The file goes in as it is where it is the photograph's JPEG.
  if (TGraphic* g = photo->Graphic()) Page.DrawPicture(*g, photoRect, photoFile);
  // Frees the decoded picture once it is drawn.
  photo.reset();
  C.Pen().SetStyle(psSolid);
  // All outlines are drawn before any badge, so no outline covers a number.
  for (const TSheetRow& row : Content.Rows) {
    for (const TSheetRow::TArea& a : row.Circles) {
      const TRect r{photoRect.Left + static_cast<int>(std::lround(a.Left * photoWidth)),
                    photoRect.Top + static_cast<int>(std::lround(a.Top * photoHeight)),
                    photoRect.Left + static_cast<int>(std::lround(a.Right * photoWidth)),
                    photoRect.Top + static_cast<int>(std::lround(a.Bottom * photoHeight))};
      C.Brush().SetStyle(bsClear);
      // A dark edge on both sides of the colour keeps it visible on any part
      // of the board.
      C.Pen().SetColor(clBlack);
      // The 5-wide black under the 3-wide colour leaves one black pixel on each side of the
      // colour.
      C.Pen().SetWidth(5);
      C.Ellipse(r);
      C.Pen().SetColor(KindColor(row.Kind));
      C.Pen().SetWidth(3);
      C.Ellipse(r);
    }
  }
  for (const TSheetRow& row : Content.Rows) {
    for (const TSheetRow::TArea& a : row.Circles) {
      // The number on the outline's upper left, inside the photograph.
      const double cx = photoRect.Left + (a.Left + a.Right) / 2 * photoWidth;
      const double cy = photoRect.Top + (a.Top + a.Bottom) / 2 * photoHeight;
      const double rx = (a.Right - a.Left) / 2 * photoWidth, ry = (a.Bottom - a.Top) / 2 * photoHeight;
      // 0.7071 ≈ cos 45°, the ellipse's upper-left point. With the centre at 200 and rx 40, bx is
      // lround(171.7) = 172. Clamping keeps the badge 2 inside the photograph.
      int bx = static_cast<int>(std::lround(cx - rx * 0.7071));
      int by = static_cast<int>(std::lround(cy - ry * 0.7071));
      bx = std::clamp(bx, photoRect.Left + kBadgeRadius + 2, photoRect.Right - kBadgeRadius - 2);
      by = std::clamp(by, photoRect.Top + kBadgeRadius + 2, photoRect.Bottom - kBadgeRadius - 2);
      DrawBadge(C, {bx, by}, row.Number, row.Kind);
    }
  }

  // ---- The table.
  int y = photoRect.Bottom + 14;
  C.Pen().SetWidth(1);
  C.Pen().SetColor(kRule);
  C.Brush().SetStyle(bsSolid);
  C.Brush().SetColor(kHeaderFill);
  C.FillRect(Rect(left, y, right, y + headerRow));
  C.SetFont(bold);
  C.Brush().SetStyle(bsClear);
  for (const auto& [col, text] : headings)
    DrawWrapped(C, text, Rect(col.Left + kPad, y + kPad, col.Left + col.Width - kPad, y + headerRow));
  y += headerRow;
  // rowHeights was filled in this same row order, so index i matches.
  for (std::size_t i = 0; i < Content.Rows.size(); ++i) {
    const TSheetRow& row = Content.Rows[i];
    const int h = rowHeights[i];
    C.Pen().SetColor(kRule);
    C.MoveTo(left, y);
    C.LineTo(right, y);
    DrawBadge(C, {number.Left + kPad + kBadgeRadius, y + kPad + kBadgeRadius}, row.Number, row.Kind);
    C.SetFont(bold);
    DrawWrapped(C, row.Caption, Rect(part.Left + kPad, y + kPad, part.Left + part.Width - kPad, y + h));
    // The kind: its colour's dot, then its name.
    C.Pen().SetColor(clBlack);
    C.Brush().SetStyle(bsSolid);
    C.Brush().SetColor(KindColor(row.Kind));
    const int dotY = y + kPad + 2;
    // The 11-wide dot fits in the 20 units reserved before the kind's name, which starts at +16.
    C.Ellipse(kind.Left + kPad, dotY, kind.Left + kPad + 11, dotY + 11);
    C.SetFont(body);
    DrawWrapped(C, SheetKindName(row.Kind),
                Rect(kind.Left + kPad + 16, y + kPad, kind.Left + kind.Width - kPad, y + h));
    if (row.IsJumper) {
      C.SetFont(bold);
      // Measured with the same font and width as before, so the jumper block starts 6 below the
      // setting, where the row height expects it.
      const int th = TextHeightIn(C, row.Setting, inner(setting));
      DrawWrapped(C, row.Setting, Rect(setting.Left + kPad, y + kPad, setting.Left + setting.Width - kPad, y + h));
      DrawJumperBlock(Page, row.Jumper, {setting.Left + kPad, y + kPad + th + 6});
    } else {
      C.SetFont(body);
      C.Font().SetColor(kQuiet);
      DrawWrapped(C, Tr("no jumper"), Rect(setting.Left + kPad, y + kPad, setting.Left + setting.Width - kPad, y + h));
    }
    // SheetFont sets black ink, so this also undoes kQuiet.
    C.SetFont(body);
    DrawWrapped(C, row.Explanation,
                Rect(explanation.Left + kPad, y + kPad, explanation.Left + explanation.Width - kPad, y + h));
    y += h;
  }
  C.Pen().SetColor(kRule);
  C.MoveTo(left, y);
  C.LineTo(right, y);

  // ---- The footer.
  C.Pen().SetColor(kInk);
  C.MoveTo(left, footerTop - 6);
  C.LineTo(right, footerTop - 6);
  C.SetFont(small);
  C.Font().SetColor(kQuiet);
  C.Brush().SetStyle(bsClear);
  // The footer puts the program and version on the left, the date in the centre and the card's
  // name on the right.
  C.TextOut(left, footerTop, Content.ProgramName + " " + Content.Version);
  const std::string date = TrFormat("Made %s", {Content.Date});
  C.TextOut(left + (width - C.TextWidth(date)) / 2, footerTop, date);
  C.TextOut(right - C.TextWidth(Content.CardName), footerTop, Content.CardName);
}

// Sets the document's title and the program name with its version as its metadata, draws the
// single page and returns the finished file from Finish.
std::string RenderSheet(const TSheetContent& Content, TPageFormat Format, const TPaperSize& Paper) {
  TPageDocument page(Format, Paper);
  page.SetMetadata(TrFormat("%s configuration sheet", {Content.CardName}), Content.ProgramName + " " + Content.Version);
  DrawSheet(Content, page);
  return page.Finish();
}
