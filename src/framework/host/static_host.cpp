/*
 * Keeps navigation state in memory only: each report overwrites the last, and no route is pushed
 * back.
 */
#include "framework/host/static_host.h"

#include <utility>

namespace parvola::host {

StaticHost::StaticHost(QString initial_route) : initial_route_(std::move(initial_route)) {}

QString StaticHost::initial_route() const { return initial_route_; }

async::Stream<QString> StaticHost::pushed_routes() const { return pushed_.stream(); }

// Leaves initial_route_ alone, so initial_route() still returns the constructor's value.
void StaticHost::report_location(const QString& location) { location_ = location; }

void StaticHost::set_title(const QString& title) { title_ = title; }

}  // namespace parvola::host
