#pragma once

#include <QtGlobal>
#include <chrono>

#include "framework/ui/page_stack_widget.h"

namespace parvola::testing {

/// What tests ask of a page stack's transition, and a way to hold it still
/// at a moment of it (for still pictures of the transition).
class PageStackProbe {
 public:
  /// Whether a page change is still cross-fading.
  [[nodiscard]] static bool transition_running(const ui::PageStackWidget& stack) { return stack.transition_running(); }
  /// Stops a running transition `at` that far into it and holds it there;
  /// PageStackWidget::finish_transition() ends it.
  static void hold_transition_at(ui::PageStackWidget& stack, std::chrono::milliseconds at) {
    stack.hold_transition_at(at);
  }
  /// How strongly the incoming page shows now: 1 when no transition runs.
  [[nodiscard]] static qreal top_opacity(const ui::PageStackWidget& stack) { return stack.top_opacity(); }
};

}  // namespace parvola::testing
