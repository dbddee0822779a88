// What an X11 window manager and the X server say about whether a window
// can be seen, read on a connection of our own so that the event masks we
// need (the root's substructure, the window's visibility) never touch Qt's.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QRegion>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/ui/detail/platform_sight.h"

namespace parvola::ui::detail {
namespace {

// Frees what xcb hands back.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> take(T* reply) {
  return Reply<T>(reply, &std::free);
}

// ICCCM WM_STATE's IconicState.
constexpr std::uint32_t kIconicState = 3;
// A burst of window-manager events (a window dragged over ours) is read
// once per this many milliseconds.
constexpr int kSettleMs = 30;

class X11Sight final : public QObject, public PlatformSight {
 public:
  X11Sight(xcb_connection_t* connection, xcb_window_t window, std::function<void()> changed)
      : connection_(connection),
        window_(window),
        changed_(std::move(changed)),
        notifier_(xcb_get_file_descriptor(connection), QSocketNotifier::Read) {
    const auto cookie = [this](const char* name) {
      return xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t cookies[] = {cookie("WM_STATE"), cookie("_NET_WM_STATE"),
                                                cookie("_NET_WM_STATE_HIDDEN"), cookie("_NET_WM_WINDOW_OPACITY")};
    xcb_atom_t* atoms[] = {&wm_state_, &net_wm_state_, &net_wm_state_hidden_, &opacity_};
    for (std::size_t i = 0; i < std::size(cookies); ++i) {
      if (auto reply = take(xcb_intern_atom_reply(connection_, cookies[i], nullptr))) *atoms[i] = reply->atom;
    }
    if (auto tree = take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window_), nullptr))) {
      root_ = tree->root;
    }
    const std::uint32_t on_window =
        XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &on_window);
    const std::uint32_t on_root = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (root_) xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &on_root);
    xcb_flush(connection_);

    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    QObject::connect(&settle_, &QTimer::timeout, this, [this] { recompute(); });
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { read_events(true); });
    recompute();
  }

  ~X11Sight() override { xcb_disconnect(connection_); }

  QStringList hiding() const override {
    QStringList reasons;
    if (unviewable_) reasons << QStringLiteral("unmapped");
    if (iconic_) reasons << QStringLiteral("iconic");
    if (net_hidden_) reasons << QStringLiteral("hidden by the window manager");
    if (obscured_) reasons << QStringLiteral("fully obscured");
    if (covered_) reasons << QStringLiteral("covered by other windows");
    return reasons;
  }

 private:
  // Reads what has arrived: from the socket (`from_socket`), or only what
  // xcb already queued while it waited for a reply.
  void read_events(bool from_socket) {
    bool restack = false;
    bool obscured = obscured_;
    for (;;) {
      xcb_generic_event_t* raw = from_socket ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_);
      if (!raw) break;
      auto event = take(raw);
      switch (event->response_type & 0x7F) {
        case XCB_VISIBILITY_NOTIFY: {
          const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event.get());
          if (visibility->window == window_) obscured = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
          break;
        }
        case XCB_PROPERTY_NOTIFY: {
          const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
          if (property->atom == wm_state_ || property->atom == net_wm_state_) restack = true;
          break;
        }
        case 0:  // an error: a window we asked about went away meanwhile
          break;
        default:  // the stack of windows or our window changed
          restack = true;
          break;
      }
    }
    if (xcb_connection_has_error(connection_)) notifier_.setEnabled(false);
    if (obscured != obscured_) {
      obscured_ = obscured;
      changed_();
    }
    if (restack && !settle_.isActive()) settle_.start();
  }

  void recompute() {
    const QStringList before = hiding();
    read_state();
    covered_ = !unviewable_ && covered_by_stack();
    // Events that came in while we waited for replies are still queued.
    read_events(false);
    if (hiding() != before) changed_();
  }

  void read_state() {
    const auto attributes_cookie = xcb_get_window_attributes(connection_, window_);
    const auto wm_cookie = xcb_get_property(connection_, 0, window_, wm_state_, wm_state_, 0, 2);
    const auto net_cookie = xcb_get_property(connection_, 0, window_, net_wm_state_, XCB_ATOM_ATOM, 0, 64);
    auto attributes = take(xcb_get_window_attributes_reply(connection_, attributes_cookie, nullptr));
    unviewable_ = attributes && attributes->map_state != XCB_MAP_STATE_VIEWABLE;
    iconic_ = false;
    if (auto wm = take(xcb_get_property_reply(connection_, wm_cookie, nullptr));
        wm && wm->format == 32 && xcb_get_property_value_length(wm.get()) >= 4) {
      iconic_ = static_cast<const std::uint32_t*>(xcb_get_property_value(wm.get()))[0] == kIconicState;
    }
    net_hidden_ = false;
    if (auto net = take(xcb_get_property_reply(connection_, net_cookie, nullptr)); net && net->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(net.get()));
      const int count = xcb_get_property_value_length(net.get()) / 4;
      net_hidden_ = std::find(atoms, atoms + count, net_wm_state_hidden_) != atoms + count;
    }
  }

  // Whether opaque windows stacked above ours cover all of it. A window
  // counts when it is mapped, drawn (not input-only), of a depth without
  // alpha and not made translucent by the compositor; shapes are not read,
  // so a shaped window counts by its bounding box.
  bool covered_by_stack() {
    if (!root_) return false;
    xcb_window_t top = window_;
    for (int depth = 0; depth < 16; ++depth) {
      auto tree = take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, top), nullptr));
      if (!tree) return false;
      if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) break;
      top = tree->parent;
    }
    const auto where_cookie = xcb_translate_coordinates(connection_, window_, root_, 0, 0);
    const auto size_cookie = xcb_get_geometry(connection_, window_);
    const auto stack_cookie = xcb_query_tree(connection_, root_);
    auto where = take(xcb_translate_coordinates_reply(connection_, where_cookie, nullptr));
    auto size = take(xcb_get_geometry_reply(connection_, size_cookie, nullptr));
    auto stack = take(xcb_query_tree_reply(connection_, stack_cookie, nullptr));
    if (!where || !size || !stack) return false;
    QRegion open(QRect(where->dst_x, where->dst_y, size->width, size->height));

    const xcb_window_t* children = xcb_query_tree_children(stack.get());
    const int count = xcb_query_tree_children_length(stack.get());
    const auto ours = std::find(children, children + count, top);
    if (ours == children + count) return false;
    struct Above {
      xcb_window_t window;
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Above> above;
    for (const xcb_window_t* it = ours + 1; it != children + count; ++it) {
      above.push_back({*it, xcb_get_window_attributes(connection_, *it), xcb_get_geometry(connection_, *it)});
    }
    struct Candidate {
      xcb_window_t window;
      QRect rect;
      xcb_get_property_cookie_t opacity;
    };
    std::vector<Candidate> candidates;
    for (const Above& window : above) {
      auto attributes = take(xcb_get_window_attributes_reply(connection_, window.attributes, nullptr));
      auto geometry = take(xcb_get_geometry_reply(connection_, window.geometry, nullptr));
      if (!attributes || !geometry) continue;
      if (attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
        continue;
      }
      if (geometry->depth == 32) continue;  // has alpha: may let ours through
      const int border = 2 * geometry->border_width;
      const QRect rect(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
      if (!open.intersects(rect)) continue;
      candidates.push_back(
          {window.window, rect, xcb_get_property(connection_, 0, window.window, opacity_, XCB_ATOM_CARDINAL, 0, 1)});
    }
    for (const Candidate& candidate : candidates) {
      auto opacity = take(xcb_get_property_reply(connection_, candidate.opacity, nullptr));
      if (opacity && opacity->format == 32 && xcb_get_property_value_length(opacity.get()) >= 4 &&
          static_cast<const std::uint32_t*>(xcb_get_property_value(opacity.get()))[0] != 0xFFFFFFFFu) {
        continue;  // made translucent by the compositor
      }
      open -= candidate.rect;
    }
    return open.isEmpty();
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  xcb_window_t root_ = 0;
  std::function<void()> changed_;
  QSocketNotifier notifier_;
  QTimer settle_;
  xcb_atom_t wm_state_ = 0;
  xcb_atom_t net_wm_state_ = 0;
  xcb_atom_t net_wm_state_hidden_ = 0;
  xcb_atom_t opacity_ = 0;
  bool unviewable_ = false;
  bool iconic_ = false;
  bool net_hidden_ = false;
  bool obscured_ = false;
  bool covered_ = false;
};

}  // namespace

std::unique_ptr<PlatformSight> watch_x11_sight(QWindow& window, std::function<void()> changed) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  // The display Qt opened: ours is built from the program name alone, so
  // Qt took it from DISPLAY too.
  const QByteArray display = qgetenv("DISPLAY");
  xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::make_unique<X11Sight>(connection, static_cast<xcb_window_t>(window.winId()), std::move(changed));
}

}  // namespace parvola::ui::detail
