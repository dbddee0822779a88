// Windows: what the system says beyond Qt's own window state. The desktop
// window manager cloaks a window on another virtual desktop; a session
// change notice tells of the lock; and since Windows tells no application
// that it is covered, that is worked out from the windows above ours
// whenever a window appears, goes, comes forward, is moved or resized by
// the user, or is minimised (WinEvent hooks, delivered through our own
// message loop), whenever ours moves or another window takes the focus from
// it, and once a second besides (for what no hook reports: a window moved
// by its program, or systems without WinEvents, as Wine), except while ours
// is minimised.
#include <windows.h>
// Windows headers first.
#include <dwmapi.h>
#include <wtsapi32.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "framework/ui/detail/platform_sight.h"

namespace parvola::ui::detail {
namespace {

// A burst of window events is read once per this many milliseconds.
constexpr int kSettleMs = 30;
// How often the windows above ours are looked at again without a hook's
// word: once a second, against the indicator's sixty frames.
constexpr int kRecheckMs = 1000;

bool cloaked(HWND window) {
  DWORD value = 0;
  return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &value, sizeof value)) && value != 0;
}

QRect rect_of(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

class WinSight;
std::vector<WinSight*>& sights() {
  static std::vector<WinSight*> all;
  return all;
}

class WinSight final : public QObject, public PlatformSight, public QAbstractNativeEventFilter {
 public:
  WinSight(HWND window, std::function<void()> changed) : window_(window), changed_(std::move(changed)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    QObject::connect(&settle_, &QTimer::timeout, this, [this] { recompute(); });
    recheck_.setInterval(kRecheckMs);
    QObject::connect(&recheck_, &QTimer::timeout, this, [this] { recompute(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
    session_notices_ = WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION) != FALSE;
    if (sights().empty()) hook();
    sights().push_back(this);
    recompute();
  }

  ~WinSight() override {
    std::erase(sights(), this);
    if (sights().empty()) unhook();
    if (session_notices_) WTSUnRegisterSessionNotification(window_);
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  QStringList hiding() const override {
    QStringList reasons;
    if (cloaked_) reasons << QStringLiteral("cloaked");
    if (covered_) reasons << QStringLiteral("covered by other windows");
    if (locked_) reasons << QStringLiteral("session locked");
    return reasons;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->hwnd != window_) return false;
    if (msg->message == WM_WTSSESSION_CHANGE) {
      if (msg->wParam == WTS_SESSION_LOCK || msg->wParam == WTS_SESSION_UNLOCK) {
        const bool locked = msg->wParam == WTS_SESSION_LOCK;
        if (locked != locked_) {
          locked_ = locked;
          changed_();
        }
      }
    } else if (msg->message == WM_WINDOWPOSCHANGED || msg->message == WM_ACTIVATE || msg->message == WM_ACTIVATEAPP) {
      // Our window moved, or another came forward (where WinEvents do not
      // arrive, this is the word of it).
      settle();
    }
    return false;
  }

  void settle() {
    if (!settle_.isActive()) settle_.start();
  }

 private:
  static void CALLBACK on_event(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (object != OBJID_WINDOW || child != CHILDID_SELF || !window) return;
    if (GetAncestor(window, GA_ROOT) != window) return;  // only top-level windows matter
    for (WinSight* sight : sights()) sight->settle();
  }

  static std::vector<HWINEVENTHOOK>& hooks() {
    static std::vector<HWINEVENTHOOK> all;
    return all;
  }

  static void hook() {
    const std::pair<DWORD, DWORD> ranges[] = {
        {EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},     {EVENT_SYSTEM_MOVESIZEEND, EVENT_SYSTEM_MOVESIZEEND},
        {EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND}, {EVENT_OBJECT_DESTROY, EVENT_OBJECT_HIDE},
        {EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED},
    };
    for (const auto& [first, last] : ranges) {
      if (HWINEVENTHOOK hook = SetWinEventHook(first, last, nullptr, &on_event, 0, 0, WINEVENT_OUTOFCONTEXT)) {
        hooks().push_back(hook);
      }
    }
  }

  static void unhook() {
    for (HWINEVENTHOOK hook : hooks()) UnhookWinEvent(hook);
    hooks().clear();
  }

  void recompute() {
    const QStringList before = hiding();
    cloaked_ = cloaked(window_);
    const bool minimised = IsIconic(window_) != FALSE;
    covered_ = !cloaked_ && !minimised && covered_by_windows_above();
    if (minimised) {
      recheck_.stop();  // Qt tells when it is restored
    } else if (!recheck_.isActive()) {
      recheck_.start();
    }
    if (hiding() != before) changed_();
  }

  // Whether visible windows above ours cover all of its client area. A
  // layered window may be see-through and does not count.
  bool covered_by_windows_above() const {
    RECT client;
    if (!GetClientRect(window_, &client)) return false;
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    QRegion open(rect_of(client));
    if (open.isEmpty()) return false;
    for (HWND above = GetWindow(window_, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
      if (!IsWindowVisible(above) || IsIconic(above) || cloaked(above)) continue;
      if (GetWindowLongW(above, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
      RECT bounds;
      if (FAILED(DwmGetWindowAttribute(above, DWMWA_EXTENDED_FRAME_BOUNDS, &bounds, sizeof bounds)) &&
          !GetWindowRect(above, &bounds)) {
        continue;
      }
      open -= rect_of(bounds);
      if (open.isEmpty()) return true;
    }
    return false;
  }

  HWND window_;
  std::function<void()> changed_;
  QTimer settle_;
  QTimer recheck_;
  bool session_notices_ = false;
  bool cloaked_ = false;
  bool covered_ = false;
  bool locked_ = false;
};

class NoSessionLock final : public SessionLock {};

}  // namespace

std::unique_ptr<PlatformSight> watch_platform_sight(QWindow& window, std::function<void()> changed) {
  if (QGuiApplication::platformName() != QLatin1String("windows")) return nullptr;
  return std::make_unique<WinSight>(reinterpret_cast<HWND>(window.winId()), std::move(changed));
}

// The lock is told to each window (WTS notices), not to the process.
SessionLock& SessionLock::instance() {
  static NoSessionLock* lock = new NoSessionLock;
  return *lock;
}

}  // namespace parvola::ui::detail
