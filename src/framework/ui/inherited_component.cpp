/*
 * Gives each inherited description a new element, through which its descendants can find it.
 */
#include "framework/ui/inherited_component.h"

#include "framework/ui/detail/inherited_element.h"

namespace parvola::ui {

std::unique_ptr<Element> InheritedComponent::create_element() const {
  return std::make_unique<detail::InheritedElement>();
}

}  // namespace parvola::ui
