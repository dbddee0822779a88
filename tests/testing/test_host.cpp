/*
 * Titles and locations are recorded as they come, repeats included. Pushed routes go the other
 * way, through one channel whose stream the application listens to.
 */
#include "testing/test_host.h"

#include <utility>

namespace parvola::testing {

TestHost::TestHost(QString initial_route) : initial_route_(std::move(initial_route)) {}

QString TestHost::initial_route() const { return initial_route_; }

async::Stream<QString> TestHost::pushed_routes() const { return pushed_.stream(); }

void TestHost::report_location(const QString& location) { locations_.append(location); }

void TestHost::set_title(const QString& title) {
  title_ = title;
  titles_.append(title);
}

void TestHost::push(const QString& route) { pushed_.add(route); }

}  // namespace parvola::testing
