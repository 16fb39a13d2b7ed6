#pragma once
// Pen and brush of a canvas: the outline and the fill of the shapes it draws.

#include "gui/core/types.h"

enum TPenStyle { psSolid, psDash, psDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

// Copies take the values, never the OnChange binding; assignment is Assign.
class TPen : public TObject {
 public:
  TPen() = default;
  TPen(const TPen& o) : TObject(), FColor(o.FColor), FWidth(o.FWidth), FStyle(o.FStyle) {}
  TPen& operator=(const TPen& o) {
    Assign(o);
    return *this;
  }

  std::string_view ClassName() const override { return "TPen"; }

  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  // Pixels; values below 1 draw as 1.
  int Width() const { return FWidth; }
  void SetWidth(int value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle value);

  void Assign(const TPen& source);

  // Fired after any property changes.
  TNotifyEvent OnChange;

 private:
  void Changed();

  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
};

class TBrush : public TObject {
 public:
  TBrush() = default;
  TBrush(const TBrush& o) : TObject(), FColor(o.FColor), FStyle(o.FStyle) {}
  TBrush& operator=(const TBrush& o) {
    Assign(o);
    return *this;
  }

  std::string_view ClassName() const override { return "TBrush"; }

  TColor Color() const { return FColor; }
  // Also makes a clear brush solid.
  void SetColor(TColor value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle value);

  void Assign(const TBrush& source);

  TNotifyEvent OnChange;

 private:
  void Changed();

  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};
