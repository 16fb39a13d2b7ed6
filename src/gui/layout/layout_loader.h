#pragma once
// The layout description: a text format that lists, for each component in
// creation order, its name, class and parent, then its property values in
// order and its event bindings by method name:
//
//   # a comment
//   MainForm: TMainForm
//     Caption = "Setup"
//     Font.Height = -11
//     Anchors = [akLeft, akTop]
//     OnCreate -> FormCreate
//   Panel1: TPanel in MainForm
//     Lines = ("first line", "second line")
//   Image1: TImage in Panel1
//     Picture = resource "picture.bmp"
//
// Values are integers, "strings" (with \" \\ \n \t escapes), identifiers
// (True, False, enumeration values, component names), sets in [ ] and lists in
// ( ). Component references are resolved after the whole layout is read.
// Events are bound through the root form's method table. A malformed layout
// raises ELayoutError naming the line, the column and the offending text.

#include <any>
#include <functional>
#include <span>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gui/kernel/component.h"

class ELayoutError : public Exception {
 public:
  ELayoutError(int Line, int Column, const std::string& Text, const std::string& Message);
  int Line() const { return FLine; }
  int Column() const { return FColumn; }
  const std::string& Offending() const { return FText; }

 private:
  int FLine, FColumn;
  std::string FText;
};

struct TLayoutValue {
  enum TKind { vkInteger, vkString, vkIdent, vkSet, vkList, vkResource, vkMethod };
  TKind Kind = vkInteger;
  long long Int = 0;
  std::string Text;
  std::vector<TLayoutValue> Items;
  int Line = 0, Column = 0;
  std::string Source;  // the value as written, for error messages
};

class TLayoutReader;
using TPropertySetter = std::function<void(TComponent* Instance, const TLayoutValue& Value, TLayoutReader& Reader)>;
using TComponentFactory = std::function<TComponent*(TComponent* Owner)>;

// Classes the loader can create, each with a property table (name -> typed
// setter); a class inherits its ancestor's table.
class TClassRegistry {
 public:
  static TClassRegistry& Instance();
  void RegisterClass(const std::string& Name, const std::string& Ancestor, TComponentFactory Factory);
  void RegisterProperty(const std::string& ClassName, const std::string& Property, TPropertySetter Setter);
  bool HasClass(std::string_view Name) const;
  const TPropertySetter* FindProperty(std::string_view ClassName, std::string_view Property) const;
  TComponent* Create(std::string_view ClassName, TComponent* Owner) const;

 private:
  struct Entry {
    std::string Ancestor;
    TComponentFactory Factory;
    std::map<std::string, TPropertySetter, std::less<>> Properties;  // lower-case names
  };
  std::map<std::string, Entry, std::less<>> FClasses;
};

class TLayoutReader {
 public:
  explicit TLayoutReader(TComponent* Root) : FRoot(Root) {}
  TComponent* Root() const { return FRoot; }

  // Reads the layout into Root: Root's own entry first, then its components.
  void Load(std::string_view Text);

  // Helpers for property setters; each raises ELayoutError at the value.
  [[noreturn]] void Fail(const TLayoutValue& v, const std::string& Message) const;
  int AsInteger(const TLayoutValue& v) const;
  bool AsBoolean(const TLayoutValue& v) const;
  std::string AsString(const TLayoutValue& v) const;
  std::vector<std::string> AsStrings(const TLayoutValue& v) const;
  // A string a user reads (a caption, a title, an explanation), in the
  // user's language (gui/core/translation.h).
  std::string AsText(const TLayoutValue& v) const;
  std::vector<std::string> AsTexts(const TLayoutValue& v) const;
  int AsEnum(const TLayoutValue& v, const std::vector<std::string>& Names) const;
  unsigned AsSet(const TLayoutValue& v, const std::vector<std::string>& Names) const;
  // A number (0x00BBGGRR) or a colour name such as clBtnFace.
  TColor AsColor(const TLayoutValue& v) const;
  // The bytes of a resource the value names.
  std::span<const std::uint8_t> AsResource(const TLayoutValue& v) const;
  // Resolves a component name after the whole layout has been read.
  void AddReference(const TLayoutValue& v, std::function<void(TComponent*)> Assign);
  // The bound method of the root form for an event.
  template <class TEvent>
  TEvent AsEvent(const TLayoutValue& v) const {
    const std::any* m = FindMethod(v);
    if (const TEvent* e = std::any_cast<TEvent>(m)) return *e;
    Fail(v, "method " + v.Text + " has the wrong type for this event");
  }

 private:
  const std::any* FindMethod(const TLayoutValue& v) const;
  TComponent* FRoot;
  std::vector<std::pair<TLayoutValue, std::function<void(TComponent*)>>> FFixups;
};

// Registers a property of class Cls whose setter takes the component as T;
// a layout that names it on another kind of component gets an error.
template <class T>
void RegisterTypedProperty(const std::string& Cls, const std::string& Name,
                           std::function<void(T*, const TLayoutValue&, TLayoutReader&)> Setter) {
  TClassRegistry::Instance().RegisterProperty(
      Cls, Name, [Setter](TComponent* c, const TLayoutValue& v, TLayoutReader& r) {
        auto* t = dynamic_cast<T*>(c);
        if (!t) r.Fail(v, "property does not apply to this component");
        Setter(t, v, r);
      });
}

// A property that names another component of the layout, which must be a T.
template <class T, class TOwner>
void RegisterReferenceProperty(const std::string& Cls, const std::string& Name, void (TOwner::*Setter)(T*)) {
  RegisterTypedProperty<TOwner>(Cls, Name, [Setter](TOwner* c, const TLayoutValue& v, TLayoutReader& r) {
    r.AddReference(v, [c, v, &r, Setter](TComponent* target) {
      auto* t = dynamic_cast<T*>(target);
      if (!t) r.Fail(v, v.Text + " is not of the right kind for this property");
      (c->*Setter)(t);
    });
  });
}

// The names of the anchor set's members, in bit order.
extern const std::vector<std::string> AnchorNames;

// Registers the library's own classes and their properties.
void RegisterGuiClasses();
