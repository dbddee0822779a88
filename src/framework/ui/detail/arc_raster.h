#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace parvola::ui::detail {

/// Draws an antialiased arc with round caps on a square of solid background
/// into an opaque image of device pixels, and from one arc to the next
/// redraws only the pixels that change.
///
/// The ring the arc runs on never moves, so everything that depends on a
/// pixel's place alone (its angle, its distance from the centre, how much of
/// it the ring covers) is worked out once per geometry. An arc is then the
/// pixels of the ring between its tail and its head plus a disc at each end;
/// when the arc moves, only pixels near its old and new ends can change, so
/// a step looks at those and at nothing else. A pixel's coverage is the
/// fraction of it inside the shape (a one-pixel ramp across each edge),
/// and its colour the background mixed with the arc's colour by that much.
class ArcRaster {
 public:
  /// The square and the ring, in logical pixels, and the scale to device
  /// pixels.
  struct Geometry {
    double side = 48;      // the square
    double diameter = 40;  // the arc's outer diameter, stroke included
    double stroke = 4;     // the arc's width
    double scale = 1;      // device pixels per logical pixel
    bool operator==(const Geometry&) const = default;
  };

  /// What one step changed: up to two rectangles of device pixels (near
  /// the tail and near the head; one when they meet), or none.
  struct Changes {
    std::array<QRect, 2> rects;
    std::size_t count = 0;
    [[nodiscard]] bool empty() const noexcept { return count == 0; }
    [[nodiscard]] const QRect* begin() const noexcept { return rects.data(); }
    [[nodiscard]] const QRect* end() const noexcept { return rects.data() + count; }
    [[nodiscard]] QRect bounds() const noexcept;
  };

  /// Sets the geometry and the colours (the arc's is made opaque); the next
  /// draw redraws the whole square when either changed.
  void configure(const Geometry& geometry, QRgb background, QRgb color);

  /// Makes the image show the arc from `tail` to `head`, in degrees
  /// clockwise from 12 o'clock (any turn; head >= tail, at most one turn
  /// apart), and says which pixels changed.
  Changes draw(double head, double tail);

  /// The picture: side * scale device pixels across (rounded up), with that
  /// device pixel ratio, Format_RGB32. Null before the first draw.
  [[nodiscard]] const QImage& image() const noexcept { return image_; }
  [[nodiscard]] const Geometry& geometry() const noexcept { return geometry_; }
  /// Whether the next draw redraws the whole square (nothing drawn yet, or
  /// new geometry or colours).
  [[nodiscard]] bool stale() const noexcept { return stale_ || image_.isNull(); }

  /// Pixels of the ring: how many a full redraw looks at, and how many the
  /// last draw looked at (for benchmarks).
  [[nodiscard]] std::size_t ring_pixels() const noexcept { return pixels_.size(); }
  [[nodiscard]] std::size_t last_visited() const noexcept { return last_visited_; }

 private:
  // A pixel of the ring, in order of angle.
  struct Pixel {
    float angle;  // degrees clockwise from 12 o'clock, [0, 360)
    std::uint16_t x;
    std::uint16_t y;
    std::uint8_t ring;  // coverage by the full ring, 0..255
  };
  struct Ends {
    double tail;  // [0, 360)
    double length;
    double tail_x, tail_y, head_x, head_y;  // cap centres, device pixels
  };

  void prepare();
  [[nodiscard]] Ends ends_of(double head, double tail) const;
  [[nodiscard]] std::uint8_t coverage(const Pixel& pixel, const Ends& ends) const;
  [[nodiscard]] std::uint8_t cap(const Pixel& pixel, double cx, double cy) const;
  // Redraws the ring's pixels with angles in [from, to] (degrees, to - from
  // < 360, any turn); grows `changed` by those that changed.
  void visit(double from, double to, const Ends& ends, QRect& changed);
  void visit_range(std::size_t first, std::size_t last, const Ends& ends, QRect& changed);

  Geometry geometry_;
  QRgb background_ = 0;
  QRgb color_ = 0;
  bool stale_ = true;  // the whole square must be redrawn
  QImage image_;
  std::vector<Pixel> pixels_;
  std::vector<std::uint8_t> shown_;  // coverage on show, by pixel of the ring
  std::array<QRgb, 256> shade_{};    // colour by coverage
  double centre_ = 0;                // device pixels
  double radius_ = 0;                // of the pen's middle circle
  double half_ = 0;                  // half the stroke
  double reach_ = 0;                 // degrees around an end that its cap may touch
  bool drawn_ = false;
  double last_head_ = 0;
  double last_tail_ = 0;
  std::size_t last_visited_ = 0;
};

}  // namespace parvola::ui::detail
