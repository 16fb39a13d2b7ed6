/*
 * Fires OnChange after a change of content or of Transparent.
 */
#include "gui/graphics/graphic.h"

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}
