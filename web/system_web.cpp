// The one question the file sentences ask of the operating system, answered
// for the page: a browser hands it a file's bytes or nothing, never a system
// error code, so no code has a reason of its own.
#include "core/system.h"

namespace lumetra::sys {

TFileReason ReasonOf(int) noexcept { return TFileReason::Unknown; }

}  // namespace lumetra::sys
