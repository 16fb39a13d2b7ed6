/*
 * Keeps what the text boxes share: the lines, the top line, a read-only box's caret, the border,
 * and the text area and bar rectangles. The box is its own scroll bar host, so every line, page or
 * position request of the bar comes back as a new top line, which TopLine and SetTopLine keep
 * within 0..MaxTopLine. Painting draws the border, the derived box's text, then the bar; keys go
 * to a read-only box's caret before the bar.
 */
#include "gui/widgets/scrolling_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/controls/custom_panel.h"
#include "gui/core/utf8.h"
#include "gui/graphics/canvas.h"
#include "gui/kernel/screen.h"

namespace {

constexpr int kBorder = 2;      // the sunken edge of a single border
constexpr int kTextMargin = 2;  // between the edge (or the bar) and the text

}  // namespace

TScrollingText::TScrollingText(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 89);
  TabStop = true;
  SetColor(clWindow);
  // LinesChanged runs first so the derived box drops its layout; the caret is then clamped to the
  // possibly shorter text.
  FLines.OnChange = [this](TObject*) {
    LinesChanged();
    FCaret = std::min(FCaret, TextLength());
    NotifyAccessible(this, TAccEvent::TextChanged);
  };
}

// No change of the list from now on calls back into the box.
TScrollingText::~TScrollingText() { FLines.OnChange = nullptr; }

void TScrollingText::SetLinesFromText(const std::string& Text) {
  std::vector<std::string> lines;
  // Empty text gives no lines; a final break gives a trailing empty line: "a\r\nb\n" becomes "a",
  // "b" and "".
  if (!Text.empty()) {
    std::string cur;
    for (std::size_t i = 0; i < Text.size(); ++i) {
      char ch = Text[i];
      if (ch == '\r' || ch == '\n') {
        if (ch == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        lines.push_back(std::move(cur));
        cur.clear();
      } else {
        cur.push_back(ch);
      }
    }
    lines.push_back(std::move(cur));
  }
  // Reset before SetLines so the change handler sees them at zero.
  FTopLine = 0;
  FCaret = 0;
  FLines.SetLines(lines);
}

int TScrollingText::TextLength() const {
  int n = 0;
  // Counts code points, plus one line feed between lines: "ab" and "é" give 2 + 1 + 1 = 4.
  for (int i = 0; i < FLines.Count(); ++i) {
    const std::string& s = FLines.Strings(i);
    for (std::size_t k = 0; k < s.size(); ++n) DecodeUtf8(s, k);
    if (i > 0) ++n;
  }
  return n;
}

void TScrollingText::SetCaretPos(int Value) {
  // Repaints only while focused, the only time the caret is drawn; the move is reported either
  // way.
  Value = std::clamp(Value, 0, TextLength());
  if (Value == FCaret) return;
  FCaret = Value;
  if (Focused()) Invalidate();
  NotifyAccessible(this, TAccEvent::CaretMoved);
}

int TScrollingText::CaretLine() {
  const std::vector<int> starts = WrappedLineStarts();
  auto next = std::upper_bound(starts.begin(), starts.end(), FCaret);
  return next == starts.begin() ? 0 : static_cast<int>(next - starts.begin()) - 1;
}

void TScrollingText::ShowCaretLine() {
  // Scrolls the least needed: the caret's line becomes the top line or the page's last line.
  const int line = CaretLine(), top = TopLine(), page = std::max(1, ScrollPage());
  if (line < top) SetTopLine(line);
  else if (line >= top + page) SetTopLine(line - page + 1);
}

bool TScrollingText::MoveCaret(int Key, TShiftState Shift) {
  const std::vector<int> starts = WrappedLineStarts();
  const int n = TextLength();
  const int lines = static_cast<int>(starts.size());
  // No wrapped lines: no key is taken here, and the bar gets it.
  if (lines == 0) return false;
  const int line = CaretLine();
  // Kept across Up, Down and page moves, and cut to the end of a shorter line by toLine.
  const int column = FCaret - starts[static_cast<std::size_t>(line)];
  // A wrapped line ends before the space or line feed that ends it.
  auto lineEnd = [&](int k) { return k + 1 < lines ? starts[static_cast<std::size_t>(k) + 1] - 1 : n; };
  auto toLine = [&](int k) {
    k = std::clamp(k, 0, lines - 1);
    return std::min(starts[static_cast<std::size_t>(k)] + column, lineEnd(k));
  };
  const bool ctrl = (Shift & ssCtrl) != 0;
  int caret = FCaret;
  switch (Key) {
    // Left and Right may pass either end; SetCaretPos clamps.
    case platform::kLeft: caret = FCaret - 1; break;
    case platform::kRight: caret = FCaret + 1; break;
    case platform::kUp: caret = toLine(line - 1); break;
    case platform::kDown: caret = toLine(line + 1); break;
    case platform::kPageUp:
    case platform::kPageDown: {
      // The text turns a page, and the caret with it.
      const int dir = Key == platform::kPageUp ? -1 : 1;
      // Read before ScrollPages, so the caret moves as many lines as the text.
      const int page = std::max(1, ScrollPage());
      ScrollPages(dir);
      caret = toLine(line + dir * page);
      break;
    }
    case platform::kHome: caret = ctrl ? 0 : starts[static_cast<std::size_t>(line)]; break;
    case platform::kEnd: caret = ctrl ? n : lineEnd(line); break;
    default: return false;
  }
  SetCaretPos(caret);
  ShowCaretLine();
  return true;
}

void TScrollingText::PaintCaret(TCanvas& c, int X, int Y, int Height) {
  if (!ReadOnly || !Focused()) return;
  c.Pen().SetColor(ShownFontColor());
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  for (int k = 0; k < Scaled(1); ++k) {
    c.MoveTo(X + k, Y);
    c.LineTo(X + k, Y + Height);
  }
}

void TScrollingText::InvalidateLayout() {
  FLayoutValid = false;
  Invalidate();
}

void TScrollingText::SetWordWrap(bool v) {
  if (v == FWordWrap) return;
  FWordWrap = v;
  // Wrapping moves the line breaks, so the layout is made again.
  InvalidateLayout();
}

void TScrollingText::SetScrollBars(TScrollStyle v) {
  if (v == FScrollBars) return;
  FScrollBars = v;
  Invalidate();
}

void TScrollingText::SetBorderStyle(TFormBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  Invalidate();
}

TRect TScrollingText::ScrollBarRect() const {
  if (!HasVerticalBar()) return {};
  TRect r = ClientRect();
  const int border = Scaled(kBorder);
  if (FBorderStyle == bsSingle) r = Rect(r.Left + border, r.Top + border, r.Right - border, r.Bottom - border);
  if (r.IsEmpty()) return {};
  // At most ScrollBarWidth, scaled, at the right edge inside the border, and no wider than what is
  // left.
  return Rect(std::max(r.Left, r.Right - Scaled(ScrollBarWidth)), r.Top, r.Right, r.Bottom);
}

TRect TScrollingText::TextArea() const {
  TRect r = ClientRect();
  const int border = Scaled(kBorder), margin = Scaled(kTextMargin);
  if (FBorderStyle == bsSingle) r = Rect(r.Left + border, r.Top + border, r.Right - border, r.Bottom - border);
  if (HasVerticalBar()) r.Right -= Scaled(ScrollBarWidth);
  // Scale 1, bsSingle and a bar turn the 185 by 89 default into x 4..165 and y 2..87; a box too
  // small keeps zero width or height, never negative.
  r.Left += margin;
  r.Right -= margin;
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return r;
}

int TScrollingText::TopLine() {
  // Clamped on each read, as MaxTopLine follows the text and the box's size.
  FTopLine = std::clamp(FTopLine, 0, MaxTopLine());
  return FTopLine;
}

void TScrollingText::SetTopLine(int Value) {
  Value = std::clamp(Value, 0, MaxTopLine());
  if (Value == FTopLine) return;
  FTopLine = Value;
  Invalidate();
  NotifyAccessible(this, TAccEvent::ValueChanged, AccPartScrollBar);
}

void TScrollingText::ScrollBy(int Lines) { SetTopLine(TopLine() + Lines); }

void TScrollingText::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  if (FBorderStyle == bsSingle) {
    // Two edges, each as wide as the border's half.
    const int edge = Scaled(kBorder) / 2;
    Frame3D(c, r, clBtnShadow, clBtnHighlight, edge);
    Frame3D(c, r, cl3DDkShadow, cl3DLight, Scaled(kBorder) - edge);
  }
  PaintText(c, TextArea());
  FBar.Paint(c);
}

void TScrollingText::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only the left button presses the bar; every event still reaches the base class.
  if (Button == mbLeft) FBar.MouseDown(X, Y);
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TScrollingText::MouseMove(TShiftState Shift, int X, int Y) {
  FBar.MouseMove(X, Y);
  TCustomControl::MouseMove(Shift, X, Y);
}

void TScrollingText::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) FBar.MouseUp();
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TScrollingText::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEWHEEL:
      // The delta sits in the high word, in multiples of a notch.
      FBar.Wheel(static_cast<std::int16_t>((Message.WParam >> 16) & 0xFFFF));
      Message.Result = 1;
      return;
    case WM_TIMER:
      if (FBar.Timer(Message.WParam)) return;
      break;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

void TScrollingText::KeyDown(int& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // A read-only box gives keys without Alt to the caret first; what MoveCaret leaves goes to the
  // bar, and Key 0 marks a key taken.
  if (ReadOnly && !(Shift & ssAlt) && MoveCaret(Key, Shift)) {
    Key = 0;
    return;
  }
  if (FBar.KeyDown(Key)) Key = 0;
}

std::vector<int> TScrollingText::AccessibleParts() {
  if (ScrollBarRect().IsEmpty()) return {};
  return {AccPartScrollBar};
}

void TScrollingText::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TCustomControl::DescribeAccessible(Info, 0);
  if (Part == AccPartScrollBar) {
    Info.Role = TAccRole::ScrollBar;
    Info.Name.clear();
    // The box has the keyboard, not its bar.
    Info.States &= ~(acc::Focusable | acc::Focused);
    Info.States |= acc::Vertical;
    Info.HasValue = true;
    // The bar's value is the top line out of MaxTopLine.
    Info.Value = TopLine();
    Info.Maximum = MaxTopLine();
    if (const TRect bar = ScrollBarRect(); Showing() && !bar.IsEmpty()) {
      const TPoint o = ClientToScreen({bar.Left, bar.Top});
      Info.Extents = Bounds(o.X, o.Y, bar.Width(), bar.Height());
    }
    return;
  }
  Info.Role = TAccRole::Text;
  Info.Name.clear();
  Info.States |= acc::MultiLine | acc::Focusable;
  if (ReadOnly) Info.States |= acc::ReadOnly;
  Info.HasText = true;
  // Lines joined by line feeds, the same offsets CaretPos and WrappedLineStarts use.
  for (int i = 0; i < FLines.Count(); ++i) {
    if (i > 0) Info.Text += '\n';
    Info.Text += FLines.Strings(i);
  }
  // An editable box types at the end of its text.
  Info.Caret = ReadOnly ? FCaret : TextLength();
  Info.LineStarts = WrappedLineStarts();
}
