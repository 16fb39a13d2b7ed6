#pragma once
// TStringList: an owned list of text lines.

#include <string>
#include <vector>

#include "gui/core/types.h"

class TStringList : public TObject {
 public:
  std::string_view ClassName() const override { return "TStringList"; }
  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& Strings(int Index) const { return FLines.at(static_cast<std::size_t>(Index)); }
  void Add(const std::string& S) {
    FLines.push_back(S);
    Changed();
  }
  // Replaces line Index; throws for an index outside the list.
  void Put(int Index, const std::string& S) {
    if (Index < 0 || Index >= Count()) throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
    FLines[static_cast<std::size_t>(Index)] = S;
    Changed();
  }
  void Clear() {
    if (FLines.empty()) return;
    FLines.clear();
    Changed();
  }
  // Copies the lines; the source keeps its own list.
  void Assign(const TStringList& Source) {
    FLines = Source.FLines;
    Changed();
  }
  void SetLines(const std::vector<std::string>& Lines) {
    FLines = Lines;
    Changed();
  }
  const std::vector<std::string>& Lines() const { return FLines; }
  // The lines joined by line feeds, each line ended by one.
  std::string Text() const {
    std::string t;
    for (const auto& l : FLines) t += l + "\n";
    return t;
  }
  TNotifyEvent OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  std::vector<std::string> FLines;
};
