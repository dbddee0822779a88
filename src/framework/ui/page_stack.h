#pragma once

#include <chrono>
#include <vector>

#include "framework/ui/page.h"
#include "framework/ui/render_component.h"

namespace parvola::ui {

/// The standard page transition: a new page cross-fades over the one it
/// replaces in this time (Material's medium 2 duration).
inline constexpr std::chrono::milliseconds kStandardPageTransition{300};

/// Shows a stack of pages, the last on top, each in a standard page (an
/// opaque page background that takes the keyboard focus when it comes on
/// show). Pages are matched by key: a page whose key is unchanged is updated
/// in place, without a transition; a new key means a new page, which
/// cross-fades over what was on show (see PageStackWidget).
class PageStack final : public RenderComponent {
 public:
  explicit PageStack(const std::vector<Page>& pages, std::chrono::milliseconds transition = kStandardPageTransition,
                     QString key = {});

  [[nodiscard]] std::chrono::milliseconds transition() const noexcept { return transition_; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;
  [[nodiscard]] std::span<const ComponentPtr> children() const override { return pages_; }
  void attach_child(QWidget& widget, std::size_t slot, int index, QWidget& child) const override;
  void child_leaving(QWidget& widget, std::size_t slot, QWidget& child) const override;
  void children_updated(QWidget& widget) const override;

 private:
  std::vector<ComponentPtr> pages_;  // StandardPage descriptions, keyed by page key
  std::chrono::milliseconds transition_;
};

[[nodiscard]] ComponentPtr page_stack(const std::vector<Page>& pages,
                                      std::chrono::milliseconds transition = kStandardPageTransition);

}  // namespace parvola::ui
