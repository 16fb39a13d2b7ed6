#include "app/setup_ctrls/board_highlight.h"

#include <algorithm>

#include "app/setup_ctrls/popup_form.h"
#include "app/setup_ctrls/radio_panel.h"
#include "app/setup_ctrls/ring_blend.h"
#include "gui/core/translation.h"
#include "gui/application.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/custom_panel.h"
#include "gui/controls/menu.h"
#include "gui/dialogs/message_box.h"
#include "gui/widgets/button.h"
#include "gui/kernel/screen.h"

namespace {

struct TRingStyle {
  TColor Colour;
  float Normal, HotOrActive, HotActive;
};

// Yellow marks a setting, blue information only, red a calibration step.
// Every strength is exact in a 32-bit float.
TRingStyle RingStyleFor(THighlightType Type) {
  switch (Type) {
    case htOptions:
      return {0xFF0000, 0.25f, 0.5f, 1.0f};
    case htCalibration:
      return {0x0000FF, 0.5f, 0.75f, 1.0f};
    case htSettings:
    default:
      return {0x00FFFF, 0.5f, 0.75f, 1.0f};
  }
}

std::unique_ptr<TBitmap> NewImage() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  return b;
}

}  // namespace

TBoardHighlight::TBoardHighlight(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() | csReplicatable);
  SetWidth(65);
  SetHeight(65);
  FMouseInside = false;
  FRendered = false;
  FPopup = nullptr;
  FMainMenu = nullptr;
  FCreatePopup = true;
  FNormalBitmap = NewImage();
  FHotActiveBitmap = NewImage();
  FHotOrActiveBitmap = NewImage();
  SetHighlightType(htSettings);
}

TBoardHighlight::~TBoardHighlight() {
  FNormalBitmap.reset();
  FHotActiveBitmap.reset();
  FHotOrActiveBitmap.reset();
}

void TBoardHighlight::SetHighlightType(THighlightType Value) {
  if (Value == FHighlightType) return;
  FHighlightType = Value;
  const TRingStyle s = RingStyleFor(Value);
  FRingColor = s.Colour;
  FNormalStrength = s.Normal;
  FHotOrActiveStrength = s.HotOrActive;
  FHotActiveStrength = s.HotActive;
  Invalidate();
}

void TBoardHighlight::SetTitle(const std::string& Value) {
  if (Value == FTitle) return;
  FTitle = Value;
  FPopupCaption = StripAmpersands(Value);
  FMenuItemName = MakeIdentifier(Value);
}

void TBoardHighlight::SetWrittenTitle(const std::string& Written) {
  SetTitle(Tr(Written));
  // The menu item's name comes from the title as written, so that it is the
  // same in every language.
  FMenuItemName = MakeIdentifier(Written);
}

void TBoardHighlight::AssignRadioPanel(TRadioPanel* Panel) {
  if (Panel == FRadioPanel) return;
  // NOTE: The panel outlives its highlights in the main window, but a freed
  // panel must not leave a dangling reference behind: ask to be told.
  if (FRadioPanel) FRadioPanel->RemoveFreeNotification(this);
  FRadioPanel = Panel;
  if (Panel) Panel->FreeNotification(this);
}

void TBoardHighlight::SetRadioPanel(TRadioPanel* Value) {
  if (Value == FRadioPanel) return;
  if (!Value) {
    AssignRadioPanel(nullptr);
    return;
  }
  TWinControl* parent = Parent();
  // Without a parent there are no siblings to share the panel with.
  if (parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (c == this || c->ClassName() != "TBoardHighlight") continue;
      auto* other = dynamic_cast<TBoardHighlight*>(c);
      if (!other || other->FRadioPanel != Value) continue;
      if (other->FTitle == FTitle && other->FHighlightType == FHighlightType) continue;  // linked
      if (parent->IsDesigning())
        ShowMessageBox(TrFormat("%1$s has already been assigned to %2$s.", {Value->Name(), other->Name()}), Tr("Error"),
                       MB_ICONERROR | MB_OK);
      return;
    }
  }
  AssignRadioPanel(Value);
  if (!parent || !IsDesigning() || IsLoading()) return;
  // In a designer, offer to move the linked highlights onto the same panel.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || c->ClassName() != "TBoardHighlight") continue;
    auto* other = dynamic_cast<TBoardHighlight*>(c);
    if (!other || other->FTitle != FTitle || other->FHighlightType != FHighlightType ||
        other->FRadioPanel == Value)
      continue;
    if (ShowMessageBox(TrFormat("%1$s's RadioPanel property changed. Synchronize linked component %2$s?",
                                {Name(), other->Name()}),
                       Tr("Confirm"), MB_ICONQUESTION | MB_YESNO) == IDYES)
      other->AssignRadioPanel(Value);
  }
}

void TBoardHighlight::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FRadioPanel) FRadioPanel = nullptr;
  if (AComponent == FMainMenu) FMainMenu = nullptr;
  if (AComponent == FPopup) FPopup = nullptr;
}

void TBoardHighlight::RenderImages() {
  const int w = Width(), h = Height();
  TBitmap* images[] = {FNormalBitmap.get(), FHotActiveBitmap.get(), FHotOrActiveBitmap.get()};
  for (TBitmap* b : images) {
    b->SetWidth(std::max(w, 0));
    b->SetHeight(std::max(h, 0));
  }
  const TRingPass passes[] = {
      {FNormalBitmap.get(), FNormalStrength, false},
      {FHotActiveBitmap.get(), FHotActiveStrength, true},
      {FHotOrActiveBitmap.get(), FHotOrActiveStrength, false},
  };
  const TRect all = Rect(0, 0, w, h);
  FSnapshot.reset();
  // The canvas holds what the parent has just painted beneath the control:
  // each image starts as a snapshot of the photograph.
  for (const auto& p : passes) {
    if (Canvas()) p.Image->Canvas().CopyRect(all, *Canvas(), all);
  }
  BlendRings(passes, w - 1, h - 1, FRingColor);
}

void TBoardHighlight::FirstPaintSetup() {
  // The idle image now; the hot ones when first shown, from a snapshot of
  // what lies beneath now and with the ring of now. Most circles are never
  // pointed at in a session, and their first frame need not wait for them.
  const int w = std::max(Width(), 0), h = std::max(Height(), 0);
  FSnapshot = NewImage();
  FSnapshot->SetSize(w, h);
  FNormalBitmap->SetSize(w, h);
  const TRect all = Rect(0, 0, w, h);
  if (Canvas()) FSnapshot->Canvas().CopyRect(all, *Canvas(), all);
  FNormalBitmap->Canvas().CopyRect(all, FSnapshot->Canvas(), all);
  const TRingPass normal{FNormalBitmap.get(), FNormalStrength, false};
  BlendRings({&normal, 1}, w - 1, h - 1, FRingColor);
  FSnapshotRing = FRingColor;
  FSnapshotHotActive = FHotActiveStrength;
  FSnapshotHotOrActive = FHotOrActiveStrength;
  // The menu its board told, when it lies on a board.
  TMainMenu* menu = Parent() && Parent()->ClassName() == "TBoardImage" ? FBoardMenu.Get() : nullptr;
  if (FMainMenu != menu) {
    if (FMainMenu) FMainMenu->RemoveFreeNotification(this);
    FMainMenu = menu;
    if (menu) menu->FreeNotification(this);
  }
  RegisterMenuItem();
}

void TBoardHighlight::RenderHotImages() {
  const int w = FSnapshot->Width(), h = FSnapshot->Height();
  const TRect all = Rect(0, 0, w, h);
  for (TBitmap* b : {FHotActiveBitmap.get(), FHotOrActiveBitmap.get()}) {
    b->SetSize(w, h);
    b->Canvas().CopyRect(all, FSnapshot->Canvas(), all);
  }
  const TRingPass passes[] = {
      {FHotActiveBitmap.get(), FSnapshotHotActive, true},
      {FHotOrActiveBitmap.get(), FSnapshotHotOrActive, false},
  };
  BlendRings(passes, w - 1, h - 1, FSnapshotRing);
  FSnapshot.reset();
}

void TBoardHighlight::Paint() {
  if (IsDesigning()) {
    RenderImages();
  } else if (!FRendered) {
    FirstPaintSetup();
    FRendered = true;
  }
  if ((FMouseInside || FPopupActive) && FSnapshot) RenderHotImages();
  TBitmap& image = FMouseInside && FPopupActive   ? *FHotActiveBitmap
                   : FMouseInside || FPopupActive ? *FHotOrActiveBitmap
                                                  : *FNormalBitmap;
  // A 1:1 copy. After a size change at run time the images keep the size they
  // were rendered at: only that much is copied, and beyond it the photograph
  // painted beneath shows through.
  const TRect r = Rect(0, 0, std::min(Width(), image.Width()), std::min(Height(), image.Height()));
  Canvas()->CopyRect(r, image.Canvas(), r);
  // The keyboard's place: a dotted frame round the circle, white over black
  // so that it shows on any part of the photograph, its inside left alone.
  if (ShowsFocusMark()) {
    DrawFocusMark(*Canvas(), ClientRect(), clWhite, clBlack);
  }
}

// ---- Hover, linking and pinning ----------------------------------------------

namespace {

bool ParentIsBoard(const TControl* c) { return c->Parent() && c->Parent()->ClassName() == "TBoardImage"; }

// The linked highlights of H in the parent's order at the time of the call
// (H included). Handlers run on each may reorder the parent's list, so the
// walk goes over this snapshot and skips any that went away meanwhile.
std::vector<TWeakRef<TBoardHighlight>> LinkedOf(const TBoardHighlight* H) {
  std::vector<TWeakRef<TBoardHighlight>> out;
  if (!ParentIsBoard(H)) return out;
  TWinControl* p = H->Parent();
  const int n = p->ControlCount();
  for (int i = 0; i < n && i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (H->IsLinkedTo(c)) out.emplace_back(static_cast<TBoardHighlight*>(c));
  }
  return out;
}

}  // namespace

bool TBoardHighlight::IsLinkedTo(const TControl* C) const {
  if (!C || !ParentIsBoard(this) || C->Parent() != Parent() || C->ClassName() != "TBoardHighlight") return false;
  auto* h = static_cast<const TBoardHighlight*>(C);
  return h->FTitle == FTitle && h->FHighlightType == FHighlightType;
}

void TBoardHighlight::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      CMMouseEnter(Message);
      return;
    case CM_MOUSELEAVE:
      CMMouseLeave(Message);
      return;
    default:
      TGraphicControl::WndProc(Message);
  }
}

void TBoardHighlight::CMMouseEnter(TMessage& Message) {
  if (FMouseInside) return;
  FMouseInside = true;
  Invalidate();
  TWeakRef<TBoardHighlight> self(this);
  if (FCreatePopup) OpenPopup();
  if (!self || Message.WParam == 1) return;
  for (auto& ref : LinkedOf(this)) {
    if (TBoardHighlight* h = ref.Get()) h->Perform(CM_MOUSEENTER, 1, 0);
  }
}

void TBoardHighlight::CMMouseLeave(TMessage& Message) {
  if (!FMouseInside) return;
  if (FPopup && !FPinned) {
    TPoint p = GetCursorPos();
    int x = p.X - FPopup->Left(), y = p.Y - FPopup->Top();
    if (x >= 0 && y >= 0 && x < FPopup->Width() && y < FPopup->Height()) {
      // From the circle into its popup: the popup stays, and closes when the
      // mouse later leaves it.
      FPopup->FCloseOnLeave = true;
      PinPopup();
    } else {
      FPopup->Close();
    }
  }
  if (Message.WParam == 1) return;
  auto linked = LinkedOf(this);
  for (auto& ref : linked) {
    if (TBoardHighlight* h = ref.Get()) h->Perform(CM_MOUSELEAVE, 1, 0);
  }
  // NOTE: A group none of whose members has a popup (all with CreatePopup
  // off) has no popup whose closing would clear it: it goes back to normal
  // when the mouse leaves it.
  bool anyPopup = FPopup != nullptr;
  for (auto& ref : linked) {
    if (TBoardHighlight* h = ref.Get(); h && h->FPopup) anyPopup = true;
  }
  if (!anyPopup) {
    ClearHot();
    for (auto& ref : linked) {
      if (TBoardHighlight* h = ref.Get()) h->ClearHot();
    }
  }
}

void TBoardHighlight::Click() {
  TWeakRef<TBoardHighlight> self(this);
  TGraphicControl::Click();
  if (self) PinPopup();
}

void TBoardHighlight::ClickAsUser() {
  TWeakRef<TBoardHighlight> ref(this);
  Perform(CM_MOUSEENTER, 0, 0);
  if (ref) Click();
  if (ref) Perform(CM_MOUSELEAVE, 0, 0);
}

// ---- What the board tells ----------------------------------------------------

void TBoardHighlight::SetBoardState(const TBoardState& State) {
  const bool markedBefore = FBoardKeyboardUsed && HasKeyFocus();
  FBoardMenu = TWeakRef<TMainMenu>(State.Menu);
  FBoardDesignLeft = State.DesignLeft;
  FBoardDesignTop = State.DesignTop;
  FBoardKeyFocus = TWeakRef<TBoardHighlight>(State.KeyFocus);
  FBoardKeyboardUsed = State.KeyboardUsed;
  if ((FBoardKeyboardUsed && HasKeyFocus()) != markedBefore) Invalidate();
}

TBoardState TBoardHighlight::BoardState() const {
  TBoardState s;
  s.Menu = FBoardMenu.Get();
  s.DesignLeft = FBoardDesignLeft;
  s.DesignTop = FBoardDesignTop;
  s.KeyFocus = FBoardKeyFocus.Get();
  s.KeyboardUsed = FBoardKeyboardUsed;
  return s;
}

bool TBoardHighlight::HasKeyFocus() const {
  const TBoardHighlight* k = FBoardKeyFocus.Get();
  return k && IsLinkedTo(k);
}

bool TBoardHighlight::ShowsFocusMark() const {
  // Whether the board holds the focus is the window library's to say: it
  // tells the board nothing when its window stops being the active one.
  return FBoardKeyboardUsed && HasKeyFocus() && Parent()->Focused();
}

void TBoardHighlight::ReturnKeyboard() {
  if (ParentIsBoard(this) && OnReturnKeyboard) OnReturnKeyboard(this);
}

void TBoardHighlight::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // What the old board told is no longer so.
  SetBoardState(TBoardState());
  OnReturnKeyboard = nullptr;
  if (AParent) AParent->Perform(CircleJoinMessage, 0, reinterpret_cast<std::intptr_t>(this));
  TGraphicControl::SetParent(AParent);
}

bool TBoardHighlight::GroupPinned() const {
  for (auto& ref : LinkedOf(this)) {
    const TBoardHighlight* h = ref.Get();
    if (h && h->FPinned && h->FPopup && h->FPopup->Visible()) return true;
  }
  return FPinned && FPopup && FPopup->Visible();
}

void TBoardHighlight::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TGraphicControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::PushButton;
  Info.Name = FPopupCaption;
  Info.Description = FRadioPanel ? FRadioPanel->FirstParagraph() : std::string();
  if (Info.Description.empty()) {
    Info.Description = Tr(FHighlightType == htOptions       ? N_("option")
                          : FHighlightType == htCalibration ? N_("calibration")
                                                            : N_("setting"));
  }
  Info.States |= acc::Focusable | acc::Checkable;
  if (GroupPinned()) Info.States |= acc::Checked;
  if (HasKeyFocus() && Parent()->Focused()) Info.States |= acc::Focused;
  Info.Actions = {"click"};
}

bool TBoardHighlight::DoAccessibleAction(int Index, int) {
  if (Index != 0) return false;
  ClickAsUser();
  return true;
}

void TBoardHighlight::PinPopup() {
  if (FPopup) {
    FPinned = true;
    SetMenuCheck(true);
  }
  for (auto& ref : LinkedOf(this)) {
    if (TBoardHighlight* h = ref.Get()) h->PinAndFocus();
  }
}

void TBoardHighlight::PinAndFocus() {
  if (!FPopup) return;
  if (!FPopup->Visible()) {
    // NOTE: The popup was closed while the mouse stayed on the circle (from
    // the keyboard, say), and the circle is now clicked: pinning means the
    // user wants it, so it opens again, with the group lit, before the focus
    // goes to it. A hidden window cannot take the focus.
    Perform(CM_MOUSEENTER, 0, 0);
    if (!FPopup || !FPopup->Visible()) return;
  }
  FPinned = true;
  SetMenuCheck(true);
  FPopup->SetFocus();
}

void TBoardHighlight::SetPopupActive(bool Active, bool Propagate) {
  FPopupActive = Active;
  BringToFront();
  Invalidate();
  if (!Propagate || !ParentIsBoard(this)) return;
  TWinControl* p = Parent();
  // Each linked highlight moves to the end of the list as it is told, so the
  // walk stays at the same index and the end comes one closer.
  int i = 0, n = p->ControlCount();
  while (i < n) {
    TControl* c = p->Controls(i);
    if (c != this && IsLinkedTo(c)) {
      static_cast<TBoardHighlight*>(c)->SetPopupActive(Active, false);
      --n;
    } else {
      ++i;
    }
  }
}

void TBoardHighlight::ClearHot() {
  FMouseInside = false;
  Invalidate();
}

// ---- The popup window ---------------------------------------------------------

void TBoardHighlight::OpenPopup() {
  if (FPopup) {
    if (!FPopup->Visible()) FPinned = false;
    FPopup->Show();
    return;
  }
  // A linked highlight's popup, found by caption and tag among all windows.
  // NOTE: Titles that differ only in their ampersands ("&Jumper", "Jumper")
  // give the same caption without being linked; such a window belongs to
  // another highlight, and this one makes its own.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    auto* other = dynamic_cast<TPopupForm*>(f);
    if (f->Caption() == FPopupCaption && f->Tag == static_cast<std::intptr_t>(FHighlightType) && other &&
        IsLinkedTo(other->FHighlight))
      return;
  }
  auto* popup = new TPopupForm(this);
  FPopup = popup;
  popup->FHighlight = this;
  // What the popup reports comes back to this circle.
  popup->OnActiveChange = [this](bool Active) { SetPopupActive(Active); };
  popup->OnPrevious = [this](TObject* s) { PreviousClick(s); };
  popup->OnNext = [this](TObject* s) { NextClick(s); };
  popup->OnDone = [this](TObject* s) { DoneClick(s); };
  popup->OnEscape = [circle = TWeakRef<TBoardHighlight>(this)] {
    if (TBoardHighlight* h = circle.Get()) h->ReturnKeyboard();
  };
  popup->AutoScroll = false;
  popup->SetBorderStyle(bsSizeToolWin);
  popup->SetFormStyle(fsStayOnTop);
  FPinned = false;

  // The popup's own sizes are for 96 dots per inch and grow with the screen,
  // as the panel it shows grew with the layout.
  int m = Scaled(58), pl = 0, pt = 0;
  if (TRadioPanel* panel = FRadioPanel) {
    m = panel->MemoHeight();
    popup->OnActivate = panel->OnActivate;
    popup->OnDeactivate = panel->OnDeactivate;
    pl = panel->Left();
    pt = panel->Top();
    panel->SetBounds(0, 0, panel->Width(), panel->Height());
    panel->SetVisible(true);
    popup->SetClientWidth(panel->Width());
    popup->SetClientHeight(panel->Height() + m + Scaled(51));
    panel->SetParent(popup);
    // The panel is the jumper drawing's stop for the keyboard.
    panel->TabStop = panel->Jumper() != nullptr;
    panel->SetAnchors(panel->FinalAnchors());
    panel->FPlaced = true;
  } else {
    popup->SetWidth(Scaled(194));
    popup->SetHeight(Scaled(141));
  }
  popup->SetCaption(FPopupCaption);
  popup->SetWidth(std::max(Scaled(194), popup->Width()));
  popup->SetHeight(std::max(Scaled(122), popup->Height()));
  TSizeConstraints c;
  c.MinWidth = popup->Width();
  c.MinHeight = popup->Height();
  popup->SetConstraints(c);
  popup->Tag = static_cast<std::intptr_t>(FHighlightType);
  popup->Position = poDesigned;

  // Placement: the panel's place on the main window, moved as far as the
  // board image has moved since its first paint; without a panel, below the
  // board image.
  int dx = 0, dy = 0;
  if (TWinControl* board = Parent()) {
    if (board->ClassName() == "TBoardImage") {
      dx = FBoardDesignLeft - pl;
      dy = FBoardDesignTop - pt;
    }
    if (!FRadioPanel) {
      dx = 0;
      dy = -(board->Height() + Scaled(38));
    }
    popup->SetBounds(board->Left() - dx, board->Top() - dy, popup->Width(), popup->Height());
  }
  popup->OnClose = [this](TObject* s, TCloseAction& a) { PopupClose(s, a); };

  TButton* done = popup->MakeControls(m, FRadioPanel ? &FRadioPanel->Lines() : nullptr);

  // Kept on the primary screen, in one pass.
  const int sw = Screen->Width(), sh = Screen->Height();
  int left = popup->Left(), top = popup->Top();
  if (left < 0) left = 0;
  else if (left + popup->Width() > sw) left = sw - popup->Width();
  if (top < 0) top = 0;
  else if (top + popup->Height() > sh) top = sh - popup->Height();
  popup->SetBounds(left, top, popup->Width(), popup->Height());

  TWeakRef<TPopupForm> ref(popup);
  popup->Show();
  if (!ref || !popup->Visible()) return;
  if (FRadioPanel && FRadioPanel->CanFocus()) FRadioPanel->SetFocus();
  else if (done->CanFocus()) done->SetFocus();
}

void TBoardHighlight::PopupClose(TObject*, TCloseAction&) {
  SetMenuCheck(false);
  if (FPopup) FPopup->FCloseOnLeave = false;
  ClearHot();
  for (auto& ref : LinkedOf(this)) {
    if (TBoardHighlight* h = ref.Get()) h->ClearHot();
  }
}

// ---- The generated menus ------------------------------------------------------

namespace {

// Base followed by the smallest number from 1 up that no component of Owner
// has as its name (any letter case).
std::string FreeName(const TComponent* Owner, const std::string& Base) {
  for (int n = 1;; ++n) {
    std::string name = Base + std::to_string(n);
    if (!Owner || !Owner->FindComponent(name)) return name;
  }
}

}  // namespace

void TBoardHighlight::RegisterMenuItem() {
  if (!FMainMenu) return;
  const std::string category = CategoryCaption(FHighlightType);
  TMenuItem* bar = FMainMenu->Items();
  TComponent* owner = FMainMenu->Owner();
  // NOTE: A title without any letter, digit or underscore reduces to nothing;
  // its item is then named "Item" plus a number, which is a valid name.
  const std::string itemBase = FMenuItemName.empty() ? std::string("Item") : FMenuItemName;
  auto makeItem = [&]() {
    auto* item = new TMenuItem(owner);
    item->Checkable = true;
    item->SetCaption(FTitle);
    item->SetName(FreeName(owner, itemBase));
    item->OnClick = [this](TObject* s) { MenuItemClick(s); };
    return item;
  };
  const TTourMenu outline = TourMenuOf(FMainMenu);
  if (const int c = FindCategory(outline, FHighlightType); c >= 0) {
    // A title the category holds already (a linked highlight's) is shared.
    if (HasItem(outline[static_cast<std::size_t>(c)], FTitle) || FTitle.empty()) return;
    bar->Items(c)->Add(makeItem());
    return;
  }
  auto* m = new TMenuItem(owner);
  m->SetCaption(category);
  m->SetName(FreeName(owner, CategoryBase(FHighlightType)));
  bar->Insert(CategoryInsertIndex(outline, FHighlightType), m);
  if (FTitle.empty()) return;
  m->Add(makeItem());
}

void TBoardHighlight::SetMenuCheck(bool Value) {
  // The check follows pinning, and so does the circles' checked state.
  if (AccessibleListener) {
    NotifyAccessible(this, TAccEvent::StateChanged);
    for (auto& ref : LinkedOf(this)) NotifyAccessible(ref.Get(), TAccEvent::StateChanged);
  }
  if (!FMainMenu) return;
  const TTourPlace at = FindTourPlace(TourMenuOf(FMainMenu), FHighlightType, FTitle);
  if (at.Found()) FMainMenu->Items()->Items(at.Category)->Items(at.Item)->SetChecked(Value);
}

void TBoardHighlight::MenuItemClick(TObject* Sender) {
  auto* item = Sender && Sender->ClassName() == "TMenuItem" ? static_cast<TMenuItem*>(Sender) : nullptr;
  if (item && item->Checked()) {
    if (FPopup) {
      FPopup->Close();
      return;
    }
    if (ParentIsBoard(this)) {
      for (auto& ref : LinkedOf(this)) {
        TBoardHighlight* h = ref.Get();
        if (h && h != this && h->FPopup) h->MenuItemClick(Sender);
      }
    }
    return;
  }
  TWeakRef<TBoardHighlight> self(this);
  Perform(CM_MOUSEENTER, 0, 0);
  if (self) PinPopup();
  if (self) Perform(CM_MOUSELEAVE, 0, 0);
}

// ---- The tour -----------------------------------------------------------------

namespace {

// Closes H's popup and opens, pinned, the one of the item the tour goes to
// from H's item in its category menu (tour_order.h).
void Step(TBoardHighlight* H, TMainMenu* Menu, TPopupForm* Popup, TTourStep Dir) {
  if (!Menu) return;
  const TTourMenu outline = TourMenuOf(Menu);
  const TTourPlace at = FindTourPlace(outline, H->HighlightType(), H->Title());
  if (!at.Found()) return;
  const int k = TourTarget(outline[static_cast<std::size_t>(at.Category)], at.Item, Dir);
  TWeakRef<TMenuItem> target(Menu->Items()->Items(at.Category)->Items(k));
  TWeakRef<TBoardHighlight> self(H);
  if (Popup) Popup->Close();
  if (TMenuItem* t = target.Get(); t && t->OnClick) t->OnClick(H);
  // The own item may be the layout's, without a handler: the popup opens
  // again all the same, as in a category of one item.
  else if (k == at.Item && self) H->MenuItemClick(H);
}

}  // namespace

void TBoardHighlight::PreviousClick(TObject*) { Step(this, FMainMenu, FPopup, TTourStep::Previous); }

void TBoardHighlight::NextClick(TObject*) { Step(this, FMainMenu, FPopup, TTourStep::Next); }

void TBoardHighlight::DoneClick(TObject*) {
  if (FPopup) FPopup->Close();
}
