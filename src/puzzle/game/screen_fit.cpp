/*
 * Adapts the layout to the screen's size and shape. The ratio of the screen's sides picks one of
 * four classes, and LayoutSupportDisplay applies the value set of that class to the layout
 * component on its object. MultipleWindow polls the screen size and passes changes on, so it has
 * to be awake before its listeners start, or they never register. CameraSize recomputes its result
 * on each update, and DestroyByTime is an independent timer.
 */
#include "puzzle/game/screen_fit.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/ui.h"

// ---------------------------------------------------------------- RatioResolution

RatioResolution::Resolution RatioResolution::GetResolution(int width, int height) {
  // Sorting the sides makes portrait and landscape give the same class: 1080x2400 (2.22) is
  // Large2, 1536x2048 (1.33) is Tablet and 1080x1920 (1.78) is Normal.
  double lo = std::min(width, height);
  double hi = std::max(width, height);
  if (lo <= 0.0) return Resolution::Normal;
  double r = hi / lo;
  if (r > 2.0) return Resolution::Large2;
  // Ratios above 2 have already returned, so the truncation matches only a ratio of exactly 2,
  // such as 1080x2160.
  if (static_cast<int>(r) == 2) return Resolution::Equal2;
  if (r <= 1.5) return Resolution::Tablet;
  return Resolution::Normal;
}

RatioResolution::Resolution RatioResolution::GetResolution() {
  glm::ivec2 s = eng::UI::ScreenSize();
  return GetResolution(s.x, s.y);
}

// ---------------------------------------------------------------- CameraSize

std::pair<float, float> CameraSize::Compute(int screenWidth, int screenHeight, float sizeCamera,
                                            float added) {
  if (screenWidth <= 0) return {sizeCamera + added, 1.0f};
  double raw = static_cast<double>(screenHeight) / screenWidth;
  // Two decimals, halves to the even neighbour; rounded by hand so that the thread's rounding
  // mode is neither relied on nor changed.
  double hundredths = std::floor(raw * 100.0);
  // 800x900 gives 112.5, which stays at the even 112 (a = 1.12), while 800x1100 gives 137.5 and
  // goes up to 138 (a = 1.38).
  double fraction = raw * 100.0 - hundredths;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(hundredths, 2.0) != 0.0)) hundredths += 1.0;
  double a = hundredths / 100.0;
  double b = sizeCamera;
  // With sizeCamera 5 and nothing added, 1536x2048 has a = 1.33, b = 4.85 and a size of about
  // 6.45; 1080x1920 keeps b = 5 and gets 8.9.
  if (a > 1.1 && a <= 1.5) {
    b = sizeCamera * 1.94 * 0.5;
  } else if (a < 1.1) {
    b = sizeCamera * 1.94 * 0.5 + 1.1;
  }
  return {static_cast<float>(b * a + added), static_cast<float>(a)};
}

void CameraSize::Update() {
  if (!cameraObj) cameraObj = eng::Camera::Main();
  glm::ivec2 s = eng::UI::ScreenSize();
  auto [size, a] = Compute(s.x, s.y, sizeCamera, sizeCameraInBoard10x12);
  aspect = a;
  orthographicSize = size;
}

// ---------------------------------------------------------------- MultipleWindow

void MultipleWindow::Awake() {
  instance.Register(this);
  glm::ivec2 s = eng::UI::ScreenSize();
  // Recording the size here keeps the first Update from reporting the starting size as a change.
  currentWidth = s.x;
  currentHeight = s.y;
}

// A listener registered twice is told twice. It must not be called from a listener's callback,
// because Update is iterating windows_ at that point.
void MultipleWindow::AddWindowChange(eng::Component* owner, IWindowChangeAction* listener) {
  if (owner && listener) windows_.emplace_back(owner, listener);
}

void MultipleWindow::Update() {
  glm::ivec2 s = eng::UI::ScreenSize();
  float now = eng::Time::time();
  if (s.x != currentWidth || s.y != currentHeight) {
    currentWidth = s.x;
    currentHeight = s.y;
    for (auto& [owner, w] : windows_)
      if (owner) w->WindowChangeStart();
    // Holds the end of the settling period: a change at 12.0 s with a duration of 1 keeps updates
    // running until 13.0, and a further change pushes the end back.
    beginUpdate = now + durationUpdate;
  }
  if (now <= beginUpdate) {
    for (auto& [owner, w] : windows_)
      if (owner) w->WindowChangeUpdate();
  }
}

// ---------------------------------------------------------------- LayoutSupportDisplay

void LayoutSupportDisplay::Start() {
  if (MultipleWindow::instance) MultipleWindow::instance->AddWindowChange(this, this);
  SetUp();
}

void LayoutSupportDisplay::Update() {
  // SetUp itself turns isUpdate on once sizes are derived from rectTarget, so they keep following
  // that rectangle.
  if (isUpdate) SetUp();
}

void LayoutSupportDisplay::SetUp() {
  using R = RatioResolution::Resolution;
  R r = RatioResolution::GetResolution();
  auto pick = [r](auto& normal, auto& large2, auto& equal2, auto& tablet) -> auto& {
    switch (r) {
      case R::Large2:
        return large2;
      case R::Equal2:
        return equal2;
      case R::Tablet:
        return tablet;
      case R::Normal:
        break;
    }
    return normal;
  };
  eng::GameObject* go = gameObject();
  switch (layoutSupportType) {
    case LayoutSupportType::LayoutElement: {
      const LayoutValue& v =
          pick(layoutNormalRatio, layoutLarge2Ratio, layoutEqual2Ratio, layoutTabletRatio);
      // Leaves the component as it is, including values applied earlier for another screen class.
      if (v.useDefaultValue) return;
      auto* el = go->GetComponent<LayoutElement>();
      if (!el) el = go->AddComponent<LayoutElement>();
      if (v.useRateRect && rectTarget) {
        isUpdate = true;
        glm::vec2 size = rectTarget->RectSize();
        // Here minHeight and minWidth are divisors: a target 600 high with minHeight 4 gives 150.
        // Zero counts as 1, which gives the full size.
        el->minHeight = size.y / (v.minHeight == 0.0f ? 1.0f : v.minHeight);
        el->minWidth = size.x / (v.minWidth == 0.0f ? 1.0f : v.minWidth);
      } else {
        el->minHeight = v.minHeight;
        el->minWidth = v.minWidth;
      }
      break;
    }
    case LayoutSupportType::HorizontalOrVerticalLayoutGroup: {
      const HorizontalOrVerticalLayoutValue& v =
          pick(layoutGroupNormalRatio, layoutGroupLarge2Ratio, layoutGroupEqual2Ratio,
               layoutGroupTabletRatio);
      if (v.useDefaultValue) return;
      auto* g = go->GetComponent<eng::LayoutGroup>();
      if (!g) return;
      g->padding = {v.left, v.right, v.top, v.bottom};
      g->spacing = v.spacing;
      break;
    }
    case LayoutSupportType::GirdLayOutGroup: {
      const GridLayoutGroupValue& v = pick(gridLayoutGroupNormalRatio, gridLayoutGroupLarge2Ratio,
                                           gridLayoutGroupEqual2Ratio, gridLayoutGroupTabletRatio);
      if (v.useDefaultValue) return;
      auto* g = go->GetComponent<eng::GridLayoutGroup>();
      if (!g) return;
      g->padding = {v.left, v.right, v.top, v.bottom};
      g->cellSpacing = v.spacing;
      g->cellSize = v.cellsize;
      break;
    }
  }
}

// ---------------------------------------------------------------- GridLayoutGroupSupport

void GridLayoutGroupSupport::Start() {
  StartRoutine(FirstFrame());
}

eng::Routine GridLayoutGroupSupport::FirstFrame() {
  co_await eng::EndOfFrame();
  layoutGroup = gameObject()->GetComponent<eng::GridLayoutGroup>();
  if (MultipleWindow::instance) MultipleWindow::instance->AddWindowChange(this, this);
  Fit();
}

void GridLayoutGroupSupport::Fit() {
  if (!layoutGroup || !rectDefault) return;
  // The layout is brought up to date first, otherwise rectDefault could still report its size from
  // before a screen change.
  eng::UI::LayoutNow();
  layoutGroup->cellSize = rectDefault->RectSize();
}

// ---------------------------------------------------------------- DestroyByTime

void DestroyByTime::Start() {
  if (!hideObject)
    Invoke("DestroyByTime", destroyTime, [this] { eng::GameObject::Destroy(gameObject()); });
}

void DestroyByTime::FixedUpdate() {
  if (!hideObject) return;
  elapsedTime += eng::Time::fixedDeltaTime();
  if (elapsedTime >= destroyTime) {
    // Reset before switching off, so that an object activated again gets the full time.
    elapsedTime = 0.0f;
    gameObject()->SetActive(false);
  }
}
