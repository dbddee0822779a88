/*
 * Has no way to receive a request; the empty Window only completes the type unique_ptr deletes.
 */
#include "framework/host/close_requests.h"

namespace parvola::host {

struct CloseRequests::Window {};

CloseRequests::CloseRequests(const AppIdentity& /*identity*/) {}
CloseRequests::~CloseRequests() = default;

bool CloseRequests::listening() const { return false; }

}  // namespace parvola::host
