/*
 * Implements the owner tree. The constructor joins the owner's list, and the destructor unwinds in
 * a fixed order: it marks itself destroying, tells accessibility, answers every free-notification
 * partner, frees what it owns and finally leaves its owner. Free-notification links are kept on
 * both sides, so either end can break them and neither side is left holding a freed pointer. Names
 * are checked against the owner's list case-insensitively, both when renaming and when inserting.
 */
#include "gui/kernel/component.h"

#include <algorithm>
#include <cctype>

#include "gui/core/accessible.h"

// Compares byte by byte after tolower. The cast to unsigned char is needed because tolower on a
// negative char is undefined. Strings of different length fail at once.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set before anything else, so handlers run by the notifications below already see IsDestroying.
  FComponentState |= csDestroying;
  NotifyAccessible(this, TAccEvent::Destroyed);
  // Everyone who asked hears of it first, while this component is still whole
  // enough to be compared by address.
  while (!FFreeNotifies.empty()) {
    // Taking this out of the partner's list first means the partner, when freed later, never calls
    // back into this freed object.
    TComponent* c = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& theirs = c->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    c->Notification(this, opRemove);
  }
  // Owned components go before this one leaves its own owner.
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Leaves our list in its destructor; take it out first in case it does not.
    FComponents.pop_back();
    // Clearing FOwner makes the child's destructor skip RemoveComponent. The Notification call
    // then tells the remaining siblings while the child is still alive.
    c->FOwner = nullptr;
    Notification(c, opRemove);
    delete c;
  }
}

int TComponent::ComponentIndex() const {
  // No owner, or not found in the owner's list, gives -1.
  if (!FOwner) return -1;
  auto& v = FOwner->FComponents;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// "_ok1" passes; "1ok" fails on its first character; "a-b" fails on the '-'.
bool TComponent::IsValidIdent(std::string_view s) {
  if (s.empty()) return false;
  auto c0 = static_cast<unsigned char>(s[0]);
  if (!(std::isalpha(c0) || c0 == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return std::isalnum(c) || c == '_';
  });
}

void TComponent::SetName(const std::string& NewName) {
  // Renaming "Button1" to "button1" gets past the duplicate check, because the match found is this
  // component itself.
  if (NewName == FName) return;
  // An empty name is always accepted and never collides with anything.
  if (!NewName.empty()) {
    if (!IsValidIdent(NewName)) throw EComponentError("\"" + NewName + "\" is not a valid component name");
    if (FOwner) {
      TComponent* other = FOwner->FindComponent(NewName);
      if (other && other != this) throw EComponentError("A component named " + NewName + " already exists");
    }
  }
  FName = NewName;
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  // An empty name never matches, so unnamed components can't be found.
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents) {
    if (SameText(c->FName, AName)) return c;
  }
  return nullptr;
}

void TComponent::SetLoading(bool On) {
  if (On) FComponentState |= csLoading | csReading;
  else FComponentState &= ~(csLoading | csReading);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  // Null and self are ignored. The duplicate check on this side is enough, because the lists are
  // only ever changed in pairs.
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    AComponent->FFreeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  // Removes the link in both directions; does nothing if there is no link.
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
  auto& theirs = AComponent->FFreeNotifies;
  theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::Loaded() { SetLoading(false); }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // An owner passes removals on to everything it owns, so that siblings holding
  // a reference to the freed component can drop it.
  if (Operation == opRemove && AComponent) {
    // Every owned component except the removed one hears of the removal.
    for (std::size_t i = 0; i < FComponents.size(); ++i) {
      if (FComponents[i] != AComponent) FComponents[i]->Notification(AComponent, opRemove);
    }
  }
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // Throws before anything changes, so a duplicate leaves both the owner and the component as they
  // were.
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
    throw EComponentError("A component named " + AComponent->FName + " already exists");
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  // A component that isn't in the list is ignored and no notification is sent.
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  AComponent->FOwner = nullptr;
  Notification(AComponent, opRemove);
}
