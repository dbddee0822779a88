// The cost of finding where a launch's instance lives on Unix, which every
// launch pays before it hands its link over or starts: with an instance
// listening in the runtime directory (the usual case), and with none, when
// the launch also checks that the directory has room for a new one.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <variant>

#include "framework/host/unix_session.h"

namespace {

using parvola::host::AddressLookup;
using parvola::host::AppIdentity;
using parvola::host::FoundAddress;
using parvola::host::UnixSession;

const AppIdentity kIdentity{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};

UnixSession session_in(const QTemporaryDir& runtime) {
  UnixSession session = UnixSession::of_process();
  session.runtime_dir = QFile::encodeName(runtime.path());
  session.display = ":59";
  return session;
}

void BM_LookUpWithNoInstance(benchmark::State& state) {
  const QTemporaryDir runtime;
  const UnixSession session = session_in(runtime);
  for (auto _ : state) benchmark::DoNotOptimize(parvola::host::address_for_session(session, kIdentity));
}
BENCHMARK(BM_LookUpWithNoInstance);

void BM_LookUpWithAnInstanceListening(benchmark::State& state) {
  const QTemporaryDir runtime;
  const UnixSession session = session_in(runtime);
  const AddressLookup lookup = parvola::host::address_for_session(session, kIdentity);
  const QByteArray path = QFile::encodeName(std::get<FoundAddress>(lookup).address.server_name);
  // A listener that takes each connection off its queue as the launch
  // leaves it, as the instance's event loop does.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, 64) != 0) {
    state.SkipWithError("cannot listen in the runtime directory");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(parvola::host::address_for_session(session, kIdentity));
    state.PauseTiming();
    for (int peer = ::accept(listener, nullptr, nullptr); peer >= 0; peer = ::accept(listener, nullptr, nullptr)) {
      ::close(peer);
    }
    state.ResumeTiming();
  }
  ::close(listener);
  ::unlink(path.constData());
}
BENCHMARK(BM_LookUpWithAnInstanceListening);

}  // namespace
