/*
 * Draws filled shapes, lines and text into an RGB buffer in memory and saves it as a PNG. Shapes
 * and text end in Dot, which drops pixels outside the picture, while FillRect clips its bounds up
 * front, so callers may pass coordinates beyond the edges. Line builds on Poly and Disc, Outline
 * on Line, and Label on Text. Pixels take three bytes each, row after row.
 */
#include "tools/common/picture.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <stb_easy_font.h>
// C linkage does not check argument types when linking, so this has to match the library's own
// declaration.
int stbi_write_png(char const* filename, int w, int h, int comp, const void* data,
                   int stride_in_bytes);
}

namespace tools {

// A width or height below 1 becomes 1, so the buffer is never empty.
Picture::Picture(int w, int h, Rgb ground)
    : w_(std::max(w, 1)), h_(std::max(h, 1)), px_(static_cast<std::size_t>(w_) * h_ * 3, 0) {
  Fill(ground);
}

void Picture::Fill(Rgb c) {
  for (std::size_t i = 0; i < px_.size(); i += 3) Set(i, c);
}

// x1 and y1 are exclusive: (2, 2, 5, 4) fills 3 by 2 pixels.
void Picture::FillRect(int x0, int y0, int x1, int y1, Rgb c) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, w_), y1 = std::min(y1, h_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Set((static_cast<std::size_t>(y) * w_ + x) * 3, c);
}

void Picture::Dot(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  Set((static_cast<std::size_t>(y) * w_ + x) * 3, c);
}

void Picture::Poly(const std::vector<P2>& p, Rgb c) {
  if (p.empty()) return;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const P2& q : p) {
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(w_ - 1, static_cast<int>(std::ceil(x1)));
  const int iy1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // A pixel is painted unless its centre lies left of one edge and right of another. This
      // works for either winding, but only for convex shapes.
      bool pos = false, neg = false;
      for (std::size_t i = 0; i < p.size(); ++i) {
        const P2 a = p[i], b = p[(i + 1) % p.size()];
        const float cr = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        pos = pos || cr > 0;
        neg = neg || cr < 0;
      }
      if (!(pos && neg)) Dot(x, y, c);
    }
}

void Picture::Line(P2 a, P2 b, Rgb c, float width) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  // Avoids dividing by a length near zero below.
  if (len < 1e-3f) return Disc(a, width, c);
  // Half the width along the normal: from (0, 0) to (10, 0) with width 2 the offset is (0, 1).
  const float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
  Poly({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
}

void Picture::Outline(const std::vector<P2>& p, Rgb c, float width) {
  for (std::size_t i = 0; i < p.size(); ++i) Line(p[i], p[(i + 1) % p.size()], c, width);
}

void Picture::Disc(P2 centre, float r, Rgb c) {
  for (int y = static_cast<int>(centre.y - r - 1); y <= centre.y + r + 1; ++y)
    for (int x = static_cast<int>(centre.x - r - 1); x <= centre.x + r + 1; ++x) {
      const float dx = x + 0.5f - centre.x, dy = y + 0.5f - centre.y;
      if (dx * dx + dy * dy <= r * r) Dot(x, y, c);
    }
}

void Picture::Text(float x, float y, const std::string& s, Rgb c, float scale) {
  // Far more than stb needs per character (about 270 bytes on average, more for some).
  std::vector<char> buf(s.size() * 1200 + 64);
  std::string text = s;
  const int quads =
      stb_easy_font_print(0, 0, text.data(), nullptr, buf.data(), static_cast<int>(buf.size()));
  for (int q = 0; q < quads; ++q) {
    const float* v = reinterpret_cast<const float*>(buf.data() + q * 64);
    // A vertex takes 16 bytes, so v[8] and v[9] belong to the third one, the corner opposite the
    // first.
    const float qx0 = v[0], qy0 = v[1], qx1 = v[8], qy1 = v[9];
    for (int py = static_cast<int>(y + qy0 * scale); py < y + qy1 * scale; ++py)
      for (int px = static_cast<int>(x + qx0 * scale); px < x + qx1 * scale; ++px) Dot(px, py, c);
  }
}

void Picture::Label(float x, float y, const std::string& s, Rgb c, float scale) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) Text(x + dx, y + dy, s, {10, 10, 14}, scale);
  // Drawn last, so that it covers the dark copies shifted by one pixel in eight directions.
  Text(x, y, s, c, scale);
}

float Picture::TextWidth(const std::string& s, float scale) {
  std::string t = s;
  return stb_easy_font_width(t.data()) * scale;
}

bool Picture::Save(const std::string& path) const {
  return stbi_write_png(path.c_str(), w_, h_, 3, px_.data(), w_ * 3) != 0;
}

}  // namespace tools
