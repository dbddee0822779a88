// The X11 half of paint_direct: the changed pixels go to the window in
// PutImage requests on Qt's own connection, after everything Qt sent before.
// Qt's backing store would send them through shared memory, which is cheap
// for a whole window, but then waits for the server on the next paint of the
// same pixels before it writes them again: once per frame for an animation.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ui/detail/direct_paint.h"

namespace parvola::ui::detail {
namespace {

struct Connection {
  bool looked = false;  // whether Qt's connection was asked for
  xcb_connection_t* connection = nullptr;
  bool usable = false;  // 24-bit pixels in 32, in this processor's byte order
  xcb_gcontext_t context = 0;
  xcb_window_t checked_window = 0;
  bool window_ok = false;  // checked_window has depth 24
};

Connection& state() {
  static Connection c;
  return c;
}

bool little_endian() {
  const std::uint32_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// Qt's connection, once checked: pixels of depth 24 travel as 32 bits in
// the byte order QImage keeps them in. Null when Qt does not run on X11.
xcb_connection_t* usable_connection() {
  Connection& c = state();
  if (!c.connection && !c.looked) {
    c.looked = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return nullptr;
    c.connection = connection;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const bool order = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == little_endian();
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
      if (it.data->depth == 24) format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    c.usable = order && format;
  }
  return c.usable ? c.connection : nullptr;
}

bool window_is_depth_24(xcb_connection_t* connection, xcb_window_t window) {
  Connection& c = state();
  if (window != c.checked_window) {
    c.checked_window = window;
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    c.window_ok = reply && reply->depth == 24;
    if (reply && c.window_ok && c.context == 0) {
      // One graphics context serves every window of this depth on the
      // screen. No exposure events: nothing here needs them.
      c.context = xcb_generate_id(connection);
      const std::uint32_t no_exposures = 0;
      xcb_create_gc(connection, c.context, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    }
    std::free(reply);
  }
  return c.window_ok;
}

}  // namespace

bool put_on_x11_window(const QWindow& window, const QImage& image, std::span<const QRect> rects) {
  // Qt keeps a 24-bit window's pixels in 32 bits, alpha or not; the
  // server ignores the top byte at depth 24.
  const bool thirty_two = image.format() == QImage::Format_RGB32 ||
                          image.format() == QImage::Format_ARGB32_Premultiplied ||
                          image.format() == QImage::Format_ARGB32;
  if (!thirty_two) return false;
  xcb_connection_t* connection = usable_connection();
  if (!connection) return false;
  const auto id = static_cast<xcb_window_t>(window.winId());
  if (!window_is_depth_24(connection, id)) return false;
  const std::uint64_t limit = static_cast<std::uint64_t>(xcb_get_maximum_request_length(connection)) * 4;
  for (const QRect& rect : rects) {
    const auto bytes = static_cast<std::uint64_t>(rect.width()) * static_cast<std::uint64_t>(rect.height()) * 4;
    if (bytes + sizeof(xcb_put_image_request_t) > limit) return false;
  }
  static std::vector<std::uint32_t> rows;
  for (const QRect& rect : rects) {
    if (rect.isEmpty()) continue;
    rows.resize(static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()));
    for (int y = 0; y < rect.height(); ++y) {
      std::memcpy(rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rect.width()),
                  image.constScanLine(rect.top() + y) + static_cast<std::ptrdiff_t>(rect.left()) * 4,
                  static_cast<std::size_t>(rect.width()) * 4);
    }
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, state().context, static_cast<std::uint16_t>(rect.width()),
                  static_cast<std::uint16_t>(rect.height()), static_cast<std::int16_t>(rect.x()),
                  static_cast<std::int16_t>(rect.y()), 0, 24, static_cast<std::uint32_t>(rows.size() * 4),
                  reinterpret_cast<const std::uint8_t*>(rows.data()));
  }
  xcb_flush(connection);
  return true;
}

}  // namespace parvola::ui::detail
