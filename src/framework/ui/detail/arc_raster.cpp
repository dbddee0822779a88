/*
 * Draws a round-capped arc on a ring and, from one frame to the next, repaints only pixels whose
 * colour changed. configure() merely marks what is out of date; the next draw() does the work.
 * prepare() lists the ring's pixels sorted by angle, so that visit() can find those near a moved
 * end by binary search. For each of them coverage() gives a level from 0 to 255, and `shown_`
 * holds the level last used, index for index with `pixels_`.
 */
#include "framework/ui/detail/arc_raster.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <numbers>

namespace parvola::ui::detail {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr float kDegreesPerRadian = 180 / std::numbers::pi_v<float>;

// Mixes two opaque colours: `amount` of `to` over `from` (0..255).
QRgb mix(QRgb from, QRgb to, int amount) {
  // Adding 127 rounds to nearest: from 0 to 1 with amount 128, (128 + 127) / 255 gives 1, where
  // plain division would give 0.
  const auto channel = [amount](int a, int b) { return (a * (255 - amount) + b * amount + 127) / 255; };
  return qRgb(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)), channel(qBlue(from), qBlue(to)));
}

// Degrees into [0, 360), in the precision they come in.
template <std::floating_point T>
T wrapped(T degrees) {
  T d = std::fmod(degrees, T{360});
  if (d < 0) d += 360;
  // A tiny negative angle plus 360 can round to exactly 360, which has to become 0 to stay in
  // range.
  return d >= 360 ? 0 : d;
}

void grow(QRect& rect, int x, int y) {
  if (rect.isNull()) {
    rect = QRect(x, y, 1, 1);
    return;
  }
  rect = rect.united(QRect(x, y, 1, 1));
}

}  // namespace

QRect ArcRaster::Changes::bounds() const noexcept {
  QRect all;
  for (const QRect& rect : *this) all = all.united(rect);
  return all;
}

void ArcRaster::configure(const Geometry& geometry, QRgb background, QRgb color) {
  // Alpha is forced before the comparison, so colours that differ only in alpha cause no redraw.
  color = color | 0xFF000000u;
  background = background | 0xFF000000u;
  if (geometry == geometry_ && background == background_ && color == color_ && !image_.isNull()) return;
  // Dropping the image makes draw() call prepare() again; a change of colour alone keeps the pixel
  // list.
  if (!(geometry == geometry_)) image_ = QImage();  // the ring itself changes
  geometry_ = geometry;
  background_ = background;
  color_ = color;
  stale_ = true;
}

void ArcRaster::prepare() {
  const double scale = geometry_.scale > 0 ? geometry_.scale : 1;
  // The small subtraction keeps a product that lands a rounding error above a whole number from
  // adding a pixel.
  const int side = std::max(1, static_cast<int>(std::ceil(geometry_.side * scale - 1e-9)));
  image_ = QImage(side, side, QImage::Format_RGB32);
  image_.setDevicePixelRatio(scale);
  centre_ = geometry_.side * scale / 2;
  // The radius runs to the middle of the stroke. Diameter 40, stroke 4 and scale 2 give radius 36
  // and half 4, so the ring lies between 31.5 and 40.5.
  radius_ = (geometry_.diameter - geometry_.stroke) / 2 * scale;
  half_ = geometry_.stroke / 2 * scale;

  // The ring touches only pixels whose centres lie strictly between these
  // two circles; the square's other pixels (most of it) are passed over on
  // their squared distance alone.
  const double outside = radius_ + half_ + 0.5;
  const double inside = std::max(0.0, radius_ - half_ - 0.5);
  const double outside_squared = outside * outside;
  const double inside_squared = inside * inside;
  pixels_.clear();
  for (int y = 0; y < side; ++y) {
    const double dy = y + 0.5 - centre_;
    if (dy * dy >= outside_squared) continue;
    for (int x = 0; x < side; ++x) {
      const double dx = x + 0.5 - centre_;
      const double squared = dx * dx + dy * dy;
      if (squared >= outside_squared || squared <= inside_squared) continue;
      // Coverage falls linearly over one pixel at each edge: with half 4, a distance of 4 from the
      // middle line gives 0.5, stored as 128.
      const double ring = std::clamp(half_ + 0.5 - std::abs(std::sqrt(squared) - radius_), 0.0, 1.0);
      const auto level = static_cast<std::uint8_t>(std::lround(ring * 255));
      // A cap never covers more of a pixel than the ring does: pixels the
      // ring leaves out are never drawn.
      if (level == 0) continue;
      // The angle is kept in single precision: so is its arithmetic.
      const float angle = std::atan2(static_cast<float>(dx), static_cast<float>(-dy)) * kDegreesPerRadian;
      // Angles run clockwise from the top, the same convention by which ends_of() places the ends.
      pixels_.push_back({wrapped(angle), static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), level});
    }
  }
  std::sort(pixels_.begin(), pixels_.end(), [](const Pixel& a, const Pixel& b) { return a.angle < b.angle; });

  // A cap (a disc of half the stroke, plus the half pixel its edge blurs)
  // reaches pixels of the ring no further from its end than this angle.
  const double cap = half_ + 0.5;
  const double inner = radius_ - half_ - 0.5;
  // For radius 36 and half 4 this is asin(4.5 / 31.5), about 8.2 degrees, plus half a degree of
  // margin. A ring too small for the formula gets 180, so each pixel is tested against both caps.
  reach_ = inner > cap ? std::asin(cap / inner) / kDegree + 0.5 : 180;
}

ArcRaster::Ends ArcRaster::ends_of(double head, double tail) const {
  Ends ends{};
  ends.tail = wrapped(tail);
  // Taken from the unwrapped angles, so an arc across the top keeps its length: tail 350 and head
  // 370 give 20.
  ends.length = std::clamp(head - tail, 0.0, 360.0);
  ends.tail_x = centre_ + radius_ * std::sin(tail * kDegree);
  ends.tail_y = centre_ - radius_ * std::cos(tail * kDegree);
  ends.head_x = centre_ + radius_ * std::sin(head * kDegree);
  ends.head_y = centre_ - radius_ * std::cos(head * kDegree);
  return ends;
}

std::uint8_t ArcRaster::cap(const Pixel& pixel, double cx, double cy) const {
  const double dx = pixel.x + 0.5 - cx;
  const double dy = pixel.y + 0.5 - cy;
  const double squared = dx * dx + dy * dy;
  const double outer = half_ + 0.5;
  if (squared >= outer * outer) return 0;
  const double inner = half_ - 0.5;
  // Without the sign test, a thin stroke's negative `inner` would square to a positive number and
  // count as full coverage.
  if (inner > 0 && squared <= inner * inner) return 255;
  return static_cast<std::uint8_t>(std::lround((outer - std::sqrt(squared)) * 255));
}

std::uint8_t ArcRaster::coverage(const Pixel& pixel, const Ends& ends) const {
  double past_tail = pixel.angle - ends.tail;
  // Measures clockwise from the tail: with the tail at 350 and length 20, a pixel at 5 is 15 past
  // it and so inside the arc.
  if (past_tail < 0) past_tail += 360;
  std::uint8_t covered = past_tail <= ends.length ? pixel.ring : 0;
  if (covered == 255) return covered;
  if (past_tail <= reach_ || past_tail >= 360 - reach_) {
    covered = std::max(covered, cap(pixel, ends.tail_x, ends.tail_y));
  }
  double from_head = std::abs(past_tail - ends.length);
  if (from_head > 180) from_head = 360 - from_head;
  if (from_head <= reach_) covered = std::max(covered, cap(pixel, ends.head_x, ends.head_y));
  // Where a cap overlaps the ring's soft edge, the ring's own coverage stays the limit.
  return std::min(covered, pixel.ring);
}

void ArcRaster::visit_range(std::size_t first, std::size_t last, const Ends& ends, QRect& changed) {
  // bits() detaches, so a copy of the image held elsewhere keeps its old pixels.
  auto* bits = reinterpret_cast<QRgb*>(image_.bits());
  const auto stride = static_cast<std::size_t>(image_.bytesPerLine()) / sizeof(QRgb);
  for (std::size_t i = first; i < last; ++i) {
    const Pixel& pixel = pixels_[i];
    const std::uint8_t covered = coverage(pixel, ends);
    if (covered == shown_[i]) continue;
    const QRgb before = shade_[shown_[i]];
    // Stored even if the colour turns out the same, so later comparisons use the true level.
    shown_[i] = covered;
    if (shade_[covered] == before) continue;  // a level apart but the same colour
    bits[pixel.y * stride + pixel.x] = shade_[covered];
    grow(changed, pixel.x, pixel.y);
  }
  last_visited_ += last - first;
}

void ArcRaster::visit(double from, double to, const Ends& ends, QRect& changed) {
  if (to - from >= 360) {
    visit_range(0, pixels_.size(), ends, changed);
    return;
  }
  const double start = wrapped(from);
  const double end = start + (to - from);
  const auto at = [this](double angle) {
    return static_cast<std::size_t>(
        std::lower_bound(pixels_.begin(), pixels_.end(), angle,
                         [](const Pixel& pixel, double value) { return pixel.angle < value; }) -
        pixels_.begin());
  };
  // A range across the top is split: -10 to 10 becomes 350 up to the end of the list, then 0 to
  // 10. nextafter() makes the upper bound inclusive, since lower_bound() stops at the first angle
  // not below its value.
  if (end < 360) {
    visit_range(at(start), at(std::nextafter(end, 361.0)), ends, changed);
  } else {
    visit_range(at(start), pixels_.size(), ends, changed);
    visit_range(0, at(std::nextafter(end - 360, 361.0)), ends, changed);
  }
}

ArcRaster::Changes ArcRaster::draw(double head, double tail) {
  Changes changes;
  last_visited_ = 0;
  if (image_.isNull()) prepare();
  const Ends ends = ends_of(head, tail);
  if (stale_) {
    image_.fill(background_);
    for (int i = 0; i < 256; ++i) shade_[static_cast<std::size_t>(i)] = mix(background_, color_, i);
    // Level 0 must stand for the background just filled in; it does, because mix() with amount 0
    // returns `from`.
    shown_.assign(pixels_.size(), 0);
    QRect ignored;
    visit_range(0, pixels_.size(), ends, ignored);
    stale_ = false;
    drawn_ = true;
    last_head_ = head;
    last_tail_ = tail;
    changes.rects[0] = image_.rect();
    changes.count = 1;
    return changes;
  }

  // Each end moves the short way round; when that does not account for
  // the change of length (or an end jumped far), everything is looked at.
  const double moved_tail = std::remainder(tail - last_tail_, 360.0);
  // remainder() gives the signed short way: from 350 to 10 is 20, not -340.
  const double moved_head = std::remainder(head - last_head_, 360.0);
  const double old_length = std::clamp(last_head_ - last_tail_, 0.0, 360.0);
  // The length check catches turns that remainder() hides: a head going from 10 to 380 over a tail
  // at 0 seems to move 10, yet the length grows by 350.
  const bool local = std::abs(moved_tail) <= 90 && std::abs(moved_head) <= 90 &&
                     std::abs((ends.length - old_length) - (moved_head - moved_tail)) < 1e-6;
  QRect near_tail;
  QRect near_head;
  if (local) {
    // The range spans the old and new positions plus the cap's reach on both sides, so the old cap
    // is erased and the new one drawn.
    visit(last_tail_ + std::min(0.0, moved_tail) - reach_, last_tail_ + std::max(0.0, moved_tail) + reach_, ends,
          near_tail);
    visit(last_head_ + std::min(0.0, moved_head) - reach_, last_head_ + std::max(0.0, moved_head) + reach_, ends,
          near_head);
  } else {
    visit_range(0, pixels_.size(), ends, near_tail);
  }
  last_head_ = head;
  last_tail_ = tail;

  // Rectangles that overlap or touch are merged; otherwise the two ends are reported apart, and a
  // frame without visible change reports none.
  if (!near_tail.isNull() && !near_head.isNull() && near_tail.adjusted(-1, -1, 1, 1).intersects(near_head)) {
    near_tail = near_tail.united(near_head);
    near_head = QRect();
  }
  for (const QRect& rect : {near_tail, near_head}) {
    if (!rect.isNull()) changes.rects[changes.count++] = rect;
  }
  return changes;
}

}  // namespace parvola::ui::detail
