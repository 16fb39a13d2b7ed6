/*
 * Holds the colour, width and style of a pen and the colour and style of a brush, and fires
 * OnChange only when a setter or Assign actually changes a value.
 */
#include "gui/graphics/pen_brush.h"

void TPen::Changed() {
  if (OnChange) OnChange(this);
}

void TPen::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TPen::SetWidth(int value) {
  // Widths below 1 are raised to 1 before the comparison, so SetWidth(0) on a pen of width 1 fires
  // nothing.
  if (value < 1) value = 1;
  if (value == FWidth) return;
  FWidth = value;
  Changed();
}

void TPen::SetStyle(TPenStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TPen::Assign(const TPen& source) {
  if (&source == this) return;
  // Comparing all three values first means assigning an equal pen fires no OnChange.
  if (FColor == source.FColor && FWidth == source.FWidth && FStyle == source.FStyle) return;
  FColor = source.FColor;
  FWidth = source.FWidth;
  FStyle = source.FStyle;
  Changed();
}

void TBrush::Changed() {
  if (OnChange) OnChange(this);
}

void TBrush::SetColor(TColor value) {
  // A colour given to a clear brush means the caller wants it painted.
  if (value == FColor && FStyle == bsSolid) return;
  FColor = value;
  FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TBrush::Assign(const TBrush& source) {
  if (&source == this) return;
  if (FColor == source.FColor && FStyle == source.FStyle) return;
  FColor = source.FColor;
  FStyle = source.FStyle;
  Changed();
}
