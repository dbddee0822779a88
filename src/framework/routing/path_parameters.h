#pragma once

#include <QString>
#include <map>

namespace parvola::routing {

/// Path parameters of a matched location: parameter name to the decoded
/// text of the segment it matched.
using PathParameters = std::map<QString, QString>;

}  // namespace parvola::routing
