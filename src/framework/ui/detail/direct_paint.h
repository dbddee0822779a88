#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <span>

namespace parvola::ui::detail {

/// Puts part of a widget's own picture on screen at once, without a paint
/// event: `rects` (device pixels of `picture`, which the widget shows at its
/// origin) are written into the window's backing store and flushed to the
/// window, and only those.
///
/// This is what an animation step of a small opaque widget costs least
/// with: a repaint through the widget system walks the window's widgets,
/// makes a painter and a paint event per frame, and on X11 waits for the
/// server before it may reuse shared memory. It is right only while nothing
/// else draws over the widget, so it declines (returns false, having drawn
/// nothing) when a sibling of the widget or of an ancestor overlaps it, an
/// ancestor has a graphics effect, a native window lies between the widget
/// and its top-level, the window is not exposed or does not paint through a
/// raster backing store, or the picture's pixels do not fall on the
/// window's. The caller then asks for an ordinary repaint (update()).
bool paint_direct(QWidget& widget, const QImage& picture, std::span<const QRect> rects);

/// The logical rectangle of a widget that holds device rectangle `rect` at
/// `scale` device pixels per logical pixel.
[[nodiscard]] QRect logical_rect(const QRect& rect, qreal scale);

/// Whether paint_direct may draw `widget` now (the same tests, nothing
/// drawn).
[[nodiscard]] bool can_paint_direct(const QWidget& widget, const QImage& picture);

/// Sends `rects` (device pixels) of `image`, the backing store's picture of
/// `window`, straight to the X11 window with one request each. False where
/// that does not apply (not X11, a window or image of another depth than 24
/// bits in 32, a picture too large for one request): the caller flushes the
/// backing store. Defined only where Qt has its X11 platform.
bool put_on_x11_window(const QWindow& window, const QImage& image, std::span<const QRect> rects);

}  // namespace parvola::ui::detail
