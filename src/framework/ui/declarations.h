#pragma once

#include <memory>
#include <vector>

class UIWidget;
class UILayout;
class UIAnchor;
class UIAnchorGroup;
class UIAnchorLayout;
class UIManager;

using UIWidgetPtr = std::shared_ptr<UIWidget>;
using UIWidgetWeakPtr = std::weak_ptr<UIWidget>;
/// A vector: a widget made holds an empty list, which a deque would allocate for all the same.
using UIWidgetList = std::vector<UIWidgetPtr>;
using UILayoutPtr = std::shared_ptr<UILayout>;
using UIAnchorPtr = std::shared_ptr<UIAnchor>;
using UIAnchorGroupPtr = std::shared_ptr<UIAnchorGroup>;
using UIAnchorLayoutPtr = std::shared_ptr<UIAnchorLayout>;
