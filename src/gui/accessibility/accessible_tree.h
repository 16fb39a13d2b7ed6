#pragma once
// The questions an adaptor asks, answered from the live windows, menus and
// controls: the tree from the application down, what each node is, and its
// actions. The vocabulary is gui/core/accessible.h; each control describes
// itself (TControl::DescribeAccessible).

#include <vector>

#include "gui/core/accessible.h"

namespace Accessible {
// The windows shown, in the order they were created.
std::vector<TAccNode> TopLevels();
std::vector<TAccNode> Children(const TAccNode& Node);
// The node's parent; the application (a null object) for a window.
TAccNode Parent(const TAccNode& Node);
TAccessibleInfo Describe(const TAccNode& Node);
// Runs the node's action, later, from the message loop (as a click that
// arrives then would); false when there is no such action.
bool DoAction(const TAccNode& Node, int Index);
}  // namespace Accessible
