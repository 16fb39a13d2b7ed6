#pragma once
// TRadioPanel: the content of one highlight's popup (a jumper drawing, option
// buttons, labels, a picture) plus the explanation text the popup shows. It
// waits hidden on the main window until a popup takes it over for good.

#include <functional>
#include <memory>

#include "app/setup_ctrls/three_jumper.h"
#include "gui/controls/custom_panel.h"
#include "gui/core/string_list.h"

using TRadioPanelChangeEvent = std::function<void(TObject* Sender)>;

class TRadioPanel : public TCustomPanel, public TJumperKeyboardHolder {
 public:
  explicit TRadioPanel(TComponent* AOwner);
  ~TRadioPanel() override;
  std::string_view ClassName() const override { return "TRadioPanel"; }

  bool RadioEnabled() const { return FRadioEnabled; }
  void SetRadioEnabled(bool v) { FRadioEnabled = v; }
  const TStringList& Lines() const { return *FLines; }
  // The explanation's first paragraph (its first line that is not empty), or "".
  std::string FirstParagraph() const;
  // Copies the given lines; the caller keeps its own list.
  void SetLines(const TStringList& v) { FLines->Assign(v); }
  int MemoHeight() const { return FMemoHeight; }
  void SetMemoHeight(int v) { FMemoHeight = v; }
  TAnchors FinalAnchors() const { return FFinalAnchors; }
  // Applied to Anchors at once when a popup has already taken the panel.
  void SetFinalAnchors(TAnchors v);

  TRadioPanelChangeEvent OnRadioChange;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  bool FPlaced = false;
  bool FDesignHidden = false;

  // The jumper drawing among the panel's controls, or null. The drawing has
  // no window to take the keyboard, so the panel takes it on the drawing's
  // behalf: a tab stop in a popup when it holds a drawing, Space or Enter
  // clicking the drawing, and a dotted frame round it while the panel has the
  // focus and the keyboard has been used.
  TThreeJumper* Jumper() const;
  bool ShowsJumperFocus() const;
  // The drawing whose keyboard the panel holds: its jumper drawing.
  bool HoldsKeyboardFor(const TThreeJumper* Drawing) const override;
  void WndProc(TMessage& Message) override;
  // The explanation box's height is a size in the layout's pixels too.
  void ChangeScale(int M, int D) override;
  // In its popup the panel takes the popup's caption as its name, and the
  // first paragraph of its explanation as its description.
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;

 protected:
  void Paint() override;
  void KeyDown(int& Key, TShiftState Shift) override;

 private:
  bool FRadioEnabled = false;
  std::unique_ptr<TStringList> FLines;
  int FMemoHeight = 58;
  TAnchors FFinalAnchors = akLeft | akTop;
  bool FKeyboardUsed = false;
};
