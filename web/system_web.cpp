// What the core asks of the operating system, answered for the page: the file
// sentences' reasons, the random generator and wiping. A browser hands the
// page a file's bytes or nothing, never a system error code, so no code has a
// reason of its own; random bytes are the browser's crypto.getRandomValues.
#include <emscripten.h>

#include "core/system.h"

namespace lumetra::sys {
namespace {

EM_JS(int, BrowserRandom, (void* out, int size), {
  try {
    // getRandomValues gives at most 65,536 bytes a call.
    for (let at = 0; at < size; at += 65536) crypto.getRandomValues(HEAPU8.subarray(out + at, out + Math.min(size, at + 65536)));
    return 1;
  } catch (e) {
    return 0;
  }
});

}  // namespace

TFileReason ReasonOf(int) noexcept { return TFileReason::Unknown; }

bool RandomBytes(void* data, std::size_t size) noexcept { return BrowserRandom(data, static_cast<int>(size)) == 1; }

void WipeMemory(void* data, std::size_t size) noexcept {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace lumetra::sys
