#pragma once

#include <QStringList>
#include <QWindow>
#include <functional>
#include <memory>

namespace parvola::ui::detail {

/// What the platform says beyond Qt's own window state about whether a
/// window can be seen (see WindowSight). One per watched window.
class PlatformSight {
 public:
  virtual ~PlatformSight() = default;
  /// What hides the window now, in words; empty when nothing the platform
  /// tells of does.
  [[nodiscard]] virtual QStringList hiding() const = 0;
};

/// Starts watching `window` (created, shown) where the platform has more to
/// tell; `changed` is called, on the UI thread, whenever hiding() may have
/// changed. Null where it has nothing more (Qt's own states then decide).
std::unique_ptr<PlatformSight> watch_platform_sight(QWindow& window, std::function<void()> changed);

/// Whether the user's session is locked or its screen saver is on, for the
/// whole process, and a way to hear of changes; begins watching on first
/// use. Where the platform cannot tell, never locked.
class SessionLock : public QObject {
  Q_OBJECT

 public:
  [[nodiscard]] static SessionLock& instance();
  [[nodiscard]] bool locked() const noexcept { return locked_; }

 Q_SIGNALS:
  void changed(bool locked);

 protected:
  SessionLock() = default;
  void set_locked(bool locked);

 private:
  bool locked_ = false;
};

}  // namespace parvola::ui::detail
