// The X11 side of bring_to_front(): activation at the launcher's time and
// the end of its startup sequence, over Qt's own connection to the server.
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/host/window_activation.h"

namespace parvola::host::detail {
namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t root_of(xcb_connection_t* connection, xcb_window_t window) {
  const Reply<xcb_get_geometry_reply_t> reply(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// Whether the window manager says it takes _NET_ACTIVE_WINDOW requests.
bool supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t wanted) {
  const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
  if (supported == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE) return false;
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::find(atoms, atoms + count, wanted) != atoms + count;
}

// A startup-notification message, as the protocol sends it: 20 bytes at a
// time, the first piece as _NET_STARTUP_INFO_BEGIN, the rest as
// _NET_STARTUP_INFO, ending with a NUL byte, to the root window.
void send_startup_message(xcb_connection_t* connection, xcb_window_t root, const QByteArray& message) {
  const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
  if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return;
  const QByteArray bytes = message + '\0';
  for (qsizetype sent = 0; sent < bytes.size(); sent += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = root;
    event.type = sent == 0 ? begin : more;
    std::memcpy(event.data.data8, bytes.constData() + sent,
                static_cast<std::size_t>(std::min<qsizetype>(20, bytes.size() - sent)));
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
  }
}

// Asks the window manager to activate `window` for a user action at `time`
// (EWMH _NET_ACTIVE_WINDOW, source indication 1: an application); without a
// window manager that takes the request, gives the window the input focus
// and raises it at that time itself.
void activate_at(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_timestamp_t time) {
  const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
  if (supports(connection, root, active)) {
    const QWindow* focus = QGuiApplication::focusWindow();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = active;
    event.data.data32[0] = 1;
    event.data.data32[1] = time;
    event.data.data32[2] = focus != nullptr ? static_cast<uint32_t>(focus->winId()) : uint32_t{XCB_WINDOW_NONE};
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
  } else {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, time);
  }
}

}  // namespace

bool x11_bring_to_front(QWindow& window, const Activation& activation) {
  const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return false;
  const std::optional<quint32> time = startup_id_time(activation.startup_id);
  if (!time) {  // no launcher's time: as Qt does, and the window manager decides
    window.raise();
    window.requestActivate();
  }
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t root = root_of(connection, id);
  if (root == XCB_WINDOW_NONE) return true;
  if (time) activate_at(connection, root, id, *time);
  if (!activation.startup_id.isEmpty())
    send_startup_message(connection, root, startup_remove_message(activation.startup_id));
  xcb_flush(connection);
  return true;
}

}  // namespace parvola::host::detail
