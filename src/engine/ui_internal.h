#pragma once
// The UI's rect walk, shared by the UI's own .cpp files only.

#include "engine/ui.h"

namespace eng::ui_detail {

// Where an object's rect is: its own rect `local` in its own space, mapped to the canvas by
// b + a * x (the scales about the pivots of it and its ancestors), with what the CanvasGroups and
// scroll views above say.
struct Node {
  glm::vec2 a{1.0f};
  glm::vec2 b{0.0f};
  Rect local;
  Rect clip;  // canvas units; used when clipped
  bool clipped = false;
  float alpha = 1.0f;
  bool blocks = true;
  bool interactable = true;
  Rect World() const;
};

enum Kind : unsigned {
  kRect = 1,
  kGroup = 2,
  kScroll = 4,
  kCanvas = 8,
  kGraphic = 16,
  kHandler = 32,
};
// Which of the kinds above a component is.
unsigned KindOf(const Component* c);

// The UI components of one object (first of each kind), and every kind present.
struct Parts {
  RectTransform* rect = nullptr;
  CanvasGroup* group = nullptr;
  ScrollRect* scroll = nullptr;
  Canvas* canvas = nullptr;
  unsigned any = 0;
};

struct HandlerRef {
  Component* component = nullptr;
  PointerHandler* handler = nullptr;
};

Rect CanvasRect();
Node RootNode();
Parts PartsOf(const GameObject* go);
Node ChildNode(const Node& parent, const GameObject* go, const Parts& parts);
// The node to hand to the children: a scroll view clips them to its rect.
Node ClipForChildren(const Node& n, const Parts& parts);
// The node of an object, walked down from its canvas (or its root).
Node NodeOf(const GameObject* go);
bool UnderCanvas(const GameObject* go);
// The nearest enabled handler at or above `go`; with `needDrag`, the nearest that takes drags
// and is interactable.
HandlerRef FindHandler(GameObject* go, bool needDrag);
PointerHandler* AsHandler(Component* c);

}  // namespace eng::ui_detail
