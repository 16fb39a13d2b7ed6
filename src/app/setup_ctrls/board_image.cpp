#include "app/setup_ctrls/board_image.h"

#include "app/setup_ctrls/board_highlight.h"
#include "gui/canvas.h"
#include "gui/form.h"
#include "gui/menu.h"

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
}

void TBoardImage::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    if (AComponent == FFirst) FFirst = nullptr;
    if (AComponent == FMenu) FMenu = nullptr;
  }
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
  if (TGraphic* g = FPicture->Graphic()) c.StretchDraw(PictureRect(), *g);
}

void TBoardImage::WndProc(TMessage& Message) {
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
