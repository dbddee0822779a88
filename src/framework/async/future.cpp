#include "framework/async/future.h"

namespace parvola::async {

Future<> when_all(std::vector<Future<>> futures) {
  // Waiting in order is enough: the result is known only once the last one
  // has completed, and the first failure in list order wins either way.
  std::exception_ptr first_error;
  for (auto& future : futures) {
    try {
      co_await future;
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  if (first_error) std::rethrow_exception(first_error);
}

}  // namespace parvola::async
