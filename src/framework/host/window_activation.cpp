#include "framework/host/window_activation.h"

#include <QWindow>

namespace parvola::host {

void bring_to_front(QWindow& window, const Activation& /*activation*/) {
  if (window.windowStates() & Qt::WindowMinimized) window.showNormal();
  if (!window.isVisible()) window.show();
  window.raise();
  window.requestActivate();
}

}  // namespace parvola::host
