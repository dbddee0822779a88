#include "framework/theme/color/hct_solver.h"

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

#include "framework/theme/color/color_utils.h"
#include "framework/theme/color/math_utils.h"
#include "framework/theme/color/viewing_conditions.h"

// The solver works in linear RGB (0..100). For a given tone, Y is fixed, and
// the colours of that Y form a plane through the RGB cube. It first tries
// Newton's method on CAM16 lightness J for the exact chroma; when that colour
// lies outside the cube, it walks the edge of the plane's polygon instead:
// first the vertex pair whose hues bracket the target hue, then bisection on
// the "critical planes" (where a rounded sRGB component changes) along each
// axis, which lands on the boundary colour of that hue.

namespace parvola::theme {

namespace {

using Vec3 = std::array<double, 3>;
using std::numbers::pi;

constexpr double scaled_discount_from_linrgb[3][3] = {
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
};

constexpr double linrgb_from_scaled_discount[3][3] = {
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
};

constexpr Vec3 y_from_linrgb{0.2126, 0.7152, 0.0722};

Vec3 multiply(const Vec3& row, const double (&m)[3][3]) {
  return {
      row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
      row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
      row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2],
  };
}

// Linear values (0..100) at which each 8-bit sRGB component rounds up to the
// next: plane i lies between component i and i + 1.
const std::array<double, 255>& critical_planes() {
  static const std::array<double, 255> planes = [] {
    std::array<double, 255> p{};
    for (int i = 0; i < 255; ++i) {
      const double normalized = (i + 0.5) / 255.0;
      p[static_cast<std::size_t>(i)] =
          normalized <= 0.040449936 ? normalized / 12.92 * 100.0 : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
    }
    return p;
  }();
  return planes;
}

double sanitize_radians(double angle) { return std::fmod(angle + pi * 8, pi * 2); }

// Linear (0..100) to an sRGB component (0..255), neither rounded nor clamped.
double true_delinearized(double rgb_component) {
  const double normalized = rgb_component / 100.0;
  double delinearized = 0.0;
  if (normalized <= 0.0031308)
    delinearized = normalized * 12.92;
  else
    delinearized = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return delinearized * 255.0;
}

double chromatic_adaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return math::signum(component) * 400.0 * af / (af + 27.13);
}

// The CAM16 hue of a linear RGB colour, in radians (-pi, pi].
double hue_of(const Vec3& linrgb) {
  const Vec3 scaled_discount = multiply(linrgb, scaled_discount_from_linrgb);
  const double r_a = chromatic_adaptation(scaled_discount[0]);
  const double g_a = chromatic_adaptation(scaled_discount[1]);
  const double b_a = chromatic_adaptation(scaled_discount[2]);
  const double a = (11.0 * r_a + -12.0 * g_a + b_a) / 11.0;  // redness-greenness
  const double b = (r_a + g_a - 2.0 * b_a) / 9.0;            // yellowness-blueness
  return std::atan2(b, a);
}

bool are_in_cyclic_order(double a, double b, double c) {
  const double delta_ab = sanitize_radians(b - a);
  const double delta_ac = sanitize_radians(c - a);
  return delta_ab < delta_ac;
}

double intercept(double source, double mid, double target) { return (mid - source) / (target - source); }

Vec3 lerp_point(const Vec3& source, double t, const Vec3& target) {
  return {
      source[0] + (target[0] - source[0]) * t,
      source[1] + (target[1] - source[1]) * t,
      source[2] + (target[2] - source[2]) * t,
  };
}

// The point of the segment source..target whose `axis` coordinate is `coordinate`.
Vec3 set_coordinate(const Vec3& source, double coordinate, const Vec3& target, std::size_t axis) {
  const double t = intercept(source[axis], coordinate, target[axis]);
  return lerp_point(source, t, target);
}

bool is_bounded(double x) { return 0.0 <= x && x <= 100.0; }

constexpr Vec3 no_vertex{-1.0, -1.0, -1.0};

// The nth of the 12 possible vertices of the polygon where the plane of
// luminance y cuts the RGB cube: two coordinates at 0 or 100, the third
// solved for y. Returns no_vertex when the third falls outside the cube.
Vec3 nth_vertex(double y, int n) {
  const double k_r = y_from_linrgb[0];
  const double k_g = y_from_linrgb[1];
  const double k_b = y_from_linrgb[2];
  const double coord_a = n % 4 <= 1 ? 0.0 : 100.0;
  const double coord_b = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    const double g = coord_a;
    const double b = coord_b;
    const double r = (y - g * k_g - b * k_b) / k_r;
    return is_bounded(r) ? Vec3{r, g, b} : no_vertex;
  }
  if (n < 8) {
    const double b = coord_a;
    const double r = coord_b;
    const double g = (y - r * k_r - b * k_b) / k_g;
    return is_bounded(g) ? Vec3{r, g, b} : no_vertex;
  }
  const double r = coord_a;
  const double g = coord_b;
  const double b = (y - r * k_r - g * k_g) / k_b;
  return is_bounded(b) ? Vec3{r, g, b} : no_vertex;
}

// The polygon where the plane of one luminance cuts the RGB cube: its
// vertices in the order nth_vertex gives them, with their hues.
struct Polygon {
  int count = 0;
  std::array<Vec3, 12> vertices{};
  std::array<double, 12> hues{};
};

Polygon make_polygon(double y) {
  Polygon polygon;
  for (int n = 0; n < 12; ++n) {
    const Vec3 vertex = nth_vertex(y, n);
    if (vertex[0] < 0) continue;
    const auto i = static_cast<std::size_t>(polygon.count++);
    polygon.vertices[i] = vertex;
    polygon.hues[i] = hue_of(vertex);
  }
  return polygon;
}

// The polygon of a tone. The polygons of whole tones, which schemes use
// most, do not depend on the hue asked for, so each is made once per process.
const Polygon& polygon_for(double lstar, double y, Polygon& scratch) {
  constexpr int whole_tones = 101;
  static std::array<std::once_flag, whole_tones> once;
  static std::array<Polygon, whole_tones> polygons;
  if (lstar >= 0 && lstar <= 100 && lstar == std::floor(lstar)) {
    const auto tone = static_cast<std::size_t>(lstar);
    std::call_once(once[tone], [&] { polygons[tone] = make_polygon(y); });
    return polygons[tone];
  }
  scratch = make_polygon(y);
  return scratch;
}

struct Segment {
  Vec3 left;
  double left_hue;
  Vec3 right;
};

// The two adjacent vertices of the polygon whose hues bracket target_hue.
Segment bisect_to_segment(const Polygon& polygon, double target_hue) {
  Vec3 left = no_vertex;
  Vec3 right = left;
  double left_hue = 0.0;
  double right_hue = 0.0;
  bool initialized = false;
  bool uncut = true;
  for (std::size_t i = 0; i < static_cast<std::size_t>(polygon.count); ++i) {
    const Vec3& mid = polygon.vertices[i];
    const double mid_hue = polygon.hues[i];
    if (!initialized) {
      left = mid;
      right = mid;
      left_hue = mid_hue;
      right_hue = mid_hue;
      initialized = true;
      continue;
    }
    if (uncut || are_in_cyclic_order(left_hue, mid_hue, right_hue)) {
      uncut = false;
      if (are_in_cyclic_order(left_hue, target_hue, mid_hue)) {
        right = mid;
        right_hue = mid_hue;
      } else {
        left = mid;
        left_hue = mid_hue;
      }
    }
  }
  // An empty polygon (a luminance outside the cube) leaves left at no_vertex,
  // whose hue is that of black.
  if (!initialized) left_hue = hue_of(left);
  return {left, left_hue, right};
}

Vec3 midpoint(const Vec3& a, const Vec3& b) { return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}; }

int critical_plane_below(double x) { return static_cast<int>(std::floor(x - 0.5)); }

int critical_plane_above(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

// The colour on the edge of the gamut polygon with the target hue.
Vec3 bisect_to_limit(const Polygon& polygon, double target_hue) {
  const auto& planes = critical_planes();
  const Segment segment = bisect_to_segment(polygon, target_hue);
  Vec3 left = segment.left;
  double left_hue = segment.left_hue;
  Vec3 right = segment.right;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    int l_plane = -1;
    int r_plane = 255;
    if (left[axis] < right[axis]) {
      l_plane = critical_plane_below(true_delinearized(left[axis]));
      r_plane = critical_plane_above(true_delinearized(right[axis]));
    } else {
      l_plane = critical_plane_above(true_delinearized(left[axis]));
      r_plane = critical_plane_below(true_delinearized(right[axis]));
    }
    for (int i = 0; i < 8; ++i) {
      if (std::abs(r_plane - l_plane) <= 1) break;
      const int m_plane = static_cast<int>(std::floor((l_plane + r_plane) / 2.0));
      const double mid_plane_coordinate = planes[static_cast<std::size_t>(m_plane)];
      const Vec3 mid = set_coordinate(left, mid_plane_coordinate, right, axis);
      const double mid_hue = hue_of(mid);
      if (are_in_cyclic_order(left_hue, target_hue, mid_hue)) {
        right = mid;
        r_plane = m_plane;
      } else {
        left = mid;
        left_hue = mid_hue;
        l_plane = m_plane;
      }
    }
  }
  return midpoint(left, right);
}

// What every solve shares, worked out once.
struct SolverConstants {
  ViewingConditions vc;
  double t_inner_coeff;
  double j_exponent;
};

const SolverConstants& solver_constants() {
  static const SolverConstants constants = [] {
    const ViewingConditions& vc = ViewingConditions::standard();
    return SolverConstants{vc, 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / vc.c / vc.z};
  }();
  return constants;
}

double inverse_chromatic_adaptation(double adapted) {
  const double adapted_abs = std::abs(adapted);
  const double base = std::max(0.0, 27.13 * adapted_abs / (400.0 - adapted_abs));
  return math::signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Newton's method on J for the colour of the given hue, chroma and luminance.
// Returns 0 when that colour is outside the gamut (or the method does not
// settle), so the caller falls back to the gamut edge.
std::uint32_t find_result_by_j(double p1, double h_sin, double h_cos, double chroma, double y) {
  double j = std::sqrt(y) * 11.0;  // initial estimate
  const SolverConstants& k = solver_constants();
  const ViewingConditions& vc = k.vc;
  for (int iteration = 0; iteration < 5; ++iteration) {
    const double j_normalized = j / 100.0;
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(j_normalized);
    const double t = std::pow(alpha * k.t_inner_coeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(j_normalized, k.j_exponent);
    const double p2 = ac / vc.nbb;
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * h_cos + 108.0 * t * h_sin);
    const double a = gamma * h_cos;
    const double b = gamma * h_sin;
    const double r_a = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double g_a = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double b_a = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled{inverse_chromatic_adaptation(r_a), inverse_chromatic_adaptation(g_a),
                      inverse_chromatic_adaptation(b_a)};
    const Vec3 linrgb = multiply(scaled, linrgb_from_scaled_discount);
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj = y_from_linrgb[0] * linrgb[0] + y_from_linrgb[1] * linrgb[1] + y_from_linrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    if (iteration == 4 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return color_utils::argb_from_linrgb(linrgb);
    }
    // Newton's step, with 2 * fn(j) / j standing in for fn'(j).
    j = j - (fnj - y) * j / (2 * fnj);
  }
  return 0;
}

}  // namespace

HctSolver::Hue::Hue(double hue_degrees) {
  const ViewingConditions& vc = solver_constants().vc;
  radians_ = math::sanitize_degrees(hue_degrees) / 180 * pi;
  const double e_hue = 0.25 * (std::cos(radians_ + 2.0) + 3.8);
  p1_ = e_hue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  sin_ = std::sin(radians_);
  cos_ = std::cos(radians_);
}

std::uint32_t HctSolver::solve_to_int(double hue_degrees, double chroma, double lstar) {
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return color_utils::argb_from_lstar(lstar);
  return solve_to_int(Hue(hue_degrees), chroma, lstar);
}

std::uint32_t HctSolver::solve_to_int(const Hue& hue, double chroma, double lstar) {
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return color_utils::argb_from_lstar(lstar);
  const double y = color_utils::y_from_lstar(lstar);
  const std::uint32_t exact = find_result_by_j(hue.p1_, hue.sin_, hue.cos_, chroma, y);
  if (exact != 0) return exact;
  Polygon scratch;
  return color_utils::argb_from_linrgb(bisect_to_limit(polygon_for(lstar, y, scratch), hue.radians_));
}

}  // namespace parvola::theme
