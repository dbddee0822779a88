#include "framework/ui/detail/direct_paint.h"

#include <QBackingStore>
#include <QGraphicsEffect>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace parvola::ui::detail {
namespace {

// Rectangles a frame sends to an X11 window itself (more go through the
// backing store's flush).
constexpr std::size_t kMostRects = 4;

// True when a visible widget stacked above `widget` in its parent overlaps
// it (children later in the list are drawn over earlier ones).
bool overlapped_by_sibling(const QWidget& widget) {
  const QWidget* parent = widget.parentWidget();
  if (!parent) return false;
  const auto& siblings = parent->children();
  bool above = false;
  for (const QObject* object : siblings) {
    if (object == &widget) {
      above = true;
      continue;
    }
    if (!above || !object->isWidgetType()) continue;
    const auto* sibling = static_cast<const QWidget*>(object);
    if (sibling->isWindow() || sibling->isHidden()) continue;
    if (sibling->geometry().intersects(widget.geometry())) return true;
  }
  return false;
}

bool copy_into(QImage& target, const QImage& picture, QPoint origin, std::span<const QRect> rects) {
  const bool same_pixels = target.depth() == 32 && (target.format() == QImage::Format_RGB32 ||
                                                    target.format() == QImage::Format_ARGB32_Premultiplied ||
                                                    target.format() == QImage::Format_ARGB32);
  if (!same_pixels || picture.format() != QImage::Format_RGB32) return false;
  const QRect bounds = target.rect();
  for (const QRect& rect : rects) {
    const QRect into = rect.translated(origin).intersected(bounds);
    if (into.isEmpty()) continue;
    const QRect from = into.translated(-origin);
    const auto bytes = static_cast<std::size_t>(from.width()) * 4;
    for (int row = 0; row < from.height(); ++row) {
      std::memcpy(target.scanLine(into.top() + row) + static_cast<std::ptrdiff_t>(into.left()) * 4,
                  picture.constScanLine(from.top() + row) + static_cast<std::ptrdiff_t>(from.left()) * 4, bytes);
    }
  }
  return true;
}

// Where the widget may be drawn directly: its place in the window, logical
// and in device pixels (a whole pixel).
struct Place {
  QPoint logical;
  QPoint device;
};

std::optional<Place> direct_place(const QWidget& widget, const QImage& picture) {
  const QWidget* window = widget.window();
  if (window == &widget || !widget.isVisible() || !widget.updatesEnabled()) return std::nullopt;
  // A translucent window's backing store clears what is repainted.
  if (window->testAttribute(Qt::WA_TranslucentBackground)) return std::nullopt;
  const QWindow* handle = window->windowHandle();
  if (!handle || !handle->isExposed() || handle->surfaceType() != QSurface::RasterSurface) return std::nullopt;
  if (!widget.backingStore()) return std::nullopt;
  const qreal scale = picture.devicePixelRatio();
  if (!qFuzzyCompare(handle->devicePixelRatio(), scale)) return std::nullopt;
  QPoint at(0, 0);
  for (const QWidget* w = &widget; w != window; w = w->parentWidget()) {
    if (w->internalWinId() != 0 || w->graphicsEffect() != nullptr || overlapped_by_sibling(*w)) return std::nullopt;
    at += w->pos();
  }
  const QPointF device = QPointF(at) * scale;
  const QPoint rounded = device.toPoint();
  if (std::abs(device.x() - rounded.x()) > 1e-6 || std::abs(device.y() - rounded.y()) > 1e-6) return std::nullopt;
  return Place{at, rounded};
}

}  // namespace

QRect logical_rect(const QRect& rect, qreal scale) {
  const int left = static_cast<int>(std::floor(rect.left() / scale));
  const int top = static_cast<int>(std::floor(rect.top() / scale));
  const int right = static_cast<int>(std::ceil((rect.right() + 1) / scale));
  const int bottom = static_cast<int>(std::ceil((rect.bottom() + 1) / scale));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

bool can_paint_direct(const QWidget& widget, const QImage& picture) {
  return direct_place(widget, picture).has_value();
}

bool paint_direct(QWidget& widget, const QImage& picture, std::span<const QRect> rects) {
  const std::optional<Place> place = direct_place(widget, picture);
  if (!place) return false;
  if (rects.empty()) return true;
  const qreal scale = picture.devicePixelRatio();
  QWindow* handle = widget.window()->windowHandle();
  QBackingStore* store = widget.backingStore();
  QRect bounds;
  for (const QRect& rect : rects) bounds = bounds.united(rect);

  // The backing store is told of the bounding rectangle (it only keeps
  // account of what changed: the window is opaque, nothing is cleared);
  // only the changed pixels are written and sent.
  store->beginPaint(QRegion(logical_rect(bounds, scale).translated(place->logical)));
  QPaintDevice* device = store->paintDevice();
  QImage* target = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  if (!target || !copy_into(*target, picture, place->device, rects)) {
    target = nullptr;
    QRegion clip;
    for (const QRect& rect : rects) clip += logical_rect(rect, scale).translated(place->logical);
    QPainter painter(device);
    painter.setClipRegion(clip);
    painter.drawImage(QPointF(place->logical), picture);
  }
  store->endPaint();

  if (target && rects.size() <= kMostRects) {
    std::array<QRect, kMostRects> on_window;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      on_window[i] = rects[i].translated(place->device).intersected(target->rect());
    }
    if (put_on_x11_window(*handle, *target, std::span(on_window.data(), rects.size()))) return true;
  }
  QRegion region;
  for (const QRect& rect : rects) region += logical_rect(rect, scale).translated(place->logical);
  store->flush(region, handle);
  return true;
}

#if !defined(PARVOLA_UI_X11)
// Without Qt's X11 platform every flush goes through the backing store.
bool put_on_x11_window(const QWindow&, const QImage&, std::span<const QRect>) { return false; }
#endif

}  // namespace parvola::ui::detail
