/*
 * Alternates between testing the condition and blocking in Qt's event dispatch, which a repeating
 * timer keeps short.
 */
#include "run_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

namespace parvola::host::testing {

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds watchdog) {
  const QDeadlineTimer deadline(watchdog);
  QTimer tick;  // wakes the loop up to check the watchdog
  tick.start(std::chrono::milliseconds(25));
  while (true) {
    // With no exec() running, processEvents() alone would leave deleteLater() objects alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Tested before the deadline, so a condition met in the last turn still counts.
    if (done()) return true;
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace parvola::host::testing
