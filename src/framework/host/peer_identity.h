#pragma once

#include <QtGlobal>
#include <cstdint>

namespace parvola::host {

/// Which end of a local connection the other process holds.
enum class PeerRole : std::uint8_t { client, server };

/// Whether the process at the other end of the local socket `descriptor`
/// (QLocalSocket::socketDescriptor(): a socket on Unix, a pipe handle on
/// Windows) runs as the current user. Asked of the kernel (SO_PEERCRED,
/// getpeereid, or the pipe's process token), never of the peer. False when
/// it cannot be told.
[[nodiscard]] bool peer_is_current_user(qintptr descriptor, PeerRole role);

}  // namespace parvola::host
