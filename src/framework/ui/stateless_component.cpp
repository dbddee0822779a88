/*
 * Hosts a stateless description in an element that adds no state of its own: each build asks the
 * description the element holds.
 */
#include "framework/ui/stateless_component.h"

#include "framework/ui/element.h"

namespace parvola::ui {
namespace {

class StatelessElement final : public ComponentElement {
 protected:
  ComponentPtr build() override { return static_cast<const StatelessComponent&>(*component()).build(*this); }
};

}  // namespace

std::unique_ptr<Element> StatelessComponent::create_element() const { return std::make_unique<StatelessElement>(); }

}  // namespace parvola::ui
