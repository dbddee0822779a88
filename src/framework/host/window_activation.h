#pragma once

#include "framework/host/activation.h"

class QWindow;

namespace parvola::host {

/// Shows `window` normally if it is minimised, raises it and asks the
/// window system to activate it, using `activation` (forwarded from the
/// launch that asked for the window) where the platform needs such a right.
/// UI thread only.
void bring_to_front(QWindow& window, const Activation& activation);

}  // namespace parvola::host
