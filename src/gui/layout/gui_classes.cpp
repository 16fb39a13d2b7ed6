// The library's classes as the layout loader knows them: factories and
// property tables.

#include "gui/widgets/button.h"
#include "gui/controls/custom_panel.h"
#include "gui/controls/form.h"
#include "gui/widgets/image.h"
#include "gui/widgets/label.h"
#include "gui/layout/layout_loader.h"
#include "gui/widgets/memo.h"
#include "gui/controls/menu.h"
#include "gui/widgets/radio_button.h"
#include "gui/widgets/rich_edit.h"
#include "gui/widgets/status_bar.h"

namespace {
using V = const TLayoutValue&;
using R = TLayoutReader&;

// AsEnum returns the position of the matched name, and the setters cast it straight to the enum
// type. So the order of every name list in this file fixes the value each name yields: "alClient"
// is at index 5 and becomes TAlign 5.
const std::vector<std::string> kAlign = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
// Shared by the Alignment properties of panels, labels, radio buttons and memos, so all four read
// the same three names with the same ordinals.
const std::vector<std::string> kAlignment = {"taLeftJustify", "taRightJustify", "taCenter"};
// Used for both BevelInner and BevelOuter, which therefore accept the same four names.
const std::vector<std::string> kBevel = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
// AsSet sets bit i for the name at index i, and the Font.Style setter reads bits 0 to 3 back as
// TFontStyle i, so this order has to stay in step with TFontStyle.
const std::vector<std::string> kFontStyle = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Every colour property goes through this one helper, so integer values and the cl names known to
// AsColor are accepted in the same places.
TColor ColorValue(V v, R r) { return r.AsColor(v); }

// Registers the dotted Font.* properties on the class named cls; the lexer reads property names
// with dots allowed, so "Font.Name" arrives as one name. It is called only for TControl, and
// because FindProperty walks up the ancestors, every control class reaches these setters.
void FontProps(const std::string& cls) {
  RegisterTypedProperty<TControl>(cls, "Font.Name", [](TControl* c, V v, R r) { c->Font().SetName(r.AsString(v)); });
  RegisterTypedProperty<TControl>(cls, "Font.Height", [](TControl* c, V v, R r) { c->Font().SetHeight(r.AsInteger(v)); });
  RegisterTypedProperty<TControl>(cls, "Font.Color", [](TControl* c, V v, R r) { c->Font().SetColor(ColorValue(v, r)); });
  RegisterTypedProperty<TControl>(cls, "Font.Charset", [](TControl* c, V v, R r) { c->Font().SetCharset(r.AsInteger(v)); });
  RegisterTypedProperty<TControl>(cls, "Font.Style", [](TControl* c, V v, R r) {
    // Example: [fsBold, fsUnderline] gives bits 0b101, and the loop below includes styles 0 and 2.
    unsigned bits = r.AsSet(v, kFontStyle);
    TFontStyles s;
    // Four matches the length of kFontStyle; AsSet fails on any name outside that list, so no
    // higher bit can be set.
    for (int i = 0; i < 4; ++i) {
      if (bits & (1u << i)) s.Include(static_cast<TFontStyle>(i));
    }
    c->Font().SetStyle(s);
  });
}
}  // namespace

// Bit i of an Anchors set stands for the name at index i, and the mask is cast straight to
// TAnchors: [akLeft, akTop] gives 3, [akRight, akBottom] gives 12.
const std::vector<std::string> AnchorNames = {"akLeft", "akTop", "akRight", "akBottom"};

// Fills the class registry with the class tree and each class's property setters. A property is
// registered on the most general class that has it and reached from subclasses through the
// ancestor walk in FindProperty.
void RegisterGuiClasses() {
  // Later calls return at once, so the registry is filled only on the first call.
  static bool done = false;
  if (done) return;
  done = true;
  auto& reg = TClassRegistry::Instance();
  // The empty ancestor ends FindProperty's walk at TComponent.
  reg.RegisterClass("TComponent", "", nullptr);
  // Classes with a null factory serve only as ancestors that hold properties. HasClass is false
  // for them, so a layout cannot create one as an entry; the root window is matched by its class
  // name instead.
  reg.RegisterClass("TControl", "TComponent", nullptr);
  reg.RegisterClass("TWinControl", "TControl", nullptr);
  reg.RegisterClass("TGraphicControl", "TControl", nullptr);
  reg.RegisterClass("TCustomControl", "TWinControl", nullptr);
  reg.RegisterClass("TCustomForm", "TCustomControl", nullptr);
  reg.RegisterClass("TForm", "TCustomForm", nullptr);
  reg.RegisterClass("TCustomPanel", "TCustomControl", nullptr);
  // Each factory builds the component with the given owner; Load passes the root window as owner
  // for every entry.
  reg.RegisterClass("TPanel", "TCustomPanel", [](TComponent* o) { return new TPanel(o); });
  reg.RegisterClass("TLabel", "TGraphicControl", [](TComponent* o) { return new TLabel(o); });
  reg.RegisterClass("TImage", "TGraphicControl", [](TComponent* o) { return new TImage(o); });
  reg.RegisterClass("TRadioButton", "TWinControl", [](TComponent* o) { return new TRadioButton(o); });
  reg.RegisterClass("TButton", "TWinControl", [](TComponent* o) { return new TButton(o); });
  // TMemo and TRichEdit both descend from this class, so the text-box properties registered under
  // it are written once for both.
  reg.RegisterClass("TScrollingText", "TCustomControl", nullptr);
  reg.RegisterClass("TMemo", "TScrollingText", [](TComponent* o) { return new TMemo(o); });
  reg.RegisterClass("TRichEdit", "TScrollingText", [](TComponent* o) { return new TRichEdit(o); });
  reg.RegisterClass("TStatusBar", "TCustomControl", [](TComponent* o) { return new TStatusBar(o); });
  reg.RegisterClass("TMainMenu", "TComponent", [](TComponent* o) { return new TMainMenu(o); });
  reg.RegisterClass("TMenuItem", "TComponent", [](TComponent* o) { return new TMenuItem(o); });

  // Plain fields are assigned directly, and setters are called where the class has one; either way
  // the reader converts and checks the value first.
  RegisterTypedProperty<TComponent>("TComponent", "Tag", [](TComponent* c, V v, R r) { c->Tag = r.AsInteger(v); });
  // Designer positions of non-visual components carry no meaning at run time.
  RegisterTypedProperty<TComponent>("TComponent", "DesignLeft", [](TComponent*, V v, R r) { r.AsInteger(v); });
  // Both designer positions still go through AsInteger and drop the result, so a value that is not
  // a whole number is still a layout error.
  RegisterTypedProperty<TComponent>("TComponent", "DesignTop", [](TComponent*, V v, R r) { r.AsInteger(v); });

  const std::string C = "TControl";
  RegisterTypedProperty<TControl>(C, "Left", [](TControl* c, V v, R r) { c->SetLeft(r.AsInteger(v)); });
  RegisterTypedProperty<TControl>(C, "Top", [](TControl* c, V v, R r) { c->SetTop(r.AsInteger(v)); });
  RegisterTypedProperty<TControl>(C, "Width", [](TControl* c, V v, R r) { c->SetWidth(r.AsInteger(v)); });
  RegisterTypedProperty<TControl>(C, "Height", [](TControl* c, V v, R r) { c->SetHeight(r.AsInteger(v)); });
  // Each line's setter runs as it is read, so when both Width and ClientWidth appear, the later
  // line decides.
  RegisterTypedProperty<TControl>(C, "ClientWidth", [](TControl* c, V v, R r) { c->SetClientWidth(r.AsInteger(v)); });
  RegisterTypedProperty<TControl>(C, "ClientHeight", [](TControl* c, V v, R r) { c->SetClientHeight(r.AsInteger(v)); });
  RegisterTypedProperty<TControl>(C, "Visible", [](TControl* c, V v, R r) { c->SetVisible(r.AsBoolean(v)); });
  RegisterTypedProperty<TControl>(C, "Enabled", [](TControl* c, V v, R r) { c->SetEnabled(r.AsBoolean(v)); });
  // Caption and Hint go through AsText, which translates the string with Tr; Font.Name uses
  // AsString and is not translated.
  RegisterTypedProperty<TControl>(C, "Caption", [](TControl* c, V v, R r) { c->SetCaption(r.AsText(v)); });
  RegisterTypedProperty<TControl>(C, "Color", [](TControl* c, V v, R r) { c->SetColor(ColorValue(v, r)); });
  RegisterTypedProperty<TControl>(C, "ParentColor", [](TControl* c, V v, R r) { c->SetParentColor(r.AsBoolean(v)); });
  RegisterTypedProperty<TControl>(C, "ParentFont", [](TControl* c, V v, R r) { c->SetParentFont(r.AsBoolean(v)); });
  // A name outside kAlign fails, and the message lists every allowed name.
  RegisterTypedProperty<TControl>(C, "Align", [](TControl* c, V v, R r) { c->SetAlign(static_cast<TAlign>(r.AsEnum(v, kAlign))); });
  RegisterTypedProperty<TControl>(C, "Anchors", [](TControl* c, V v, R r) { c->SetAnchors(static_cast<TAnchors>(r.AsSet(v, AnchorNames))); });
  RegisterTypedProperty<TControl>(C, "AutoSize", [](TControl* c, V v, R r) { c->SetAutoSize(r.AsBoolean(v)); });
  RegisterTypedProperty<TControl>(C, "Hint", [](TControl* c, V v, R r) { c->Hint = r.AsText(v); });
  RegisterTypedProperty<TControl>(C, "ShowHint", [](TControl* c, V v, R r) { c->ShowHint = r.AsBoolean(v); });
  RegisterTypedProperty<TControl>(C, "ParentShowHint", [](TControl* c, V v, R r) { c->ParentShowHint = r.AsBoolean(v); });
  // Event properties take the value Load builds from a "OnClick -> Method" line; turning it into
  // the handler type is left to AsEvent.
  RegisterTypedProperty<TControl>(C, "OnClick", [](TControl* c, V v, R r) { c->OnClick = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TControl>(C, "OnDblClick", [](TControl* c, V v, R r) { c->OnDblClick = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TControl>(C, "OnResize", [](TControl* c, V v, R r) { c->OnResize = r.AsEvent<TNotifyEvent>(v); });
  // The font properties hang on TControl, so graphic controls such as labels reach them as well as
  // windowed ones.
  FontProps(C);

  // These hold only for windowed controls: TLabel and TImage descend from TGraphicControl and have
  // no TabOrder or TabStop.
  RegisterTypedProperty<TWinControl>("TWinControl", "TabOrder", [](TWinControl* c, V v, R r) { c->SetTabOrder(r.AsInteger(v)); });
  RegisterTypedProperty<TWinControl>("TWinControl", "TabStop", [](TWinControl* c, V v, R r) { c->TabStop = r.AsBoolean(v); });
  RegisterTypedProperty<TWinControl>("TWinControl", "BorderWidth", [](TWinControl* c, V v, R r) { c->SetBorderWidth(r.AsInteger(v)); });
  RegisterTypedProperty<TWinControl>("TWinControl", "OnEnter", [](TWinControl* c, V v, R r) { c->OnEnter = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TWinControl>("TWinControl", "OnExit", [](TWinControl* c, V v, R r) { c->OnExit = r.AsEvent<TNotifyEvent>(v); });

  const std::string F = "TCustomForm";
  // Inline name lists follow the same rule as the named ones: wsMaximized, third in its list,
  // becomes TWindowState 2.
  RegisterTypedProperty<TCustomForm>(F, "WindowState", [](TCustomForm* c, V v, R r) {
    c->SetWindowState(static_cast<TWindowState>(r.AsEnum(v, {"wsNormal", "wsMinimized", "wsMaximized"})));
  });
  RegisterTypedProperty<TCustomForm>(F, "BorderStyle", [](TCustomForm* c, V v, R r) {
    c->SetBorderStyle(static_cast<TFormBorderStyle>(
        r.AsEnum(v, {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})));
  });
  RegisterTypedProperty<TCustomForm>(F, "FormStyle", [](TCustomForm* c, V v, R r) {
    c->SetFormStyle(static_cast<TFormStyle>(r.AsEnum(v, {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"})));
  });
  RegisterTypedProperty<TCustomForm>(F, "Position", [](TCustomForm* c, V v, R r) {
    c->Position = static_cast<TPosition>(r.AsEnum(
        v, {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
            "poMainFormCenter", "poOwnerFormCenter"}));
  });
  // Menu takes the name of another component rather than a literal; RegisterReferenceProperty
  // connects it to SetMenu, typed for a TMainMenu on a TCustomForm.
  RegisterReferenceProperty<TMainMenu, TCustomForm>(F, "Menu", &TCustomForm::SetMenu);
  // These form fields only store what the layout says; the reader checks the value's kind and
  // range.
  RegisterTypedProperty<TCustomForm>(F, "OldCreateOrder", [](TCustomForm* c, V v, R r) { c->OldCreateOrder = r.AsBoolean(v); });
  RegisterTypedProperty<TCustomForm>(F, "KeyPreview", [](TCustomForm* c, V v, R r) { c->KeyPreview = r.AsBoolean(v); });
  RegisterTypedProperty<TCustomForm>(F, "AutoScroll", [](TCustomForm* c, V v, R r) { c->AutoScroll = r.AsBoolean(v); });
  RegisterTypedProperty<TCustomForm>(F, "PixelsPerInch", [](TCustomForm* c, V v, R r) { c->PixelsPerInch = r.AsInteger(v); });
  RegisterTypedProperty<TCustomForm>(F, "TextHeight", [](TCustomForm* c, V v, R r) { c->TextHeight = r.AsInteger(v); });
  RegisterTypedProperty<TCustomForm>(F, "OnCreate", [](TCustomForm* c, V v, R r) { c->OnCreate = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TCustomForm>(F, "OnDestroy", [](TCustomForm* c, V v, R r) { c->OnDestroy = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TCustomForm>(F, "OnActivate", [](TCustomForm* c, V v, R r) { c->OnActivate = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TCustomForm>(F, "OnDeactivate", [](TCustomForm* c, V v, R r) { c->OnDeactivate = r.AsEvent<TNotifyEvent>(v); });
  RegisterTypedProperty<TCustomForm>(F, "OnShow", [](TCustomForm* c, V v, R r) { c->OnShow = r.AsEvent<TNotifyEvent>(v); });
  // OnClose is the only form event here whose handler type is not TNotifyEvent.
  RegisterTypedProperty<TCustomForm>(F, "OnClose", [](TCustomForm* c, V v, R r) { c->OnClose = r.AsEvent<TCloseEvent>(v); });

  const std::string P = "TCustomPanel";
  RegisterTypedProperty<TCustomPanel>(P, "BevelInner", [](TCustomPanel* c, V v, R r) { c->SetBevelInner(static_cast<TBevelCut>(r.AsEnum(v, kBevel))); });
  RegisterTypedProperty<TCustomPanel>(P, "BevelOuter", [](TCustomPanel* c, V v, R r) { c->SetBevelOuter(static_cast<TBevelCut>(r.AsEnum(v, kBevel))); });
  RegisterTypedProperty<TCustomPanel>(P, "BevelWidth", [](TCustomPanel* c, V v, R r) { c->SetBevelWidth(r.AsInteger(v)); });
  RegisterTypedProperty<TCustomPanel>(P, "Alignment", [](TCustomPanel* c, V v, R r) { c->SetAlignment(static_cast<TAlignment>(r.AsEnum(v, kAlignment))); });
  RegisterTypedProperty<TCustomPanel>(P, "FullRepaint", [](TCustomPanel* c, V v, R r) { c->FullRepaint = r.AsBoolean(v); });

  // TLabel descends from TGraphicControl, not TCustomPanel, so it needs its own Alignment entry
  // even though it uses the same names.
  RegisterTypedProperty<TLabel>("TLabel", "Alignment", [](TLabel* c, V v, R r) { c->SetAlignment(static_cast<TAlignment>(r.AsEnum(v, kAlignment))); });
  RegisterTypedProperty<TLabel>("TLabel", "WordWrap", [](TLabel* c, V v, R r) { c->SetWordWrap(r.AsBoolean(v)); });
  RegisterTypedProperty<TLabel>("TLabel", "Transparent", [](TLabel* c, V v, R r) { c->SetTransparent(r.AsBoolean(v)); });
  RegisterTypedProperty<TLabel>("TLabel", "Layout", [](TLabel* c, V v, R r) {
    c->SetLayout(static_cast<TTextLayout>(r.AsEnum(v, {"tlTop", "tlCenter", "tlBottom"})));
  });

  // The value must be written as resource "name". AsResource fails when no resource of that name
  // has bytes, and the bytes go to the picture to load.
  RegisterTypedProperty<TImage>("TImage", "Picture", [](TImage* c, V v, R r) { c->Picture().LoadFromBytes(r.AsResource(v)); });
  RegisterTypedProperty<TImage>("TImage", "Stretch", [](TImage* c, V v, R r) { c->SetStretch(r.AsBoolean(v)); });
  RegisterTypedProperty<TImage>("TImage", "Center", [](TImage* c, V v, R r) { c->SetCenter(r.AsBoolean(v)); });
  RegisterTypedProperty<TImage>("TImage", "Transparent", [](TImage* c, V v, R r) { c->SetTransparent(r.AsBoolean(v)); });

  RegisterTypedProperty<TRadioButton>("TRadioButton", "Checked", [](TRadioButton* c, V v, R r) { c->SetChecked(r.AsBoolean(v)); });
  RegisterTypedProperty<TRadioButton>("TRadioButton", "Alignment", [](TRadioButton* c, V v, R r) {
    c->SetAlignment(static_cast<TAlignment>(r.AsEnum(v, kAlignment)));
  });

  RegisterTypedProperty<TButton>("TButton", "Default", [](TButton* c, V v, R r) { c->Default = r.AsBoolean(v); });
  RegisterTypedProperty<TButton>("TButton", "Cancel", [](TButton* c, V v, R r) { c->Cancel = r.AsBoolean(v); });
  // ModalResult is read as a plain whole number, not as a name.
  RegisterTypedProperty<TButton>("TButton", "ModalResult", [](TButton* c, V v, R r) { c->ModalResult = r.AsInteger(v); });

  // The text boxes' common properties, once for both.
  const std::string ST = "TScrollingText";
  // Lines takes a ( ) list of quoted strings. AsTexts translates each one before the whole list
  // replaces the text box's lines.
  RegisterTypedProperty<TScrollingText>(ST, "Lines", [](TScrollingText* c, V v, R r) { c->Lines().SetLines(r.AsTexts(v)); });
  RegisterTypedProperty<TScrollingText>(ST, "ReadOnly", [](TScrollingText* c, V v, R r) { c->ReadOnly = r.AsBoolean(v); });
  RegisterTypedProperty<TScrollingText>(ST, "WordWrap", [](TScrollingText* c, V v, R r) { c->SetWordWrap(r.AsBoolean(v)); });
  RegisterTypedProperty<TScrollingText>(ST, "ScrollBars", [](TScrollingText* c, V v, R r) {
    c->SetScrollBars(static_cast<TScrollStyle>(r.AsEnum(v, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})));
  });
  // Text boxes accept only the first two border styles, and these keep the ordinals 0 and 1 they
  // have in the form's list.
  RegisterTypedProperty<TScrollingText>(ST, "BorderStyle", [](TScrollingText* c, V v, R r) {
    c->SetBorderStyle(static_cast<TFormBorderStyle>(r.AsEnum(v, {"bsNone", "bsSingle"})));
  });
  // Registered on TMemo alone: setting Alignment on a TRichEdit finds nothing on its ancestor
  // chain and fails as an unknown property.
  RegisterTypedProperty<TMemo>("TMemo", "Alignment", [](TMemo* c, V v, R r) { c->SetAlignment(static_cast<TAlignment>(r.AsEnum(v, kAlignment))); });
  RegisterTypedProperty<TRichEdit>("TRichEdit", "PlainText", [](TRichEdit* c, V v, R r) { c->PlainText = r.AsBoolean(v); });

  RegisterTypedProperty<TStatusBar>("TStatusBar", "SimplePanel", [](TStatusBar* c, V v, R r) { c->SetSimplePanel(r.AsBoolean(v)); });
  RegisterTypedProperty<TStatusBar>("TStatusBar", "SimpleText", [](TStatusBar* c, V v, R r) { c->SetSimpleText(r.AsText(v)); });
  RegisterTypedProperty<TStatusBar>("TStatusBar", "SizeGrip", [](TStatusBar* c, V v, R r) { c->SetSizeGrip(r.AsBoolean(v)); });

  // TMenuItem descends from TComponent directly, so the TControl properties do not reach it; its
  // Caption, Enabled and Visible are registered again here.
  const std::string M = "TMenuItem";
  RegisterTypedProperty<TMenuItem>(M, "Caption", [](TMenuItem* c, V v, R r) { c->SetCaption(r.AsText(v)); });
  RegisterTypedProperty<TMenuItem>(M, "Checked", [](TMenuItem* c, V v, R r) { c->SetChecked(r.AsBoolean(v)); });
  RegisterTypedProperty<TMenuItem>(M, "Enabled", [](TMenuItem* c, V v, R r) { c->SetEnabled(r.AsBoolean(v)); });
  RegisterTypedProperty<TMenuItem>(M, "Visible", [](TMenuItem* c, V v, R r) { c->SetVisible(r.AsBoolean(v)); });
  // "Ctrl+S"; a text that names no key is an error of the layout.
  RegisterTypedProperty<TMenuItem>(M, "ShortCut", [](TMenuItem* c, V v, R r) {
    const std::string text = r.AsString(v);
    const TShortCut key = TextToShortCut(text);
    // An empty text passes without error and sets scNone, so ShortCut = "" clears the key. Any
    // other text that TextToShortCut maps to scNone fails, with the text quoted in the message.
    if (key == scNone && !text.empty()) r.Fail(v, "unknown shortcut '" + text + "'");
    c->SetShortCut(key);
  });
  // Menu items have their own OnClick, separate from the one registered for TControl.
  RegisterTypedProperty<TMenuItem>(M, "OnClick", [](TMenuItem* c, V v, R r) { c->OnClick = r.AsEvent<TNotifyEvent>(v); });
}
