#include "app/setup_ctrls/board_image.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "app/setup_ctrls/board_highlight.h"
#include "app/setup_ctrls/tour_order.h"
#include "gui/graphics/canvas.h"
#include "gui/graphics/jpeg_image.h"
#include "gui/controls/form.h"
#include "gui/controls/menu.h"
#include "gui/platform/platform.h"
#include "gui/core/resources.h"
#include "gui/kernel/screen.h"

TBoardImage::TBoardImage(TComponent* AOwner) : TCustomPanel(AOwner) {
  FPicture = std::make_unique<TPicture>();
  FPicture->OnChange = [this](TObject*) { PictureUpdated(); };
  SetHeight(105);
  SetWidth(105);
  FAspect = 1.0;
  SetAutoSize(true);
  FScale = true;
  FMenu = nullptr;
  FCenterOnForm = true;
  FDesignRecorded = false;
  SetStretch(false);
  // The keyboard reaches the circles through the board.
  TabStop = true;
}

TBoardImage::~TBoardImage() {
  FPicture->OnChange = nullptr;
  FPicture.reset();
}

void TBoardImage::SetFirst(TBoardHighlight* v) {
  if (FFirst) FFirst->RemoveFreeNotification(this);
  FFirst = v;
  if (v) v->FreeNotification(this);
}

void TBoardImage::SetMenu(TMainMenu* v) {
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = v;
  if (v) v->FreeNotification(this);
  TellCircles();
}

void TBoardImage::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    if (AComponent == FFirst) FFirst = nullptr;
    if (AComponent == FMenu) FMenu = nullptr;
    if (AComponent == FKeyFocus) FKeyFocus = nullptr;
  }
}

// ---- What the circles are told ---------------------------------------------------

TBoardState TBoardImage::CircleState() const {
  TBoardState s;
  s.Menu = FMenu;
  s.DesignLeft = FDesignLeft;
  s.DesignTop = FDesignTop;
  s.KeyFocus = FKeyFocus;
  s.KeyboardUsed = FKeyboardUsed;
  return s;
}

void TBoardImage::TellCircle(TBoardHighlight* H) {
  H->SetBoardState(CircleState());
  // Esc in the circle's popup gives the keyboard back to the circle.
  H->OnReturnKeyboard = [this](TBoardHighlight* C) {
    if (!CanFocus()) return;
    SetKeyFocus(C, true);
    SetFocus();
  };
}

void TBoardImage::TellCircles() {
  const TBoardState s = CircleState();
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* h = dynamic_cast<TBoardHighlight*>(Controls(i))) h->SetBoardState(s);
  }
}

// ---- The keyboard -------------------------------------------------------------

namespace {

TBoardHighlight* AsHighlight(TControl* c) {
  return c && c->ClassName() == "TBoardHighlight" ? dynamic_cast<TBoardHighlight*>(c) : nullptr;
}

TPoint Centre(const TControl* c) { return {c->Left() + c->Width() / 2, c->Top() + c->Height() / 2}; }

// Decodes a built-in photograph not decoded yet; false when its pixels cannot
// be decoded (its header was read when it was loaded, so only its body can fail).
bool PixelsDecode(const TPicture& picture) {
  auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
  return !jpeg || jpeg->Surface() != nullptr;
}

}  // namespace

TBoardHighlight* TBoardImage::StopOf(TBoardHighlight* H) const {
  if (!H || H->Parent() != this) return nullptr;
  for (int i = 0; i < ControlCount(); ++i) {
    if (TBoardHighlight* h = AsHighlight(Controls(i)); h && h->Visible() && h->IsLinkedTo(H)) return h;
  }
  return H;
}

std::vector<TBoardHighlight*> TBoardImage::KeyStops() const {
  std::vector<TBoardHighlight*> firsts;
  std::vector<TStopEntry> entries;
  for (int i = 0; i < ControlCount(); ++i) {
    TBoardHighlight* h = AsHighlight(Controls(i));
    if (!h || !h->Visible() || StopOf(h) != h) continue;
    firsts.push_back(h);
    entries.push_back({h->HighlightType(), h->Title()});
  }
  std::vector<TBoardHighlight*> out;
  for (int i : KeyStopOrder(TourMenuOf(FMenu), entries)) out.push_back(firsts[static_cast<std::size_t>(i)]);
  return out;
}

TBoardHighlight* TBoardImage::KeyFocus() const { return FKeyFocus; }

void TBoardImage::InvalidateStop(TBoardHighlight* H) {
  if (!H) return;
  for (int i = 0; i < ControlCount(); ++i) {
    if (TBoardHighlight* h = AsHighlight(Controls(i)); h && h->IsLinkedTo(H)) h->Invalidate();
  }
  H->Invalidate();
}

void TBoardImage::SetKeyFocus(TBoardHighlight* H, bool Shown) {
  H = StopOf(H);
  const bool wasShown = FKeyboardUsed;
  FKeyboardUsed = FKeyboardUsed || Shown;
  if (H == FKeyFocus) {
    if (FKeyboardUsed != wasShown) {
      TellCircles();
      InvalidateStop(H);
    }
    return;
  }
  if (FKeyFocus) {
    InvalidateStop(FKeyFocus);
    FKeyFocus->RemoveFreeNotification(this);
  }
  FKeyFocus = H;
  TellCircles();
  if (H) {
    H->FreeNotification(this);
    InvalidateStop(H);
    if (Focused()) NotifyAccessible(H, TAccEvent::Focus);
  }
}

bool TBoardImage::ShowsFocusMark(const TBoardHighlight* H) const {
  return H && H->Parent() == this && H->ShowsFocusMark();
}

void TBoardImage::KeyDown(int& Key, TShiftState Shift) {
  TCustomPanel::KeyDown(Key, Shift);
  if (Key == 0 || (Shift & (ssCtrl | ssAlt))) return;
  const std::vector<TBoardHighlight*> stops = KeyStops();
  if (stops.empty()) return;
  TBoardHighlight* at = StopOf(FKeyFocus);
  auto here = std::find(stops.begin(), stops.end(), at);
  const std::size_t n = stops.size();
  switch (Key) {
    case platform::kTab: {
      const TTourStep way = (Shift & ssShift) ? TTourStep::Previous : TTourStep::Next;
      const int count = static_cast<int>(n);
      const int i = here == stops.end() ? (way == TTourStep::Next ? 0 : count - 1)
                                        : RingStep(count, static_cast<int>(here - stops.begin()), way);
      SetKeyFocus(stops[static_cast<std::size_t>(i)], true);
      break;
    }
    case platform::kLeft:
    case platform::kRight:
    case platform::kUp:
    case platform::kDown: {
      if (here == stops.end()) {
        SetKeyFocus(stops.front(), true);
        break;
      }
      // The nearest circle that way: distance along the arrow, with the
      // distance across it counting double, over every circle of each stop.
      const int dx = Key == platform::kLeft ? -1 : Key == platform::kRight ? 1 : 0;
      const int dy = Key == platform::kUp ? -1 : Key == platform::kDown ? 1 : 0;
      const TPoint from = Centre(at);
      TBoardHighlight* best = nullptr;
      long bestScore = LONG_MAX;
      for (TBoardHighlight* s : stops) {
        if (s == at) continue;
        for (int i = 0; i < ControlCount(); ++i) {
          TBoardHighlight* h = AsHighlight(Controls(i));
          if (!h || !h->Visible() || !h->IsLinkedTo(s)) continue;
          const TPoint c = Centre(h);
          const long along = static_cast<long>(c.X - from.X) * dx + static_cast<long>(c.Y - from.Y) * dy;
          const long across = std::labs(static_cast<long>(c.X - from.X) * dy - static_cast<long>(c.Y - from.Y) * dx);
          // Only what lies within about 60 degrees of the arrow counts.
          if (along <= 0 || across > 2 * along) continue;
          if (along + 2 * across < bestScore) {
            bestScore = along + 2 * across;
            best = s;
          }
        }
      }
      SetKeyFocus(best ? best : at, true);
      break;
    }
    case platform::kReturn:
    case platform::kSpace: {
      if (here == stops.end()) {
        SetKeyFocus(stops.front(), true);
        break;
      }
      SetKeyFocus(at, true);
      at->ClickAsUser();
      break;
    }
    default:
      return;
  }
  Key = 0;
}

void TBoardImage::SetPicture(const TPicture& v) { FPicture->Assign(v); }

void TBoardImage::SetScale(bool v) {
  if (v == FScale) return;
  FScale = v;
  PictureUpdated();
}
void TBoardImage::SetCenter(bool v) {
  if (v == FCenter) return;
  FCenter = v;
  PictureUpdated();
}
void TBoardImage::SetStretch(bool v) {
  if (v == FStretch) return;
  FStretch = v;
  PictureUpdated();
}
void TBoardImage::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  PictureUpdated();
}

TRect TBoardImage::PictureRect() const {
  if (FStretch) return ClientRect();
  int pw = FPicture->Width(), ph = FPicture->Height();
  if (FCenter) return Bounds((Width() - pw) / 2, (Height() - ph) / 2, pw, ph);
  return Bounds(0, 0, pw, ph);
}

void TBoardImage::PictureUpdated() {
  int pw = FPicture->Width(), ph = FPicture->Height();
  if (pw > 0 && ph > 0) {
    try {
      long double a = static_cast<long double>(ph) / static_cast<long double>(pw);
      FAspect = static_cast<double>(a);
    } catch (...) {
      FAspect = 1.0;
    }
  }
  if (AutoSize() && pw > 0 && ph > 0) SetBounds(Left(), Top(), pw, ph);
  if (TGraphic* g = FPicture->Graphic()) {
    std::string_view cls = g->ClassName();
    if (cls != "TMetafile" && cls != "TIcon") g->SetTransparent(FTransparent);
    bool opaque = !g->Transparent() && (FStretch || (g->Width() >= Width() && g->Height() >= Height()));
    SetControlStyle(opaque ? (ControlStyle() | csOpaque) : (ControlStyle() & ~csOpaque));
    if (RequestPalette() && FPainting) Update();
  } else {
    SetControlStyle(ControlStyle() & ~csOpaque);
  }
  // A photograph built into the program is decoded when first needed. The
  // one this board will show is needed at its first paint: decoding it now,
  // while the layout is read and the fonts load beside it, takes it off the
  // way to the first frame. One that the sharp copy may stand in for waits
  // for the first paint, which decodes only the one it draws. (The sharp
  // one, decoded in the layout, would hold up the window's showing: at that
  // size the fonts are ready before the layout.)
  // Should it fail, the program's data is damaged, and says so as the layout
  // is read.
  if (!(FStretch && SharpScreen()) && !PixelsDecode(*FPicture))
    throw EInvalidGraphic("The photograph's JPEG data is damaged");
  if (!FPainting) Invalidate();
}

bool TBoardImage::RequestPalette() {
  FLastPaletteRequest = false;
  TGraphic* g = FPicture->Graphic();
  if (!Visible() || IsLoading() || !g || !g->PaletteModified()) return false;
  if (!g->HasPalette()) {
    g->SetPaletteModified(false);
    return false;
  }
  TCustomForm* form = GetParentForm();
  if (!form || !form->Active() || !form->HandleAllocatedNative()) return false;
  if (FPainting) form->Perform(WM_QUERYNEWPALETTE, 0, 0);
  else PostMessage(form->Handle(), WM_QUERYNEWPALETTE, 0, 0);
  g->SetPaletteModified(false);
  FLastPaletteRequest = true;
  return true;
}

bool TBoardImage::GetPalette() const {
  TGraphic* g = FPicture->Graphic();
  return g && g->HasPalette();
}

bool TBoardImage::CanAutoSize(int& NewWidth, int& NewHeight) {
  int pw = FPicture->Width(), ph = FPicture->Height();
  if (IsDesigning() && (pw <= 0 || ph <= 0)) return true;
  if (Align() == alNone || Align() == alLeft || Align() == alRight) NewWidth = pw;
  if (Align() == alNone || Align() == alTop || Align() == alBottom) NewHeight = ph;
  return true;
}

void TBoardImage::Paint() {
  if (!FDesignRecorded) {
    FDesignLeft = Left();
    FDesignTop = Top();
    FDesignRecorded = true;
    TellCircles();
  }
  if (FCenterOnForm && !IsDesigning() && Parent()) {
    // The parent's own Width and Height: for a window, its outer size.
    int l = (Parent()->Width() - Width()) / 2;
    int t = (Parent()->Height() - Height()) / 2;
    if (l != Left() || t != Top()) SetBounds(l, t, Width(), Height());
  }
  TCanvas& c = *Canvas();
  if (IsDesigning()) {
    if (FScale) SetHeight(RoundHalfEven(Width() * FAspect));
    c.Pen().SetStyle(psDash);
    c.Brush().SetStyle(bsClear);
    c.Rectangle(0, 0, Width(), Height());
  }
  bool was = FPainting;
  FPainting = true;
  struct Restore {
    bool& f;
    bool v;
    ~Restore() { f = v; }
  } restore{FPainting, was};
  if (TGraphic* g = ShownGraphic()) c.StretchDraw(PictureRect(), *g);
}

void TBoardImage::SetSharpResource(const std::string& Name) {
  if (Name == FSharpResource) return;
  FSharpResource = Name;
  FSharp.reset();
  Invalidate();
}

bool TBoardImage::SharpScreen() {
  // Four fifths: a factor above 1.25.
  return Screen && Screen->ScaleNumerator() * 4 > TScreen::ScaleDenominator() * 5;
}

TGraphic* TBoardImage::ShownGraphic() {
  TGraphic* g = FPicture->Graphic();
  if (!g || !FStretch || !SharpScreen() || FSharpResource.empty()) return g;
  if (!FSharp) {
    FSharp = std::make_unique<TPicture>();
    try {
      FSharp->LoadFromBuiltIn(FindResource(FSharpResource));
      // Decoded at once: should it fail, the photograph at its own size is
      // shown instead of nothing.
      if (!PixelsDecode(*FSharp)) FSharp->Clear();
    } catch (const std::exception&) {
      FSharp->Clear();
    }
  }
  // Only the same picture at twice the size will do.
  TGraphic* sharp = FSharp->Graphic();
  if (!sharp || sharp->Width() != 2 * g->Width() || sharp->Height() != 2 * g->Height()) return g;
  return sharp;
}

void TBoardImage::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) InvalidateStop(FKeyFocus);
  if (Message.Msg == WM_SETFOCUS) {
    // Tabbed onto from elsewhere in the window: the first (or last) circle.
    TCustomForm* form = GetParentForm();
    if (const int dir = form ? form->Tabbing() : 0; dir != 0 && !FKeyFocus) {
      const std::vector<TBoardHighlight*> stops = KeyStops();
      if (!stops.empty()) SetKeyFocus(dir > 0 ? stops.front() : stops.back(), true);
    } else if (dir != 0) {
      SetKeyFocus(FKeyFocus, true);
    }
  }
  if (Message.Msg == CircleJoinMessage) {
    if (auto* h = reinterpret_cast<TBoardHighlight*>(Message.LParam)) TellCircle(h);
    return;
  }
  if (Message.Msg == StartTourMessage) {
    // With a first highlight: enter it, click it (which pins its popup) and
    // leave it, each handed this message, whose word parameter 0 marks a
    // direct notification.
    if (FFirst) {
      TWeakRef<TBoardHighlight> first(FFirst);
      FFirst->Perform(CM_MOUSEENTER, Message.WParam, Message.LParam);
      if (first) FFirst->Click();
      if (first) FFirst->Perform(CM_MOUSELEAVE, Message.WParam, Message.LParam);
    }
    return;
  }
  TCustomPanel::WndProc(Message);
}
