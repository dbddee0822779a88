// Platforms with nothing to add to Qt's own window state.
#include "framework/ui/detail/platform_sight.h"

namespace parvola::ui::detail {
namespace {
class NoSessionLock final : public SessionLock {};
}  // namespace

std::unique_ptr<PlatformSight> watch_platform_sight(QWindow&, std::function<void()>) { return nullptr; }

SessionLock& SessionLock::instance() {
  static NoSessionLock* lock = new NoSessionLock;
  return *lock;
}

}  // namespace parvola::ui::detail
