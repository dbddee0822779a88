#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace parvola::ui {

namespace detail {
class PlatformSight;
}

/// Whether a person can see a top-level window: it is shown, not minimised,
/// exposed (Qt's word for "its surface can be seen": an unmapped X11
/// window, a Wayland surface the compositor stopped sending frame callbacks
/// for, are not), and, where the platform says so, neither covered by other
/// windows nor on another virtual desktop nor behind a locked session:
/// - X11: the window's visibility (fully obscured), its ICCCM state
///   (iconic: minimised, or on another desktop for window managers that
///   keep such windows mapped), _NET_WM_STATE_HIDDEN, and, for compositing
///   window managers (which report every window as unobscured), the stack
///   of windows above it: opaque windows that together cover it;
/// - Windows: minimised, cloaked by the desktop window manager (another
///   virtual desktop), covered by opaque windows above it, a locked
///   session;
/// - Linux desktops: a locked session or an active screen saver (logind's
///   LockedHint, the freedesktop and GNOME screen saver services).
/// What animates (the progress indicator) runs only while its window is
/// seen. The platform's part is watched from shortly after the window's
/// first exposure on, so that nothing of it delays the first frame.
class WindowSight final : public QObject {
  Q_OBJECT

 public:
  /// The sight of `widget`'s top-level window, made on first use and owned
  /// by that window.
  [[nodiscard]] static WindowSight& of(QWidget& widget);
  ~WindowSight() override;

  [[nodiscard]] bool seen() const noexcept { return seen_; }
  /// What keeps the window from being seen, in words (empty when seen):
  /// "hidden", "minimised", "not exposed", and what the platform reports.
  [[nodiscard]] QStringList hidden_by() const;

 Q_SIGNALS:
  /// seen() changed.
  void changed(bool seen);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit WindowSight(QWidget& window);
  void watch_handle();
  void request_platform();
  void start_platform();
  void reevaluate();

  QWidget& window_;
  QPointer<QWindow> handle_;
  std::unique_ptr<detail::PlatformSight> platform_;
  bool platform_requested_ = false;
  bool lock_watched_ = false;
  bool seen_ = false;
};

}  // namespace parvola::ui
