#pragma once

#include <memory>

#include "framework/ui/build_context.h"
#include "framework/ui/component.h"

namespace parvola::ui {

/// A description whose whole content is a build of other descriptions. It is
/// rebuilt when its parent hands it a new description, or when something it
/// depends on (an inherited component, a provider it watches) changes.
class StatelessComponent : public Component {
 public:
  /// The description of what this component shows. May return the identical
  /// object on every call; then nothing beneath is rebuilt.
  [[nodiscard]] virtual ComponentPtr build(BuildContext& context) const = 0;

  [[nodiscard]] std::unique_ptr<Element> create_element() const override;

 protected:
  using Component::Component;
};

}  // namespace parvola::ui
