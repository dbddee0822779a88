#pragma once

namespace parvola::theme {

struct DynamicColor;

/// Which of a ToneDeltaPair's two roles sits nearer its background.
enum class TonePolarity { darker, lighter, nearer, farther };

/// Whether both roles of a ToneDeltaPair move together when one of them must
/// leave the 50–59 tone band, so that they do not end up on opposite sides
/// of it.
enum class StayTogether { no, yes };

/// Two roles whose tones must stay at least `delta` apart, such as a
/// container and the accent drawn on the same surface.
struct ToneDeltaPair {
  const DynamicColor* role_a = nullptr;
  const DynamicColor* role_b = nullptr;
  double delta = 0;
  /// nearer: role_a is nearer the background; lighter / darker: role_a is the
  /// lighter / darker of the two (so nearer in light / dark schemes).
  TonePolarity polarity = TonePolarity::nearer;
  StayTogether stay_together = StayTogether::no;
};

}  // namespace parvola::theme
