/*
 * Looks up a decoded path parameter by name; on a miss it throws an error naming both the
 * parameter and the full location.
 */
#include "framework/routing/router_state.h"

namespace parvola::routing {

const QString& RouterState::path_parameter(const QString& name) const {
  const auto found = fields_.path_parameters.find(name);
  if (found == fields_.path_parameters.end()) {
    throw MissingPathParameter("no path parameter \"" + name.toStdString() + "\" for location " +
                               location().toStdString());
  }
  return found->second;
}

}  // namespace parvola::routing
