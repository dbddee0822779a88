#pragma once

#include <QByteArray>
#include <QString>

namespace parvola::host {

/// The security identifier of the user the process `process` (a process
/// handle) runs as, read from its token, as the SID's bytes; empty when it
/// cannot be read. Windows only.
[[nodiscard]] QByteArray process_user_sid(void* process);

/// The text form of `sid` ("S-1-5-21-..."); empty when it is not a SID.
/// Windows only.
[[nodiscard]] QString sid_text(const QByteArray& sid);

}  // namespace parvola::host
