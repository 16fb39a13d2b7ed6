// The program's own classes as the layout loader knows them.

#include "app/main_form.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "app/setup_ctrls/three_jumper.h"
#include "gui/layout/layout_loader.h"

namespace {
using V = const TLayoutValue&;
using R = TLayoutReader&;

}  // namespace

// Registers each program class with the registry under its name, its base class's name and a
// factory that creates it for an owner. It then binds each layout property name to a lambda that
// converts the layout value through the reader and calls the matching setter. RegisterGuiClasses
// runs first, so the library's classes are registered before any of the program's.
void RegisterAppClasses() {
  // A second call returns at once, so no class or property is registered twice.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGuiClasses();
  auto& reg = TClassRegistry::Instance();
  // TMainForm is given no factory, unlike the other classes here, each of which gets a lambda that
  // creates the control with the owner o.
  reg.RegisterClass("TMainForm", "TForm", nullptr);
  reg.RegisterClass("TBoardImage", "TCustomPanel", [](TComponent* o) { return new TBoardImage(o); });
  reg.RegisterClass("TRadioPanel", "TCustomPanel", [](TComponent* o) { return new TRadioPanel(o); });
  reg.RegisterClass("TBoardHighlight", "TGraphicControl", [](TComponent* o) { return new TBoardHighlight(o); });

  // Each property below is keyed by its class name. Its lambda receives the object as the
  // template's type, the raw layout value and the reader that converts that value.
  const std::string B = "TBoardImage";
  RegisterTypedProperty<TBoardImage>(B, "Picture", [](TBoardImage* c, V v, R r) { c->Picture().LoadFromBuiltIn(r.AsResource(v)); });
  RegisterTypedProperty<TBoardImage>(B, "Stretch", [](TBoardImage* c, V v, R r) { c->SetStretch(r.AsBoolean(v)); });
  RegisterTypedProperty<TBoardImage>(B, "Center", [](TBoardImage* c, V v, R r) { c->SetCenter(r.AsBoolean(v)); });
  RegisterTypedProperty<TBoardImage>(B, "Scale", [](TBoardImage* c, V v, R r) { c->SetScale(r.AsBoolean(v)); });
  RegisterTypedProperty<TBoardImage>(B, "Transparent", [](TBoardImage* c, V v, R r) { c->SetTransparent(r.AsBoolean(v)); });
  RegisterTypedProperty<TBoardImage>(B, "CenterOnForm", [](TBoardImage* c, V v, R r) { c->SetCenterOnForm(r.AsBoolean(v)); });
  // A reference property names another component of the layout; the first template argument is the
  // type of that component, which the member setter receives.
  RegisterReferenceProperty<TMainMenu, TBoardImage>(B, "Menu", &TBoardImage::SetMenu);
  RegisterReferenceProperty<TBoardHighlight, TBoardImage>(B, "First", &TBoardImage::SetFirst);

  const std::string H = "TBoardHighlight";
  RegisterTypedProperty<TBoardHighlight>(H, "HighlightType", [](TBoardHighlight* c, V v, R r) {
    // AsEnum yields the value's position in the name list, and that position is cast straight to
    // THighlightType, so the list must keep the enum's order. For example, "htSettings" gives 1,
    // the enum's second value.
    c->SetHighlightType(static_cast<THighlightType>(r.AsEnum(v, {"htOptions", "htSettings", "htCalibration"})));
  });
  RegisterTypedProperty<TBoardHighlight>(H, "Title", [](TBoardHighlight* c, V v, R r) { c->SetWrittenTitle(r.AsString(v)); });
  RegisterReferenceProperty<TRadioPanel, TBoardHighlight>(H, "RadioPanel", &TBoardHighlight::SetRadioPanel);
  RegisterTypedProperty<TBoardHighlight>(H, "CreatePopup", [](TBoardHighlight* c, V v, R r) { c->SetCreatePopup(r.AsBoolean(v)); });

  const std::string P = "TRadioPanel";
  // The texts are collected into a fresh TStringList first because SetLines takes a string list.
  RegisterTypedProperty<TRadioPanel>(P, "Lines", [](TRadioPanel* c, V v, R r) {
    TStringList l;
    l.SetLines(r.AsTexts(v));
    c->SetLines(l);
  });
  RegisterTypedProperty<TRadioPanel>(P, "MemoHeight", [](TRadioPanel* c, V v, R r) { c->SetMemoHeight(r.AsInteger(v)); });
  RegisterTypedProperty<TRadioPanel>(P, "RadioEnabled", [](TRadioPanel* c, V v, R r) { c->SetRadioEnabled(r.AsBoolean(v)); });
  RegisterTypedProperty<TRadioPanel>(P, "FinalAnchors", [](TRadioPanel* c, V v, R r) {
    c->SetFinalAnchors(static_cast<TAnchors>(r.AsSet(v, AnchorNames)));
  });
  // The panel's three event handlers are plain fields, each assigned the handler of the stated
  // event type that the reader resolves from the value.
  RegisterTypedProperty<TRadioPanel>(P, "OnActivate", [](TRadioPanel* c, V v, R r) { c->OnActivate = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TRadioPanel>(P, "OnDeactivate", [](TRadioPanel* c, V v, R r) { c->OnDeactivate = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TRadioPanel>(P, "OnRadioChange", [](TRadioPanel* c, V v, R r) { c->OnRadioChange = r.AsEvent<TNotifyEvent>(v); });

  reg.RegisterClass("TThreeJumper", "TGraphicControl", [](TComponent* o) { return new TThreeJumper(o); });
  const std::string J = "TThreeJumper";
  RegisterTypedProperty<TThreeJumper>(J, "JumperState", [](TThreeJumper* c, V v, R r) {
    c->SetJumperState(static_cast<TJumperState>(r.AsEnum(v, {"jsOpen", "jsLeft", "jsRight"})));
  });
  RegisterTypedProperty<TThreeJumper>(J, "Orientation", [](TThreeJumper* c, V v, R r) {
    c->SetOrientation(static_cast<TOrientationType>(r.AsEnum(v, {"otUp", "otDown", "otLeft", "otRight"})));
  });
  RegisterTypedProperty<TThreeJumper>(J, "AllowOpen", [](TThreeJumper* c, V v, R r) { c->SetAllowOpen(r.AsBoolean(v)); });
  RegisterTypedProperty<TThreeJumper>(J, "BaseColor", [](TThreeJumper* c, V v, R r) { c->SetBaseColor(r.AsColor(v)); });
  RegisterTypedProperty<TThreeJumper>(J, "PinColor", [](TThreeJumper* c, V v, R r) { c->SetPinColor(r.AsColor(v)); });
  RegisterTypedProperty<TThreeJumper>(J, "JumperColor", [](TThreeJumper* c, V v, R r) { c->SetJumperColor(r.AsColor(v)); });
  RegisterTypedProperty<TThreeJumper>(J, "BorderStyle", [](TThreeJumper* c, V v, R r) {
    // Here the index is not cast: 0 picks bsNone and any other index picks bsSingle, so this
    // mapping does not depend on the numeric values of bsNone and bsSingle.
    c->SetBorderStyle(r.AsEnum(v, {"bsNone", "bsSingle"}) == 0 ? bsNone : bsSingle);
  });

  // The supporter's properties fill its public fields, among them CompanyName, CardNameA and
  // CardNameB, which the help document is later built from.
  reg.RegisterClass("TSetupSupporter", "TComponent", [](TComponent* o) { return new TSetupSupporter(o); });
  const std::string S = "TSetupSupporter";
  RegisterTypedProperty<TSetupSupporter>(S, "CompanyName", [](TSetupSupporter* c, V v, R r) { c->CompanyName = r.AsString(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "CardNameA", [](TSetupSupporter* c, V v, R r) { c->CardNameA = r.AsString(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "CardNameB", [](TSetupSupporter* c, V v, R r) { c->CardNameB = r.AsString(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "UseCardNameB", [](TSetupSupporter* c, V v, R r) { c->UseCardNameB = r.AsBoolean(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "CallHow", [](TSetupSupporter* c, V v, R r) { c->CallHow = r.AsText(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "MultiPort", [](TSetupSupporter* c, V v, R r) { c->MultiPort = r.AsBoolean(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "Channels", [](TSetupSupporter* c, V v, R r) {
    // The range is checked before the value is narrowed to std::uint8_t, because the cast alone
    // would wrap 256 to 0. A value of 255 is stored as 255, while -1 and 300 are reported through
    // r.Fail.
    int n = r.AsInteger(v);
    if (n < 0 || n > 255) r.Fail(v, "Channels is a number from 0 to 255");
    c->Channels = static_cast<std::uint8_t>(n);
  });
  RegisterTypedProperty<TSetupSupporter>(S, "ChangeButtons", [](TSetupSupporter* c, V v, R r) { c->ChangeButtons = r.AsBoolean(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "bSeries", [](TSetupSupporter* c, V v, R r) { c->bSeries = r.AsBoolean(v); });
  // OnBeginCalib goes through a setter, whereas the supporter's other handlers are assigned to
  // their fields directly.
  RegisterTypedProperty<TSetupSupporter>(S, "OnBeginCalib", [](TSetupSupporter* c, V v, R r) { c->SetOnBeginCalib(r.AsEvent<TNotifyEvent>(v)); });
  RegisterTypedProperty<TSetupSupporter>(S, "OnStartButtonClick", [](TSetupSupporter* c, V v, R r) { c->OnStartButtonClick = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "OnStopButtonClick", [](TSetupSupporter* c, V v, R r) { c->OnStopButtonClick = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "OnGetCardString", [](TSetupSupporter* c, V v, R r) { c->OnGetCardString = r.AsEvent<TPCIEvent>(v); });
  RegisterTypedProperty<TSetupSupporter>(S, "OnGetCalibString", [](TSetupSupporter* c, V v, R r) { c->OnGetCalibString = r.AsEvent<TCalibEvent>(v); });
}
