#pragma once
// Fitting the puzzle's layout to the device's screen: the board camera's size, per-aspect
// layout values, grid cells that follow a reference rectangle, the screen-size watcher that
// tells them about a change, and a timed hide-or-destroy.

#include <glm/glm.hpp>

#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"

namespace eng {
class Camera;
class GridLayoutGroup;
class LayoutGroup;
class RectTransform;
}  // namespace eng

// The common base of the puzzle's board-side behaviours; its editor hook does nothing in play.
class MonoHandler : public eng::Behaviour {
 public:
  virtual void GUIEditor() {}
};

// The four screen classes the layout value sets are made for.
class RatioResolution {
 public:
  enum class Resolution { Normal, Large2, Equal2, Tablet };
  // From the longer over the shorter screen side.
  static Resolution GetResolution(int width, int height);
  static Resolution GetResolution();  // of the current screen
};

// The board camera's orthographic size for the screen's aspect.
class CameraSize : public eng::Behaviour {
 public:
  eng::Camera* cameraObj = nullptr;
  float sizeCamera = 1.0f;
  float aspect = 1.0f;
  float sizeCameraInBoard10x12 = 0.0f;
  // The last size computed; the camera model has no orthographic mode of its own, so the board
  // reads it from here.
  float orthographicSize = 0.0f;

  // a = height / width rounded to 2 decimals (halves to even); returns the size and a.
  static std::pair<float, float> Compute(int screenWidth, int screenHeight, float sizeCamera,
                                         float added);

 protected:
  void Update() override;
};

class IWindowChangeAction {
 public:
  virtual ~IWindowChangeAction() = default;
  virtual void WindowChangeStart() = 0;
  virtual void WindowChangeUpdate() = 0;
};

// Watches the screen size; on a change tells every listener, then keeps updating them for
// `durationUpdate` seconds so layouts settle.
class MultipleWindow : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<MultipleWindow> instance;
  int currentWidth = 0;
  int currentHeight = 0;
  float beginUpdate = -1.0f;
  float durationUpdate = 1.0f;

  // `owner` is the listener's component: a listener whose object is gone is skipped.
  void AddWindowChange(eng::Component* owner, IWindowChangeAction* listener);
  size_t listenerCount() const { return windows_.size(); }

 protected:
  void Awake() override;
  void Update() override;

 private:
  std::vector<std::pair<eng::Ref<eng::Component>, IWindowChangeAction*>> windows_;
};

// Minimum sizes for a widget in a layout (the layout-element kind of LayoutSupportDisplay).
class LayoutElement : public eng::Behaviour {
 public:
  float minWidth = -1.0f;
  float minHeight = -1.0f;
};

struct LayoutValue {
  float minWidth = 0.0f;
  float minHeight = 0.0f;
  bool useDefaultValue = true;
  bool useRateRect = false;
};
struct HorizontalOrVerticalLayoutValue {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
  float spacing = 0.0f;
  bool useDefaultValue = true;
};
struct GridLayoutGroupValue {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
  glm::vec2 cellsize{100.0f, 100.0f};
  glm::vec2 spacing{0.0f};
  bool useDefaultValue = true;
};

// Per-screen-class layout values for the widget it sits on.
class LayoutSupportDisplay : public eng::Behaviour, public IWindowChangeAction {
 public:
  enum class LayoutSupportType {
    LayoutElement = 0,
    HorizontalOrVerticalLayoutGroup = 1,
    GirdLayOutGroup = 2
  };
  LayoutSupportType layoutSupportType = LayoutSupportType::LayoutElement;
  eng::RectTransform* rectTarget = nullptr;
  bool isUpdate = false;
  LayoutValue layoutNormalRatio, layoutLarge2Ratio, layoutEqual2Ratio, layoutTabletRatio;
  HorizontalOrVerticalLayoutValue layoutGroupNormalRatio, layoutGroupLarge2Ratio,
      layoutGroupEqual2Ratio, layoutGroupTabletRatio;
  GridLayoutGroupValue gridLayoutGroupNormalRatio, gridLayoutGroupLarge2Ratio,
      gridLayoutGroupEqual2Ratio, gridLayoutGroupTabletRatio;

  void SetUp();
  void WindowChangeStart() override { SetUp(); }
  void WindowChangeUpdate() override {}

 protected:
  void Start() override;
  void Update() override;
};

// Keeps a grid layout's cell the size of a reference rectangle.
class GridLayoutGroupSupport : public eng::Behaviour, public IWindowChangeAction {
 public:
  eng::GridLayoutGroup* layoutGroup = nullptr;
  eng::RectTransform* rectDefault = nullptr;

  void WindowChangeStart() override {}
  void WindowChangeUpdate() override { Fit(); }
  void Fit();

 protected:
  void Start() override;

 private:
  eng::Routine FirstFrame();
};

// Destroys its object `destroyTime` seconds after it starts, or with `hideObject` only
// switches it off each time that much time has passed.
class DestroyByTime : public eng::Behaviour {
 public:
  bool hideObject = false;
  float destroyTime = 3.0f;
  float elapsedTime = 0.0f;

 protected:
  void Start() override;
  void FixedUpdate() override;
};
