#pragma once

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <chrono>
#include <cstdint>

namespace parvola::host {

/// The launching side of the hand-over protocol (handover_protocol.h): one
/// hand-over to the instance listening under a name. Blocks, with deadlines,
/// and needs no Qt application object (LocalConnection): a launch hands over
/// before it builds anything of the GUI. Any thread.
class InstanceClient {
 public:
  enum class Outcome : std::uint8_t {
    shown,        ///< the instance acted on the message; its link's page is on show (or it only came forward)
    outdated,     ///< the instance took the message, but a link clicked later is on show and stays
    refused,      ///< the instance refused the link
    turned_away,  ///< the instance hung up unanswered: busy, or going away; ask again
    no_instance,  ///< nothing listens there (or a socket left behind, or not this user's)
    no_answer,    ///< something listens but did not answer within the patience
  };

  /// Given the running instance's process id before the message goes, to
  /// hand it the right to bring its window to the front (Windows only).
  using ForegroundGrant = void (*)(unsigned long process_id);
  /// AllowSetForegroundWindow() on Windows; nothing elsewhere.
  static void allow_set_foreground_window(unsigned long process_id);

  InstanceClient() = delete;

  /// Hands `message` (handover::encode()) to the instance listening at
  /// `server_name`. Waits for each answer at most `patience` from the last
  /// one (the instance's last sign of life), and never past `until`.
  /// `grant` stands in for allow_set_foreground_window() in tests.
  [[nodiscard]] static Outcome hand_over(const QString& server_name, QByteArrayView message,
                                         std::chrono::milliseconds patience, QDeadlineTimer until,
                                         ForegroundGrant grant = &allow_set_foreground_window);
};

}  // namespace parvola::host
