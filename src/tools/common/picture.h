#pragma once
// A small RGB picture for the designers' tools: filled shapes, text in stb's small font, and
// saving as PNG. Coordinates are pixels, y down; anything outside the picture is clipped.

#include <cstddef>
#include <string>
#include <vector>

namespace tools {

struct Rgb {
  unsigned char r, g, b;
};

struct P2 {
  float x, y;
};

class Picture {
 public:
  Picture(int w, int h, Rgb ground);

  int width() const { return w_; }
  int height() const { return h_; }

  void Fill(Rgb c);
  // The rectangle [x0, x1) x [y0, y1).
  void FillRect(int x0, int y0, int x1, int y1, Rgb c);
  void Dot(int x, int y, Rgb c);
  // A convex polygon.
  void Poly(const std::vector<P2>& p, Rgb c);
  void Line(P2 a, P2 b, Rgb c, float width = 1.5f);
  void Outline(const std::vector<P2>& p, Rgb c, float width);
  void Disc(P2 centre, float r, Rgb c);
  // Text with its top left at (x, y), in stb's small font scaled up.
  void Text(float x, float y, const std::string& s, Rgb c, float scale = 2.0f);
  // Text with a dark halo, so it reads on any ground.
  void Label(float x, float y, const std::string& s, Rgb c, float scale = 2.0f);
  static float TextWidth(const std::string& s, float scale = 2.0f);
  bool Save(const std::string& path) const;

 private:
  void Set(std::size_t i, Rgb c) {
    px_[i] = c.r;
    px_[i + 1] = c.g;
    px_[i + 2] = c.b;
  }
  int w_, h_;
  std::vector<unsigned char> px_;
};

}  // namespace tools
