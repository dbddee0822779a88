// frame_probe: watches an X11 window from outside its program, as the X
// server sees it.
//
//   frame_probe first --title TITLE
//     Prints "ready", then reads one line "T0 PID" from standard input (T0:
//     the wall-clock second, with microseconds, at which PID was started;
//     bash's $EPOCHREALTIME). Waits until a top-level window titled TITLE
//     whose _NET_WM_PID is PID is mapped, then until it is painted: one of
//     every 8 rows of it holds two colours. Prints
//       mapped_ms=M painted_ms=P cpu_ms=C window=0xID
//     M and P counted from T0; C is the CPU time PID's threads had used
//     when the painted frame arrived (from /proc, nanosecond counters).
//     Exit 0, or 1 after 60 s or when PID has gone.
//
//   frame_probe count --window 0xID --seconds S
//     Counts the window's updates (DAMAGE reports, one per drawing after
//     the last was read: about one per frame) over S seconds; prints
//       frames=N seconds=S
//
// Event driven (MapNotify, PropertyNotify and DamageNotify wake it), so it
// takes almost nothing from the program it watches; it is set up before
// that program starts. The time of a frame is the wake-up that brought it.
#include <dirent.h>
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> take(T* reply) {
  return Reply<T>(reply, &std::free);
}

double now_s() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// CPU time of every thread of `pid`, in milliseconds (schedstat: ns).
double cpu_ms(long pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double ns = 0;
    if (stat >> ns) total += ns;
  }
  closedir(dir);
  return total / 1e6;
}

bool alive(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

struct X {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  uint8_t damage_event = 0;
  xcb_atom_t net_wm_name = 0, utf8 = 0, net_wm_pid = 0;

  bool open() {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return false;
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) return false;
    damage_event = ext->first_event;
    take(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    net_wm_name = atom("_NET_WM_NAME");
    utf8 = atom("UTF8_STRING");
    net_wm_pid = atom("_NET_WM_PID");
    return true;
  }

  xcb_atom_t atom(const char* name) {
    auto reply = take(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : 0;
  }

  std::string title(xcb_window_t w) {
    auto reply = take(xcb_get_property_reply(c, xcb_get_property(c, 0, w, net_wm_name, utf8, 0, 256), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) == 0) {
      reply = take(
          xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr));
    }
    if (!reply) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }

  long pid_of(xcb_window_t w) {
    auto reply =
        take(xcb_get_property_reply(c, xcb_get_property(c, 0, w, net_wm_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) return -1;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  }

  bool viewable(xcb_window_t w) {
    auto reply = take(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // Painted: a row of the window holds two colours. Every 8th row is
  // looked at, so that a line of text anywhere (a title in a top bar) is
  // met whatever else the window shows.
  bool painted(xcb_window_t w) {
    auto geometry = take(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0) return false;
    for (int y = 4; y < geometry->height; y += 8) {
      auto image = take(xcb_get_image_reply(
          c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, static_cast<int16_t>(y), geometry->width, 1, ~0u),
          nullptr));
      if (!image || geometry->depth < 24) continue;
      const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
      const int count = xcb_get_image_data_length(image.get()) / 4;
      for (int x = 1; x < count; ++x) {
        if ((pixels[x] & 0xFFFFFF) != (pixels[0] & 0xFFFFFF)) return true;
      }
    }
    return false;
  }

  // Top-level windows, and the children of each (a window manager's frame
  // holds the client).
  std::vector<xcb_window_t> candidates() {
    std::vector<xcb_window_t> all;
    auto tree = take(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return all;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      all.push_back(children[i]);
      auto inner = take(xcb_query_tree_reply(c, xcb_query_tree(c, children[i]), nullptr));
      if (!inner) continue;
      const xcb_window_t* grand = xcb_query_tree_children(inner.get());
      for (int j = 0; j < xcb_query_tree_children_length(inner.get()); ++j) all.push_back(grand[j]);
    }
    return all;
  }

  // Waits for an event for at most `ms` milliseconds; null on timeout.
  xcb_generic_event_t* wait(int ms) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(c)) return event;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return nullptr;
    return xcb_poll_for_event(c);
  }
};

int first(const std::string& wanted) {
  X x;
  if (!x.open()) {
    std::cerr << "frame_probe: no X display with DAMAGE\n";
    return 1;
  }
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(x.c, x.root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x.c);
  std::cout << "ready" << std::endl;
  double t0 = 0;
  long pid = 0;
  if (!(std::cin >> t0 >> pid)) return 1;

  const double deadline = now_s() + 60;
  std::set<xcb_window_t> watched;  // windows whose properties we follow
  xcb_window_t found = 0;
  double mapped = 0;
  for (;;) {
    if (now_s() > deadline || !alive(pid)) return 1;
    auto event = take(x.wait(found ? 20 : 10));
    const double woke = now_s();
    if (!found) {
      for (xcb_window_t w : x.candidates()) {
        if (!watched.count(w)) {
          const uint32_t property = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
          xcb_change_window_attributes(x.c, w, XCB_CW_EVENT_MASK, &property);
          watched.insert(w);
        }
        if (x.pid_of(w) == pid && x.title(w) == wanted && x.viewable(w)) {
          found = w;
          mapped = woke;
          const xcb_damage_damage_t damage = xcb_generate_id(x.c);
          xcb_damage_create(x.c, damage, w, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          xcb_flush(x.c);
          break;
        }
      }
    }
    if (found && x.painted(found)) {
      const double cpu = cpu_ms(pid);
      std::printf("mapped_ms=%.1f painted_ms=%.1f cpu_ms=%.1f window=0x%x\n", (mapped - t0) * 1000, (woke - t0) * 1000,
                  cpu, found);
      return 0;
    }
  }
}

int count(xcb_window_t window, double seconds) {
  X x;
  if (!x.open()) return 1;
  const xcb_damage_damage_t damage = xcb_generate_id(x.c);
  xcb_damage_create(x.c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  xcb_flush(x.c);
  long frames = 0;
  const double end = now_s() + seconds;
  for (;;) {
    const double left = end - now_s();
    if (left <= 0) break;
    auto event = take(x.wait(static_cast<int>(left * 1000) + 1));
    if (event && (event->response_type & 0x7F) == x.damage_event + XCB_DAMAGE_NOTIFY) {
      ++frames;
      xcb_damage_subtract(x.c, damage, XCB_NONE, XCB_NONE);
      xcb_flush(x.c);
    }
  }
  std::printf("frames=%ld seconds=%.2f\n", frames, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "first" && args[1] == "--title") return first(args[2]);
  if (args.size() == 5 && args[0] == "count" && args[1] == "--window" && args[3] == "--seconds") {
    return count(static_cast<xcb_window_t>(std::strtoul(args[2].c_str(), nullptr, 0)), std::atof(args[4].c_str()));
  }
  std::cerr << "usage: frame_probe first --title TITLE\n"
               "       frame_probe count --window 0xID --seconds S\n";
  return 2;
}
