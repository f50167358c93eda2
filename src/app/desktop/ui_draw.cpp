/*
 * Paints the game's UI into an ImGui draw list: a backdrop or video scene, the minimap, the
 * widgets in draw-list order, UI particles and the focus ring. Paint sets the pixel size and scale
 * that the other painters read, so it has to run before them. Each widget is culled, clipped and
 * matched to its interactive state, then drawn as text, slider, toggle, picture or, failing those,
 * a shape chosen from words in its sprite name. Sizes are in canvas units of a screen 1080 high
 * and are multiplied by the scale on the way to pixels. Fonts come from an atlas of a few fixed
 * sizes, rebuilt when the window height changes enough.
 */
#include "app/desktop/ui_draw.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/desktop/sprite_textures.h"
#include "app/desktop/particles_draw.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/video.h"
#include "platform/minimap.h"

namespace desktop {
namespace {

constexpr float kPi = 3.14159265f;
constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Canvas sizes the atlas holds; other sizes scale the nearest one.
constexpr float kFontSizes[] = {22.0f, 32.0f, 46.0f, 66.0f, 100.0f};
// Latin-1, dashes and ellipsis, arrows, stars and check marks.
const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x2190, 0x2193,
                           0x2605, 0x2606, 0x2713, 0x2714, 0};

ImVec2 operator+(ImVec2 a, ImVec2 b) {
  return {a.x + b.x, a.y + b.y};
}
ImVec2 operator-(ImVec2 a, ImVec2 b) {
  return {a.x - b.x, a.y - b.y};
}

// The colour is clamped first and 0.5 added to round to the nearest step; `alpha` is multiplied in
// after the clamp and must itself lie in 0 to 1. An opacity of 0.5 with alpha 0.5 gives 63.75 +
// 0.5, stored as 64.
ImU32 Col(glm::vec4 c, float alpha = 1.0f) {
  c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
  return IM_COL32(static_cast<int>(c.x * 255.0f + 0.5f), static_cast<int>(c.y * 255.0f + 0.5f),
                  static_cast<int>(c.z * 255.0f + 0.5f),
                  static_cast<int>(c.w * alpha * 255.0f + 0.5f));
}
// Factors below 1 darken and those above 1 brighten, capped at full. Opacity is left alone.
glm::vec4 Shade(glm::vec4 c, float k) {
  return {glm::min(glm::vec3(c) * k, 1.0f), c.w};
}
glm::vec4 Mix(glm::vec4 a, glm::vec4 b, float t) {
  return a + (b - a) * t;
}
// The weights add up to 1, so a grey gives back its own level.
float Luma(glm::vec4 c) {
  return 0.3f * c.x + 0.59f * c.y + 0.11f * c.z;
}
bool Has(const std::string& s, const char* word) {
  return s.find(word) != std::string::npos;
}

std::string Lower(const std::string& s) {
  std::string o = s;
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold.
  for (char& ch : o) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return o;
}

enum class Style { Plain, Panel, Button, Car, Circle, Star, Board, Bar, Arrow, Lock, Check, Icon };

// Finds words anywhere in the lower-cased name, and the first test that matches wins, so the order
// of the tests is part of the behaviour. "progress_bar_bg" is a Bar because that test runs before
// the Panel one that would match "bg". A new word can change sprites that already contain it.
Style StyleOf(const std::string& sprite) {
  if (sprite.empty()) return Style::Plain;
  std::string s = Lower(sprite);
  if (Has(s, "star")) return Style::Star;
  if (Has(s, "lock")) return Style::Lock;
  if (Has(s, "check") || Has(s, "tick")) return Style::Check;
  if (Has(s, "arrow") || Has(s, "exit")) return Style::Arrow;
  if (Has(s, "board") || Has(s, "grid")) return Style::Board;
  if (Has(s, "car") || Has(s, "block") || Has(s, "vehicle") || Has(s, "truck")) return Style::Car;
  if (Has(s, "circle") || Has(s, "coin") || Has(s, "dot") || Has(s, "knob") || Has(s, "handle") ||
      Has(s, "round"))
    return Style::Circle;
  if (Has(s, "bar") || Has(s, "fill") || Has(s, "slider") || Has(s, "track") || Has(s, "progress"))
    return Style::Bar;
  if (Has(s, "panel") || Has(s, "popup") || Has(s, "bg") || Has(s, "background") ||
      Has(s, "frame") || Has(s, "window") || Has(s, "card"))
    return Style::Panel;
  if (Has(s, "button") || Has(s, "btn")) return Style::Button;
  return Style::Icon;
}

// A pleasant colour picked by name, for sprites tinted plain white.
glm::vec4 NameColour(const std::string& name) {
  static const glm::vec4 kPalette[] = {
      {0.93f, 0.33f, 0.27f, 1}, {0.24f, 0.56f, 0.90f, 1}, {0.98f, 0.74f, 0.18f, 1},
      {0.30f, 0.74f, 0.42f, 1}, {0.62f, 0.40f, 0.84f, 1}, {0.15f, 0.72f, 0.74f, 1},
      {0.96f, 0.52f, 0.20f, 1}, {0.86f, 0.36f, 0.62f, 1},
  };
  // An xor-and-multiply hash in unsigned arithmetic, where wrapping is well defined. The same name
  // gets the same colour on every run; reordering or resizing the palette reassigns them.
  unsigned h = 2166136261u;
  for (char ch : name) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  return kPalette[h % (sizeof kPalette / sizeof kPalette[0])];
}

struct Box {
  ImVec2 a, b;  // pixels, top-left and bottom-right
  float w() const { return b.x - a.x; }
  float h() const { return b.y - a.y; }
  ImVec2 c() const { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }
  // A large inset can turn the box inside out; RoundRect then draws nothing.
  Box Inset(float d) const { return {{a.x + d, a.y + d}, {b.x - d, b.y - d}}; }
  Box Offset(float dx, float dy) const { return {{a.x + dx, a.y + dy}, {b.x + dx, b.y + dy}}; }
};

void RoundRect(ImDrawList* dl, const Box& r, ImU32 col, float rad, ImDrawFlags f = 0) {
  if (r.w() <= 0 || r.h() <= 0) return;
  // The radius is capped at half the shorter side, so callers pass an oversized one, such as the
  // full track thickness, to get round ends.
  dl->AddRectFilled(r.a, r.b, col, std::min(rad, std::min(r.w(), r.h()) * 0.5f), f);
}

void Star(ImDrawList* dl, ImVec2 c, float ro, ImU32 col) {
  float ri = ro * 0.45f;
  ImVec2 pts[10];
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart, starting straight up (y grows downwards), alternating between
    // the outer and inner radius.
    float a = -kPi / 2 + i * kPi / 5;
    float r = i % 2 ? ri : ro;
    pts[i] = {c.x + std::cos(a) * r, c.y + std::sin(a) * r};
  }
  ImDrawListFlags keep = dl->Flags;
  // The ten triangles share edges, and smoothing each of them would leave faint seams across the
  // star. Smoothing is turned off for the fill, and the outline drawn afterwards softens the outer
  // edge.
  dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
  for (int i = 0; i < 10; ++i) dl->AddTriangleFilled(c, pts[i], pts[(i + 1) % 10], col);
  dl->Flags = keep;
  dl->AddPolyline(pts, 10, col, ImDrawFlags_Closed, 1.0f);
}

// A car seen from above, its nose at the right (wide) or the top (tall).
void Car(ImDrawList* dl, const Box& r, glm::vec4 body, float alpha, float shadowPx) {
  // The longer side is the car's length; a square box counts as wide, so its nose points right.
  bool wide = r.w() >= r.h();
  float len = wide ? r.w() : r.h(), thick = wide ? r.h() : r.w();
  float rad = thick * 0.28f;
  RoundRect(dl, r.Offset(0, shadowPx), Col({0, 0, 0, 0.28f}, alpha), rad);
  RoundRect(dl, r, Col(Shade(body, 0.72f), alpha), rad);
  RoundRect(dl, r.Inset(thick * 0.05f), Col(body, alpha), rad * 0.9f);
  // Along the car: u from the rear (0) to the nose (1); v across.
  auto sub = [&](float u0, float u1, float v0, float v1) {
    if (wide)
      return Box{{r.a.x + u0 * len, r.a.y + v0 * thick}, {r.a.x + u1 * len, r.a.y + v1 * thick}};
    return Box{{r.a.x + v0 * thick, r.b.y - u1 * len}, {r.a.x + v1 * thick, r.b.y - u0 * len}};
  };
  // Bodies more than 2.5 times as long as they are wide get a cargo box and a cab; 200 by 80 is
  // exactly 2.5 and still a car.
  bool truck = len > thick * 2.5f;
  glm::vec4 glass{0.12f, 0.16f, 0.22f, 1.0f};
  if (truck) {
    RoundRect(dl, sub(0.04f, 0.68f, 0.10f, 0.90f), Col(Shade(body, 1.12f), alpha), rad * 0.5f);
    RoundRect(dl, sub(0.70f, 0.73f, 0.12f, 0.88f), Col(Shade(body, 0.6f), alpha), 0);
    RoundRect(dl, sub(0.80f, 0.90f, 0.16f, 0.84f), Col(glass, alpha), thick * 0.06f);
  } else {
    // Multiplying by this ratio makes a window's length a share of the car's width: 0.42 * unit *
    // len is 0.42 * thick.
    float unit = thick / len;  // keep windows in proportion on long and short cars
    RoundRect(dl, sub(0.62f, 0.62f + 0.42f * unit, 0.16f, 0.84f), Col(glass, alpha), thick * 0.08f);
    RoundRect(dl, sub(0.14f, 0.14f + 0.28f * unit, 0.18f, 0.82f), Col(glass, alpha), thick * 0.08f);
    RoundRect(dl, sub(0.14f + 0.3f * unit, 0.60f, 0.20f, 0.80f), Col(Shade(body, 1.1f), alpha),
              thick * 0.1f);
  }
  glm::vec4 lamp{1.0f, 0.95f, 0.65f, 1.0f};
  RoundRect(dl, sub(0.955f, 0.985f, 0.12f, 0.28f), Col(lamp, alpha), thick * 0.04f);
  RoundRect(dl, sub(0.955f, 0.985f, 0.72f, 0.88f), Col(lamp, alpha), thick * 0.04f);
}

void PaintSlider(ImDrawList* dl, const Box& r, const eng::Slider& sl, glm::vec4 tint, float alpha,
                 bool disabled) {
  using D = eng::Slider::Direction;
  float t = std::clamp(sl.normalizedValue(), 0.0f, 1.0f);
  bool vertical = sl.direction == D::BottomToTop || sl.direction == D::TopToBottom;
  bool reversed = sl.direction == D::RightToLeft || sl.direction == D::TopToBottom;
  float cross = vertical ? r.w() : r.h();
  // The track takes 38% of the rect's short direction, but at least 4 pixels so it stays visible
  // in small windows.
  float th = std::max(4.0f, cross * 0.38f);
  ImVec2 c = r.c();
  Box track = vertical ? Box{{c.x - th / 2, r.a.y}, {c.x + th / 2, r.b.y}}
                       : Box{{r.a.x, c.y - th / 2}, {r.b.x, c.y + th / 2}};
  // A tint that is nearly white counts as no colour chosen and is replaced by amber. PaintToggle
  // does the same with green.
  glm::vec4 fillCol = (tint.x > 0.99f && tint.y > 0.99f && tint.z > 0.99f)
                          ? glm::vec4(0.98f, 0.74f, 0.18f, 1.0f)
                          : tint;
  // A disabled slider gets a grey as bright as its colour, at half opacity.
  if (disabled) fillCol = glm::vec4(glm::vec3(Luma(fillCol)), 0.5f);
  RoundRect(dl, track.Offset(0, 2), Col({0, 0, 0, 0.25f}, alpha), th);
  RoundRect(dl, track, Col({0.16f, 0.19f, 0.25f, 0.92f}, alpha), th);
  Box fill = track;
  ImVec2 knob = c;
  // The fill starts as the whole track and only the edge at the value moves. On a vertical track
  // from y 0 to 200 with t = 0.25, bottom-to-top fills 150 to 200 and top-to-bottom fills 0 to 50.
  // The knob sits on the moving edge.
  if (vertical) {
    float y = reversed ? track.a.y + track.h() * t : track.b.y - track.h() * t;
    (reversed ? fill.b.y : fill.a.y) = y;
    knob.y = y;
  } else {
    float x = reversed ? track.b.x - track.w() * t : track.a.x + track.w() * t;
    (reversed ? fill.a.x : fill.b.x) = x;
    knob.x = x;
  }
  RoundRect(dl, fill, Col(fillCol, alpha), th);
  float kr = std::max(th * 0.95f, cross * 0.42f);
  dl->AddCircleFilled(knob + ImVec2(0, 2), kr, Col({0, 0, 0, 0.3f}, alpha));
  dl->AddCircleFilled(knob, kr, Col({1, 1, 1, 1}, alpha));
  dl->AddCircleFilled(knob, kr * 0.45f, Col(Shade(fillCol, 0.9f), alpha));
}

void PaintToggle(ImDrawList* dl, const Box& r, const eng::Toggle& tog, glm::vec4 tint, float alpha,
                 bool disabled) {
  // A switch sized to the rect's height, at its left.
  float h = std::min(r.h(), r.w() * 0.5f);
  Box sw{{r.a.x, r.c().y - h * 0.5f}, {r.a.x + h * 1.8f, r.c().y + h * 0.5f}};
  glm::vec4 on = (tint.x > 0.99f && tint.y > 0.99f && tint.z > 0.99f)
                     ? glm::vec4(0.30f, 0.78f, 0.42f, 1.0f)
                     : tint;
  glm::vec4 track = tog.isOn ? on : glm::vec4(0.50f, 0.53f, 0.60f, 1.0f);
  if (disabled) track.w *= 0.5f;
  RoundRect(dl, sw, Col(Shade(track, 0.75f), alpha), h);
  RoundRect(dl, sw.Inset(std::max(1.0f, h * 0.06f)), Col(track, alpha), h);
  // The knob's centre stops half a height from either end, where it is concentric with the round
  // cap.
  float kx = tog.isOn ? sw.b.x - h * 0.5f : sw.a.x + h * 0.5f;
  dl->AddCircleFilled({kx, sw.c().y + 1.5f}, h * 0.4f, Col({0, 0, 0, 0.25f}, alpha));
  dl->AddCircleFilled({kx, sw.c().y}, h * 0.4f, Col({1, 1, 1, 1}, alpha));
}

// A sprite's picture, tinted by the widget's colour (a car picture keeps its own colours). Simple
// and filled pictures keep their shape, centred in the rect; a sliced one stretches its middle
// and keeps its corners.
void PaintPicture(ImDrawList* dl, Box r, const SpriteTexture& t, const eng::Image& img, glm::vec4 c,
                  float alpha, bool pressed, bool disabled, float scale) {
  // Only the opacity of the widget's colour is kept here. White leaves the picture's own colours
  // as they are, and grey dims a disabled one.
  if (t.untinted) c = glm::vec4(glm::vec3(disabled ? 0.6f : 1.0f), c.w);
  if (pressed) {
    r = r.Offset(0, std::max(1.0f, 4.0f * scale));
    c = Shade(c, 0.86f);
  }
  const ImU32 col = Col(c, alpha);
  const ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id));
  const float vTop = t.flipped ? 1.0f : 0.0f, vBottom = t.flipped ? 0.0f : 1.0f;
  // Takes v from 0 at the top of the picture to 1 at the bottom and hides the flip, so none of the
  // code below needs to know which way the rows run.
  auto uv = [&](float u, float v) { return ImVec2(u, vTop + (vBottom - vTop) * v); };
  if (img.type == eng::Image::Type::Sliced) {
    // Corners are a third of the picture's shorter side and drawn one texel to a pixel, shrinking
    // when the rect is too small to hold two of them. A 96 by 96 picture has corners of 32; in a
    // 200 by 40 rect they are drawn at 20, the middle row has no height left, and the size test in
    // the loop skips it.
    const float edge = std::min(t.width, t.height) / 3.0f;
    const float px = std::min(edge, std::min(r.w(), r.h()) * 0.5f);
    const float xs[4] = {r.a.x, r.a.x + px, r.b.x - px, r.b.x};
    const float ys[4] = {r.a.y, r.a.y + px, r.b.y - px, r.b.y};
    const float us[4] = {0.0f, edge / t.width, 1.0f - edge / t.width, 1.0f};
    const float vs[4] = {0.0f, edge / t.height, 1.0f - edge / t.height, 1.0f};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
          dl->AddImage(id, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, uv(us[i], vs[j]),
                       uv(us[i + 1], vs[j + 1]), col);
    return;
  }
  // Fitted: the picture's own shape, as large as the rect allows.
  const float aspect = static_cast<float>(t.width) / std::max(t.height, 1);
  float w = r.w(), h = r.h();
  // The side that would overflow decides. A picture of aspect 1.6 in a 100 by 100 rect keeps w =
  // 100, as that is under 160, and gets h = 62.5.
  if (w > h * aspect)
    w = h * aspect;
  else
    h = w / aspect;
  const ImVec2 mid = r.c();
  Box f{{mid.x - w * 0.5f, mid.y - h * 0.5f}, {mid.x + w * 0.5f, mid.y + h * 0.5f}};
  const float round = img.cornerRadius > 0 ? img.cornerRadius * scale : 0.0f;
  if (img.type != eng::Image::Type::Filled) {
    if (round > 0)
      dl->AddImageRounded(id, f.a, f.b, uv(0, 0), uv(1, 1), col, round);
    else
      dl->AddImage(id, f.a, f.b, uv(0, 0), uv(1, 1), col);
    return;
  }
  const float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
  if (amount <= 0.0f) return;
  if (img.fillMethod == eng::Image::FillMethod::Horizontal) {
    dl->AddImage(id, f.a, {f.a.x + f.w() * amount, f.b.y}, uv(0, 0), uv(amount, 1), col);
  } else if (img.fillMethod == eng::Image::FillMethod::Vertical) {
    // Fills from the bottom up. The texture is cut by the same share as the rect, so the picture
    // is revealed rather than squashed.
    dl->AddImage(id, {f.a.x, f.b.y - f.h() * amount}, f.b, uv(0, 1 - amount), uv(1, 1), col);
  } else {
    // A pie from the top, clockwise, cut from the picture.
    const int n = std::max(3, static_cast<int>(64 * amount));
    // Half the diagonal takes the pie out to the picture's corners. Elsewhere it overshoots the
    // edges, where the clip rect cuts it off.
    const float reach = std::sqrt(f.w() * f.w() + f.h() * f.h()) * 0.5f;
    auto corner = [&](float a) {
      ImVec2 p{mid.x + std::cos(a) * reach, mid.y + std::sin(a) * reach};
      return std::pair{p, uv((p.x - f.a.x) / f.w(), (p.y - f.a.y) / f.h())};
    };
    dl->PushClipRect(f.a, f.b, true);
    dl->PushTextureID(id);
    // The texture has to be pushed before this, because the reserved vertices go to the current
    // draw command. The loop must write exactly the three vertices per slice reserved here.
    dl->PrimReserve(n * 3, n * 3);
    const ImVec2 muv = uv(0.5f, 0.5f);
    for (int i = 0; i < n; ++i) {
      auto [p0, uv0] = corner(-kPi / 2 + 2 * kPi * amount * i / n);
      auto [p1, uv1] = corner(-kPi / 2 + 2 * kPi * amount * (i + 1) / n);
      dl->PrimVtx(mid, muv, col);
      dl->PrimVtx(p0, uv0, col);
      dl->PrimVtx(p1, uv1, col);
    }
    dl->PopTextureID();
    dl->PopClipRect();
  }
}

}  // namespace

// Returns true when the atlas was rebuilt. Every ImFont pointer and any texture made from the
// previous atlas are then out of date.
bool UiPainter::LoadFonts(int pixelHeight) {
  float scale = std::max(pixelHeight, 120) / 1080.0f;
  // Small height changes only scale the glyphs that exist. With an atlas built for 1080, a height
  // of 900 is 17% off and keeps it, while 800 is 26% off and rebuilds it.
  if (fontScale_ > 0.0f && std::abs(scale / fontScale_ - 1.0f) < 0.2f) return false;
  fontScale_ = scale;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // Clearing the atlas frees its fonts, so the pointers held in these lists must go with it.
  regular_.clear();
  bold_.clear();
  // Both files are needed; if either is missing, regular and bold text both use the built-in font.
  bool haveTtf = std::ifstream(kFontRegular).good() && std::ifstream(kFontBold).good();
  if (!haveTtf) eng::Log::Warn("[Desktop] {} not found: using the built-in font", kFontRegular);
  // Sizes are added from small to large, which the search in Font depends on.
  for (bool bold : {false, true})
    for (float size : kFontSizes) {
      float px = std::max(8.0f, std::round(size * scale));
      ImFontConfig cfg;
      cfg.OversampleH = 2;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = true;
      ImFont* f = nullptr;
      if (haveTtf) {
        f = io.Fonts->AddFontFromFileTTF(bold ? kFontBold : kFontRegular, px, &cfg, kGlyphs);
      } else {
        cfg.SizePixels = px;
        f = io.Fonts->AddFontDefault(&cfg);
      }
      (bold ? bold_ : regular_).push_back({px, f});
    }
  io.Fonts->Build();
  return true;
}

ImFont* UiPainter::Font(float px, bool bold) const {
  const auto& set = bold ? bold_ : regular_;
  if (set.empty()) return ImGui::GetFont();
  // Takes the first size that is at least 92% of the request, so a glyph is enlarged only
  // slightly. With sizes 22, 32, 46, 66 and 100, a request for 48 uses 46 and one for 60 uses 66.
  // Requests beyond the largest stretch that one.
  for (auto& s : set)
    if (s.px >= px * 0.92f) return s.font;
  return set.back().font;
}

void UiPainter::PaintBackdrop(ImDrawList* dl) {
  ImU32 top = Col({0.11f, 0.17f, 0.30f, 1}), bottom = Col({0.05f, 0.07f, 0.14f, 1});
  dl->AddRectFilledMultiColor({0, 0}, {float(width_), float(height_)}, top, top, bottom, bottom);
}

int UiPainter::Paint(ImDrawList* dl, int width, int height, bool sceneHasCamera) {
  // PaintVideo, PaintMinimap and PaintBackdrop read these members, so they are set before anything
  // is drawn.
  width_ = width;
  height_ = height;
  scale_ = height / 1080.0f;
  const float s = scale_;
  const float H = static_cast<float>(height);
  // Canvas y grows upwards and pixel y downwards, so the rect's max.y becomes the top edge. At a
  // height of 720 the scale is 2/3, and canvas y 900 to 1000 becomes pixels 53.3 to 120.
  auto toBox = [&](const eng::Rect& r) {
    return Box{{r.min.x * s, H - r.max.y * s}, {r.max.x * s, H - r.min.y * s}};
  };
  auto items = eng::UI::DrawList();
  // A screen that brings its own opaque full-screen background needs no backdrop under it
  // (a software rasterizer pays for every full-screen layer).
  bool covered = false;
  // Only the first item is looked at, since it lies beneath all others. Half a pixel of slack
  // absorbs rounding, and a Filled image is ruled out because it may show only part of itself.
  if (!items.empty())
    if (auto* bg = dynamic_cast<const eng::Image*>(items.front().widget)) {
      Box r = toBox(items.front().rect);
      covered = bg->color.w >= 0.99f && items.front().alpha >= 0.99f && r.a.x <= 0.5f &&
                r.a.y <= 0.5f && r.b.x >= width - 0.5f && r.b.y >= height - 0.5f &&
                bg->type != eng::Image::Type::Filled;
    }
  if (!sceneHasCamera && !covered) PaintBackdrop(dl);

  // A playing video fills the screen under the UI (the skip offer sits on top of it).
  for (int i = 0; i < eng::SceneManager::sceneCount(); ++i) {
    eng::Scene* sc = eng::SceneManager::GetSceneAt(i);
    if (!sc) continue;
    for (auto* root : sc->roots())
      for (auto* v : root->GetComponentsInChildren<eng::VideoPlayer>())
        if (v->enabled() && (v->isPlaying() || v->isPaused())) {
          // The first player found that is playing or paused is the one shown; the jump leaves all
          // the nested loops at once.
          PaintVideo(dl, *v);
          goto videoDone;
        }
  }
videoDone:
  PaintMinimap(dl);

  // Looked up once per frame and compared with each widget below; it stays null without a valid
  // pointer position.
  const eng::PointerHandler* hovered = hoverValid_ ? eng::UI::HandlerAt(hover_) : nullptr;
  int drawn = 0;
  for (const auto& it : items) {
    if (!it.widget || it.alpha <= 0.001f) continue;
    Box r = toBox(it.rect);
    Box clip = toBox(it.clip);
    // Empty, transparent and fully clipped items are dropped before the clip rect is pushed, so
    // these early exits have nothing to pop.
    if (r.w() <= 0.5f || r.h() <= 0.5f) continue;
    if (r.b.x < clip.a.x || r.a.x > clip.b.x || r.b.y < clip.a.y || r.a.y > clip.b.y) continue;
    // Every way out of the loop body from here on must pop this clip rect, or it would carry over
    // to the widgets after it.
    dl->PushClipRect(clip.a, clip.b, true);
    const float alpha = it.alpha;
    eng::GameObject* go = it.widget->gameObject();
    // Counted before the kind of widget is known, so an empty text or an image with a clear colour
    // is included in the result.
    ++drawn;

    // Interactable look of the widget this graphic belongs to.
    // The widget is the nearest selectable at or above the graphic, as for hits.
    const eng::Selectable* sel = nullptr;
    // The climb ends at the nearest Canvas, after that object itself has been checked, so a
    // selectable outside the canvas does not affect its graphics.
    for (eng::GameObject* g = go; g && !sel; g = g->parent()) {
      sel = g->GetComponent<eng::Selectable>();
      if (g->GetComponent<eng::Canvas>()) break;
    }
    bool disabled = sel && !sel->IsInteractable();
    bool pressed = false, hover = false;
    if (sel && !disabled) {
      // The cast moves to the PointerHandler base, so that the addresses compared here refer to
      // the same base object.
      auto* h = static_cast<const eng::PointerHandler*>(sel);
      pressed = std::find(pressed_.begin(), pressed_.end(), h) != pressed_.end();
      hover = !pressed && hovered == h;
    } else if (!sel && hovered && !dynamic_cast<const eng::ScrollRect*>(hovered)) {
      // A tile that takes the pointer itself (a puzzle block): lit while the mouse is over it.
      for (eng::GameObject* g = go; g && !hover; g = g->parent()) {
        for (auto& c : g->components())
          hover = hover || dynamic_cast<const eng::PointerHandler*>(c.get()) == hovered;
        if (g->GetComponent<eng::Canvas>()) break;
      }
    }

    if (auto* text = dynamic_cast<const eng::Text*>(it.widget)) {
      glm::vec4 c = text->color;
      if (disabled) c.w *= 0.5f;
      // A typing caret: a bar after the text, on for half of each second.
      const bool caretOn = text->caret && std::fmod(ImGui::GetTime(), 1.0) < 0.5;
      auto drawCaret = [&](float x, float top, float height) {
        // The caret is drawn one of its own widths to the right of x, which leaves a gap after the
        // last letter.
        const float w = std::max(2.0f, height * 0.08f);
        dl->AddRectFilled({x + w, top}, {x + 2 * w, top + height}, Col(c, alpha));
      };
      // Empty text has no lines to hang a caret on, so it is placed by the alignment alone.
      // Right-aligned it starts 0.2 of the font size inside the edge, enough for its gap and bar
      // of 0.08 each.
      if (text->text.empty()) {
        if (caretOn) {
          const float px = std::max(6.0f, text->fontSize * s);
          const float x = text->alignment == eng::Text::Align::Left    ? r.a.x
                          : text->alignment == eng::Text::Align::Right ? r.b.x - px * 0.2f
                                                                       : r.c().x;
          drawCaret(x, r.c().y - px * 0.5f, px);
        }
        dl->PopClipRect();
        continue;
      }
      float px = std::max(6.0f, text->fontSize * s);
      const float minPx = px * 0.45f;
      // Wrap to the rect, shrinking until the lines fit its height.
      struct LineSpan {
        const char *b, *e;
      };
      std::vector<LineSpan> lines;
      ImFont* font = nullptr;
      float lineH = 0.0f;
      // Each round wraps the text afresh at the current size and shrinks by 10% if it does not
      // fit. The next size may not fall below 45% of the start: seven shrinks reach 0.478, an
      // eighth would reach 0.43, so the loop settles within its ten rounds. Text that still does
      // not fit is drawn at that last size.
      for (int attempt = 0; attempt < 10; ++attempt) {
        font = Font(px, text->bold);
        lineH = px * 1.1f;
        lines.clear();
        const char* p = text->text.c_str();
        const char* end = p + text->text.size();
        bool tooWide = false;
        float wrapW = std::max(r.w(), 1.0f);
        while (p < end) {
          const char* nl = std::find(p, end, '\n');
          const char* q = p;
          // Keeps a blank line for two newlines in a row. A single newline at the very end adds no
          // line.
          if (q == nl) lines.push_back({q, q});
          while (q < nl) {
            // The wrap function takes a scale factor relative to the font's atlas size, not a
            // pixel size.
            const char* cut = font->CalcWordWrapPositionA(px / font->FontSize, q, nl, wrapW);
            // Moves on by at least one byte; otherwise a rect narrower than one letter would loop
            // forever.
            if (cut == q) cut = q + 1;
            // Spaces around a break are dropped from both lines, so they do not push centred or
            // right-aligned text off its place.
            const char* e = cut;
            while (e > q && e[-1] == ' ') --e;
            // A single word wider than the rect also asks for a smaller size, with 2% of slack for
            // rounding.
            if (font->CalcTextSizeA(px, FLT_MAX, 0, q, e).x > wrapW * 1.02f) tooWide = true;
            lines.push_back({q, e});
            q = cut;
            while (q < nl && *q == ' ') ++q;
          }
          p = nl < end ? nl + 1 : end;
        }
        float total = lineH * lines.size();
        if ((total <= r.h() * 1.05f && !tooWide) || px * 0.9f < minPx) break;
        px *= 0.9f;
      }
      // Centres the block of lines on the rect, plus half the gap between line height and letter
      // size. Two lines at 20 pixels have a line height of 22, so around y = 100 the first starts
      // at 100 - 22 + 1 = 79.
      float y = r.c().y - lineH * lines.size() * 0.5f + (lineH - px) * 0.5f;
      // Only light text gets a shadow; under dark letters it would just blur them.
      bool shadow = Luma(c) > 0.55f;
      for (auto& ln : lines) {
        float w = font->CalcTextSizeA(px, FLT_MAX, 0, ln.b, ln.e).x;
        float x = text->alignment == eng::Text::Align::Left    ? r.a.x
                  : text->alignment == eng::Text::Align::Right ? r.b.x - w
                                                               : r.c().x - w * 0.5f;
        if (shadow)
          dl->AddText(font, px, {x, y + std::max(1.0f, px * 0.06f)},
                      Col({0.0f, 0.0f, 0.0f, 0.35f * c.w}, alpha), ln.b, ln.e);
        dl->AddText(font, px, {x, y}, Col(c, alpha), ln.b, ln.e);
        if (caretOn && &ln == &lines.back()) drawCaret(x + w, y, px);
        y += lineH;
      }
      dl->PopClipRect();
      continue;
    }

    auto* img = dynamic_cast<const eng::Image*>(it.widget);
    if (!img) {
      dl->PopClipRect();
      continue;
    }
    // A slider or toggle's own graphic shows its value.
    if (auto* sl = go ? go->GetComponent<eng::Slider>() : nullptr) {
      PaintSlider(dl, r, *sl, img->color, alpha, disabled);
      dl->PopClipRect();
      continue;
    }
    if (auto* tog = go ? go->GetComponent<eng::Toggle>() : nullptr) {
      PaintToggle(dl, r, *tog, img->color, alpha, disabled);
      dl->PopClipRect();
      continue;
    }
    // A sprite with a picture (a file of that name, a car) draws the picture.
    if (const SpriteTexture* pic =
            sprites_ && !img->sprite.empty() ? sprites_->Find(img->sprite) : nullptr) {
      glm::vec4 tint = img->color;
      // A disabled look goes 60% of the way to grey, then down to 80% brightness and 60% opacity.
      // Pure red has a luma of 0.3, so its red becomes 0.58 * 0.8 = 0.464 and the other channels
      // 0.18 * 0.8 = 0.144.
      if (disabled)
        tint = glm::vec4(glm::vec3(Mix(tint, glm::vec4(Luma(tint)), 0.6f)) * 0.8f, tint.w * 0.6f);
      if (hover) tint = Shade(tint, 1.07f);
      if (tint.w > 0.001f) PaintPicture(dl, r, *pic, *img, tint, alpha, pressed, disabled, s);
      dl->PopClipRect();
      continue;
    }
    Style style = StyleOf(img->sprite);
    glm::vec4 c = img->color;
    // Plain white cars and buttons take a colour from their name, so different sprites can be told
    // apart. Other styles stay white.
    if (!img->sprite.empty() && c.x > 0.99f && c.y > 0.99f && c.z > 0.99f &&
        (style == Style::Car || style == Style::Button))
      c = glm::vec4(glm::vec3(NameColour(img->sprite)), c.w);
    if (disabled) c = glm::vec4(glm::vec3(Mix(c, glm::vec4(Luma(c)), 0.6f)) * 0.8f, c.w * 0.6f);
    if (hover) c = Shade(c, 1.07f);
    if (c.w <= 0.001f) {
      dl->PopClipRect();
      continue;
    }
    // Something that covers the screen gets no default corner rounding, and as a panel no shadow
    // or border, since all of these would show at the screen's edges.
    const bool fullScreen = r.w() >= width * 0.98f && r.h() >= height * 0.98f;
    float minSide = std::min(r.w(), r.h());
    float rad = img->cornerRadius > 0 ? img->cornerRadius * s : 0.0f;
    // A radius set on the image wins over these defaults, which depend on the style.
    if (img->cornerRadius <= 0 && !fullScreen) {
      switch (style) {
        case Style::Panel:
          rad = 28 * s;
          break;
        case Style::Button:
          rad = std::min(r.h() * 0.3f, 26 * s);
          break;
        case Style::Board:
          rad = 26 * s;
          break;
        case Style::Bar:
          rad = minSide * 0.5f;
          break;
        case Style::Icon:
          rad = minSide * 0.22f;
          break;
        default:
          break;
      }
    }

    // A filled image shows only its filled part.
    bool clipped = false;
    if (img->type == eng::Image::Type::Filled) {
      float f = std::clamp(img->fillAmount, 0.0f, 1.0f);
      if (f <= 0.0f) {
        dl->PopClipRect();
        continue;
      }
      // A radial fill is drawn as a plain pie and skips the style drawing below.
      if (img->fillMethod == eng::Image::FillMethod::Radial360) {
        // A pie from the top, clockwise.
        ImVec2 ctr = r.c();
        float rr = minSide * 0.5f;
        // The centre must be the first point: ImGui fills a path as a fan from its first point, so
        // a pie larger than half a turn, which is not convex, still fills correctly.
        dl->PathLineTo(ctr);
        int n = std::max(3, static_cast<int>(48 * f));
        for (int i = 0; i <= n; ++i) {
          float a = -kPi / 2 + 2 * kPi * f * i / n;
          dl->PathLineTo({ctr.x + std::cos(a) * rr, ctr.y + std::sin(a) * rr});
        }
        ImDrawListFlags keep = dl->Flags;
        dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
        dl->PathFillConvex(Col(c, alpha));
        dl->Flags = keep;
        dl->PopClipRect();
        continue;
      }
      // The style is drawn at full size and cut by a second clip rect, so corners and highlights
      // stay in place while the fill grows. `clipped` records that an extra pop is due.
      Box part = r;
      if (img->fillMethod == eng::Image::FillMethod::Horizontal) {
        part.b.x = r.a.x + r.w() * f;
      } else {
        part.a.y = r.b.y - r.h() * f;
      }
      dl->PushClipRect(part.a, part.b, true);
      clipped = true;
    }

    const float shadowPx = std::max(2.0f, 6.0f * s);
    const ImU32 shadowCol = Col({0, 0, 0, 0.25f * c.w}, alpha);
    switch (style) {
      case Style::Plain:
        RoundRect(dl, r, Col(c, alpha), rad);
        break;
      case Style::Panel:
        if (!fullScreen) RoundRect(dl, r.Offset(0, shadowPx * 1.5f), shadowCol, rad);
        RoundRect(dl, r, Col(c, alpha), rad);
        RoundRect(dl, Box{r.a, {r.b.x, r.a.y + std::min(r.h() * 0.4f, 60 * s)}},
                  Col({1, 1, 1, 0.06f}, alpha), rad, ImDrawFlags_RoundCornersTop);
        if (!fullScreen)
          dl->AddRect(r.a, r.b, Col(Shade(c, c.x + c.y + c.z > 1.5f ? 0.82f : 1.6f), alpha), rad, 0,
                      std::max(1.0f, 2.5f * s));
        break;
      case Style::Button:
      case Style::Icon: {
        // The visible thickness below the button's face: 7% of the height within limits, so 7
        // pixels for a button 100 high at scale 1.
        float lip = std::clamp(r.h() * 0.07f, 2.0f, 8.0f * s + 1.0f);
        Box face = r;
        // Pressed, the face drops by the full lip and covers the place where the lip was, so the
        // button seems to sink while its lower edge stays put.
        if (pressed) {
          face = r.Offset(0, lip);
          c = Shade(c, 0.86f);
        } else {
          RoundRect(dl, r.Offset(0, lip + shadowPx * 0.5f), shadowCol, rad);
          RoundRect(dl, r.Offset(0, lip), Col(Shade(c, 0.68f), alpha), rad);
        }
        RoundRect(dl, face, Col(c, alpha), rad);
        RoundRect(dl, Box{face.a, {face.b.x, face.a.y + face.h() * 0.46f}},
                  Col({1, 1, 1, 0.16f}, alpha), rad, ImDrawFlags_RoundCornersTop);
        break;
      }
      case Style::Board:
        RoundRect(dl, r.Offset(0, shadowPx * 1.5f), shadowCol, rad);
        RoundRect(dl, r, Col(Shade(c, 0.7f), alpha), rad);
        RoundRect(dl, r.Inset(std::max(3.0f, minSide * 0.025f)), Col(c, alpha), rad * 0.8f);
        break;
      case Style::Bar:
        RoundRect(dl, r, Col(c, alpha), rad);
        RoundRect(dl, Box{r.a, {r.b.x, r.a.y + r.h() * 0.45f}}, Col({1, 1, 1, 0.15f}, alpha), rad,
                  ImDrawFlags_RoundCornersTop);
        break;
      case Style::Car:
        if (pressed) c = Shade(c, 1.15f);
        Car(dl, r, c, alpha, shadowPx);
        break;
      case Style::Circle: {
        float rr = minSide * 0.5f;
        dl->AddCircleFilled(r.c() + ImVec2(0, shadowPx * 0.6f), rr, shadowCol);
        dl->AddCircleFilled(r.c(), rr, Col(Shade(c, 0.75f), alpha));
        dl->AddCircleFilled(r.c(), rr * 0.84f, Col(c, alpha));
        dl->AddCircleFilled(r.c() - ImVec2(rr * 0.22f, rr * 0.22f), rr * 0.3f,
                            Col({1, 1, 1, 0.22f}, alpha));
        break;
      }
      case Style::Star:
        Star(dl, r.c() + ImVec2(0, shadowPx * 0.5f), minSide * 0.5f, shadowCol);
        Star(dl, r.c(), minSide * 0.5f, Col(c, alpha));
        break;
      case Style::Arrow: {
        ImVec2 m = r.c();
        float hw = r.w() * 0.42f, hh = r.h() * 0.42f;
        // Like the cars, an arrow points right in a wide rect and up in a tall one.
        if (r.w() >= r.h()) {
          dl->AddTriangleFilled({m.x - hw, m.y - hh}, {m.x + hw, m.y}, {m.x - hw, m.y + hh},
                                Col(c, alpha));
        } else {
          dl->AddTriangleFilled({m.x - hw, m.y + hh}, {m.x, m.y - hh}, {m.x + hw, m.y + hh},
                                Col(c, alpha));
        }
        break;
      }
      case Style::Lock: {
        Box body{{r.a.x + r.w() * 0.18f, r.a.y + r.h() * 0.45f}, {r.b.x - r.w() * 0.18f, r.b.y}};
        // With y growing downwards, the arc from pi to 2 pi is the upper half of the circle, which
        // makes the shackle.
        dl->PathArcTo({r.c().x, r.a.y + r.h() * 0.42f}, r.w() * 0.24f, kPi, 2 * kPi, 16);
        dl->PathStroke(Col(Shade(c, 0.8f), alpha), 0, std::max(2.0f, r.w() * 0.1f));
        RoundRect(dl, body, Col(c, alpha), r.w() * 0.12f);
        dl->AddCircleFilled({r.c().x, body.c().y}, r.w() * 0.07f, Col(Shade(c, 0.5f), alpha));
        break;
      }
      case Style::Check: {
        ImVec2 pts[3] = {{r.a.x + r.w() * 0.15f, r.a.y + r.h() * 0.55f},
                         {r.a.x + r.w() * 0.42f, r.a.y + r.h() * 0.8f},
                         {r.a.x + r.w() * 0.88f, r.a.y + r.h() * 0.22f}};
        dl->AddPolyline(pts, 3, Col(c, alpha), 0, std::max(2.0f, minSide * 0.14f));
        break;
      }
    }
    // Pops the fill's clip rect first and then the widget's, the reverse of how they were pushed.
    if (clipped) dl->PopClipRect();
    dl->PopClipRect();
  }
  // Particles go over all widgets but under the focus ring.
  PaintUiParticles(dl, s, H);
  if (focus_) {
    // The keyboard focus: a ring just outside the widget.
    eng::Rect fr = focus_->gameObject()->GetComponent<eng::RectTransform>()
                       ? focus_->gameObject()->GetComponent<eng::RectTransform>()->WorldRect()
                       : eng::Rect{};
    Box b = toBox(fr);
    if (b.w() > 1.0f && b.h() > 1.0f) {
      const float t = std::max(2.0f, 6.0f * s);
      // The line is centred one thickness outside the widget, so a gap of half a thickness stays
      // between them.
      dl->AddRect({b.a.x - t, b.a.y - t}, {b.b.x + t, b.b.y + t}, IM_COL32(255, 214, 64, 255),
                  std::min(b.h(), b.w()) * 0.25f, 0, t);
    }
  }
  return drawn;
}

// The scene is computed from the player's time alone, with nothing carried from frame to frame, so
// a paused video holds still.
void UiPainter::PaintVideo(ImDrawList* dl, const eng::VideoPlayer& v) {
  const float W = static_cast<float>(width_), H = static_cast<float>(height_), s = scale_;
  const float t = static_cast<float>(v.time());
  // At least one second, since the length is divided by below.
  const float len = static_cast<float>(std::max(v.length, 1.0));
  // Rises over the first 0.8 seconds and falls over the last 0.8; 0.4 seconds in it is 0.5. The
  // black cover at the end of this function uses what is missing from 1.
  const float fade = std::clamp(std::min(t / 0.8f, (len - t) / 0.8f), 0.0f, 1.0f);
  // Dusk over the city: sky, skyline, a road with moving dashes and a car crossing.
  ImU32 top = Col({0.08f, 0.09f, 0.22f, 1}), mid = Col({0.62f, 0.30f, 0.36f, 1});
  dl->AddRectFilledMultiColor({0, 0}, {W, H * 0.62f}, top, top, mid, mid);
  dl->AddRectFilled({0, H * 0.62f}, {W, H}, Col({0.10f, 0.10f, 0.13f, 1}));
  for (int i = 0; i < 18; ++i) {
    float bx = std::fmod(i * 157.0f * s - t * 20.0f * s + W * 2, W + 200 * s) - 100 * s;
    // Heights of 120 to 339 and widths of 90 to 169 units derive from the index, so the buildings
    // look varied yet keep their shape from frame to frame.
    float bh = (120 + (i * 73) % 220) * s, bw = (90 + (i * 41) % 80) * s;
    dl->AddRectFilled({bx, H * 0.62f - bh}, {bx + bw, H * 0.62f}, Col({0.13f, 0.12f, 0.22f, 1}));
    for (int w = 0; w < 4; ++w)
      if ((i + w) % 3)
        dl->AddRectFilled({bx + bw * 0.2f, H * 0.62f - bh + (20 + w * 36) * s},
                          {bx + bw * 0.4f, H * 0.62f - bh + (36 + w * 36) * s},
                          Col({1.0f, 0.85f, 0.45f, 0.55f}));
  }
  dl->AddRectFilled({0, H * 0.74f}, {W, H * 0.92f}, Col({0.20f, 0.20f, 0.24f, 1}));
  float dash = 160 * s;
  // Starts up to one dash and gap left of the screen, so dashes slide out at the edge instead of
  // popping.
  for (float x = -std::fmod(t * 600 * s, dash * 2); x < W; x += dash * 2)
    dl->AddRectFilled({x, H * 0.826f}, {x + dash, H * 0.834f}, Col({0.95f, 0.85f, 0.35f, 1}));
  // Runs from 300 units left of the screen to 300 beyond its right edge. The car is 260 long, so
  // it is out of sight when it jumps back.
  float carX = std::fmod(t * 380 * s, W + 600 * s) - 300 * s;
  Box car{{carX, H * 0.765f}, {carX + 260 * s, H * 0.815f}};
  Car(dl, car, {0.90f, 0.18f, 0.16f, 1}, 1.0f, 6 * s);

  const char* title = "TIGHTSPOT";
  const char* lines[] = {"Every city has its tight spots.", "Drive them. Park them.",
                         "Slide them out of the way."};
  float phase = t / len;
  ImFont* big = Font(130 * s, true);
  float tp = std::min(1.0f, t / 1.5f);
  // Grows from 70% to full size over 1.5 seconds, quickly at first and then slowing. Halfway, tp =
  // 0.5 gives 0.7 + 0.3 * 0.75 = 0.925.
  float titlePx = 130 * s * (0.7f + 0.3f * (1 - (1 - tp) * (1 - tp)));
  ImVec2 ts = big->CalcTextSizeA(titlePx, FLT_MAX, 0, title);
  ImVec2 tpos{(W - ts.x) * 0.5f, H * 0.22f};
  dl->AddText(big, titlePx, tpos + ImVec2(0, 5 * s), Col({0, 0, 0, 0.5f}, tp), title);
  dl->AddText(big, titlePx, tpos, Col({1.0f, 0.86f, 0.25f, 1}, tp), title);
  // Each line has a third of the running time. The cap keeps the index valid when the phase
  // reaches 1.
  int which = std::min(2, static_cast<int>(phase * 3));
  float local = phase * 3 - which;
  // Fades in over the first quarter of the line's time and out over the last.
  float la = std::clamp(std::min(local * 4, (1 - local) * 4), 0.0f, 1.0f);
  ImFont* f = Font(48 * s, false);
  ImVec2 ls = f->CalcTextSizeA(48 * s, FLT_MAX, 0, lines[which]);
  dl->AddText(f, 48 * s, {(W - ls.x) * 0.5f, H * 0.44f}, Col({1, 1, 1, 0.95f}, la), lines[which]);
  // Progress along the bottom edge.
  dl->AddRectFilled({0, H - 6 * s}, {W * std::clamp(phase, 0.0f, 1.0f), H},
                    Col({1.0f, 0.86f, 0.25f, 0.8f}));
  if (fade < 1.0f) dl->AddRectFilled({0, 0}, {W, H}, Col({0, 0, 0, 1 - fade}));
}

void UiPainter::PaintMinimap(ImDrawList* dl) {
  platform::Minimap* map = platform::Minimap::Active();
  if (!map) return;
  const float s = scale_, H = static_cast<float>(height_), W = static_cast<float>(width_);
  Box r;
  // A RectTransform on the map decides its place; without one it is a square in the top right
  // corner, sized as a share of the screen height between 10% and 60%.
  if (auto* rt = map->GetComponent<eng::RectTransform>()) {
    eng::Rect wr = rt->WorldRect();
    r = {{wr.min.x * s, H - wr.max.y * s}, {wr.max.x * s, H - wr.min.y * s}};
  } else {
    float side = std::clamp(map->sizeFraction, 0.1f, 0.6f) * H;
    float margin = 28 * s;
    r = {{W - side - margin, margin}, {W - margin, margin + side}};
  }
  if (r.w() < 8 || r.h() < 8) return;
  float rad = std::min(r.w(), r.h()) * 0.12f;
  RoundRect(dl, r.Offset(0, 6 * s), Col({0, 0, 0, 0.3f}), rad);
  RoundRect(dl, r, Col(map->background), rad);
  dl->PushClipRect(r.a, r.b, true);
  ImVec2 c = r.c();
  float half = std::min(r.w(), r.h()) * 0.5f;
  // Map coordinates run from -1 to 1 across the shorter side with y upwards, so (0, 1) lands at
  // the top centre of a square map.
  auto toPx = [&](glm::vec2 m) { return ImVec2(c.x + m.x * half, c.y - m.y * half); };
  for (const auto& b : map->Blips()) {
    glm::vec4 col = b.color;
    // Blips stay nearly opaque even when their own colour is faint.
    col.w = std::max(col.w, 0.9f);
    switch (b.kind) {
      case platform::Minimap::Blip::Kind::Rect: {
        // The box's own axes in map space, the second a quarter turn counter-clockwise from the
        // first; at angle 0 they are (1, 0) and (0, 1).
        glm::vec2 ax{std::cos(b.angle), std::sin(b.angle)}, ay{-ax.y, ax.x};
        glm::vec2 hx = ax * b.halfSize.x, hy = ay * b.halfSize.y;
        // Clockwise on screen (y down): corners in counter-clockwise map order.
        ImVec2 pts[4] = {toPx(b.center - hx - hy), toPx(b.center - hx + hy),
                         toPx(b.center + hx + hy), toPx(b.center + hx - hy)};
        dl->AddConvexPolyFilled(pts, 4, Col(col));
        break;
      }
      case platform::Minimap::Blip::Kind::Disc:
        // A lower limit on the radius keeps small discs visible.
        dl->AddCircleFilled(toPx(b.center), std::max(3.0f * s + 1, b.halfSize.x * half), Col(col));
        break;
      case platform::Minimap::Blip::Kind::Target: {
        // `f` points ahead and `rt` to its right. The notch `m` makes the arrowhead concave, so it
        // is filled as two triangles that meet along the line from tip to notch.
        glm::vec2 f{std::cos(b.angle), std::sin(b.angle)}, rt{f.y, -f.x};
        float k = std::max(b.halfSize.x, 0.05f);
        ImVec2 tip = toPx(b.center + f * k), l = toPx(b.center - f * k * 0.7f - rt * k * 0.75f),
               m = toPx(b.center - f * k * 0.35f),
               rr = toPx(b.center - f * k * 0.7f + rt * k * 0.75f);
        dl->AddTriangleFilled(tip, rr, m, Col({1, 1, 1, 1}));
        dl->AddTriangleFilled(tip, m, l, Col({1, 1, 1, 1}));
        dl->AddPolyline(std::array<ImVec2, 4>{tip, rr, m, l}.data(), 4, Col({0.1f, 0.1f, 0.1f, 1}),
                        ImDrawFlags_Closed, std::max(1.0f, 2 * s));
        break;
      }
    }
  }
  dl->PopClipRect();
  // Drawn after the clip is popped, so the outer half of the border is not cut away.
  dl->AddRect(r.a, r.b, Col({1, 1, 1, 0.85f}), rad, 0, std::max(2.0f, 4 * s));
}

void UiPainter::PaintOverlay(ImDrawList* dl, const FrameStats& st) {
  // Below half scale the text stops shrinking, so the figures stay readable in a small window.
  const float s = std::max(scale_, 0.5f);
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "%.0f fps  frame %.2f ms\nlogic %.2f ms  render %.2f ms\n"
                "shapes %d  widgets %d  components %d",
                st.fps, st.frameMs, st.logicMs, st.renderMs, st.shapes, st.widgets, st.components);
  ImFont* f = Font(26 * s, false);
  float px = 26 * s;
  ImVec2 sz = f->CalcTextSizeA(px, FLT_MAX, 0, buf);
  ImVec2 a{16 * s, 16 * s};
  // The box is 24 by 16 units larger than the text and the text starts at half of that, which
  // centres it.
  dl->AddRectFilled(a, a + sz + ImVec2(24 * s, 16 * s), Col({0, 0, 0, 0.6f}), 10 * s);
  dl->AddText(f, px, a + ImVec2(12 * s, 8 * s), Col({0.7f, 1.0f, 0.7f, 1}), buf);
}

}  // namespace desktop
