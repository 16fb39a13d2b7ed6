// The program's own classes as the layout loader knows them.

#include "app/main_form.h"
#include "gui/layout_loader.h"

namespace {
using V = const TLayoutValue&;
using R = TLayoutReader&;

template <class T>
void Prop(const std::string& cls, const std::string& name, std::function<void(T*, V, R)> f) {
  TClassRegistry::Instance().RegisterProperty(cls, name, [f](TComponent* c, V v, R r) {
    auto* t = dynamic_cast<T*>(c);
    if (!t) r.Fail(v, "property does not apply to this component");
    f(t, v, r);
  });
}

const std::vector<std::string> kAnchors = {"akLeft", "akTop", "akRight", "akBottom"};
}  // namespace

void RegisterAppClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGuiClasses();
  auto& reg = TClassRegistry::Instance();
  reg.RegisterClass("TMainForm", "TForm", nullptr);
  reg.RegisterClass("TBoardImage", "TCustomPanel", [](TComponent* o) { return new TBoardImage(o); });
  reg.RegisterClass("TRadioPanel", "TCustomPanel", [](TComponent* o) { return new TRadioPanel(o); });

  const std::string B = "TBoardImage";
  Prop<TBoardImage>(B, "Picture", [](TBoardImage* c, V v, R r) { c->Picture().LoadFromBytes(r.AsResource(v)); });
  Prop<TBoardImage>(B, "Stretch", [](TBoardImage* c, V v, R r) { c->SetStretch(r.AsBoolean(v)); });
  Prop<TBoardImage>(B, "Center", [](TBoardImage* c, V v, R r) { c->SetCenter(r.AsBoolean(v)); });
  Prop<TBoardImage>(B, "Scale", [](TBoardImage* c, V v, R r) { c->SetScale(r.AsBoolean(v)); });
  Prop<TBoardImage>(B, "Transparent", [](TBoardImage* c, V v, R r) { c->SetTransparent(r.AsBoolean(v)); });
  Prop<TBoardImage>(B, "CenterOnForm", [](TBoardImage* c, V v, R r) { c->SetCenterOnForm(r.AsBoolean(v)); });
  Prop<TBoardImage>(B, "Menu", [](TBoardImage* c, V v, R r) {
    r.AddReference(v, [c, v, &r](TComponent* m) {
      auto* menu = dynamic_cast<TMainMenu*>(m);
      if (!menu) r.Fail(v, v.Text + " is not a main menu");
      c->SetMenu(menu);
    });
  });
  Prop<TBoardImage>(B, "First", [](TBoardImage* c, V v, R r) {
    r.AddReference(v, [c, v, &r](TComponent* m) {
      auto* ctl = dynamic_cast<TControl*>(m);
      if (!ctl) r.Fail(v, v.Text + " is not a control");
      c->SetFirst(ctl);
    });
  });

  const std::string P = "TRadioPanel";
  Prop<TRadioPanel>(P, "Lines", [](TRadioPanel* c, V v, R r) {
    TStringList l;
    l.SetLines(r.AsStrings(v));
    c->SetLines(l);
  });
  Prop<TRadioPanel>(P, "MemoHeight", [](TRadioPanel* c, V v, R r) { c->SetMemoHeight(r.AsInteger(v)); });
  Prop<TRadioPanel>(P, "RadioEnabled", [](TRadioPanel* c, V v, R r) { c->SetRadioEnabled(r.AsBoolean(v)); });
  Prop<TRadioPanel>(P, "FinalAnchors", [](TRadioPanel* c, V v, R r) {
    c->SetFinalAnchors(static_cast<TAnchors>(r.AsSet(v, kAnchors)));
  });
  Prop<TRadioPanel>(P, "OnActivate", [](TRadioPanel* c, V v, R r) { c->OnActivate = r.AsEvent<TNotifyEvent>(v); });
  Prop<TRadioPanel>(P, "OnDeactivate", [](TRadioPanel* c, V v, R r) { c->OnDeactivate = r.AsEvent<TNotifyEvent>(v); });
  Prop<TRadioPanel>(P, "OnRadioChange", [](TRadioPanel* c, V v, R r) { c->OnRadioChange = r.AsEvent<TNotifyEvent>(v); });
}
