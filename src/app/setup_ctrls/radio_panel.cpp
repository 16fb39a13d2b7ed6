#include "app/setup_ctrls/radio_panel.h"

TRadioPanel::TRadioPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  SetAnchors(akLeft | akTop);
  FFinalAnchors = akLeft | akTop;
  FPlaced = false;
  // The panel's caption stays empty instead of following its name.
  SetControlStyle(ControlStyle() & ~csSetCaption);
  FRadioEnabled = false;
  SetBevelOuter(bvNone);
  SetHeight(100);
  SetWidth(194);
  FLines = std::make_unique<TStringList>();
  FMemoHeight = 58;
  SetVisible(false);
  FDesignHidden = false;
}

TRadioPanel::~TRadioPanel() { FLines.reset(); }

void TRadioPanel::SetFinalAnchors(TAnchors v) {
  FFinalAnchors = v;
  if (FPlaced) SetAnchors(v);
}

void TRadioPanel::Paint() {
  if (IsDesigning() && !FDesignHidden) {
    SetVisible(false);
    FDesignHidden = true;
  }
  TCustomPanel::Paint();
}
