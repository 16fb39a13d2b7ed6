#pragma once
// TComponent: the owner tree. An owner frees what it owns; a freed component
// leaves its owner's list and tells everyone who asked (free notification), so
// that no reference to it dangles. Names are unique within an owner and looked
// up without regard to letter case.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/types.h"

enum TOperation { opInsert, opRemove };

// Component state flags.
constexpr unsigned csLoading = 0x01;
constexpr unsigned csReading = 0x02;
constexpr unsigned csDesigning = 0x04;
constexpr unsigned csDestroying = 0x08;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string_view ClassName() const override { return "TComponent"; }

  const std::string& Name() const { return FName; }
  // Throws EComponentError for a name that is not an identifier or that another
  // component of the same owner already has (any letter case).
  virtual void SetName(const std::string& NewName);

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)); }
  int ComponentIndex() const;
  // Looks a name up among the owned components, ignoring letter case.
  TComponent* FindComponent(std::string_view AName) const;

  std::intptr_t Tag = 0;

  unsigned ComponentState() const { return FComponentState; }
  bool IsLoading() const { return (FComponentState & csLoading) != 0; }
  bool IsDesigning() const { return (FComponentState & csDesigning) != 0; }
  bool IsDestroying() const { return (FComponentState & csDestroying) != 0; }
  // The layout loader marks the components it is reading.
  void SetLoading(bool On);

  // AComponent will be told through Notification(this, opRemove) when this
  // component is freed. Symmetric: each side forgets the other when either goes.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Frees the owned components, last first.
  void DestroyComponents();

  // A token that lives exactly as long as the component; TWeakRef reads it so a
  // caller can tell whether a handler freed the component under it.
  std::weak_ptr<void> AliveToken() const { return FAlive; }

  // Called by the layout loader once every component of a layout has its
  // properties and references; clears the loading state.
  virtual void Loaded();
  // The layout loader's way of placing a component under its parent entry.
  virtual void SetParentComponent(TComponent* /*Value*/) {}

 protected:
  // Told when a component is inserted into or removed from this owner, and when
  // a component this one asked about (FreeNotification) is freed.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

 private:
  static bool IsValidIdent(std::string_view s);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  unsigned FComponentState = 0;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// A reference that knows when its component has been freed (for guarding code
// that runs a handler which may free its own sender).
template <class T>
class TWeakRef {
 public:
  TWeakRef() = default;
  explicit TWeakRef(T* c) : FPtr(c), FToken(c ? c->AliveToken() : std::weak_ptr<void>()) {}
  T* Get() const { return FToken.expired() ? nullptr : FPtr; }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  T* FPtr = nullptr;
  std::weak_ptr<void> FToken;
};

// Letter-case-insensitive comparison of ASCII names.
bool SameText(std::string_view a, std::string_view b);
