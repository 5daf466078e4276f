/*
 * Turns the shared seam's answer to a code prompt into the command line's own status and UTF-16
 * text.
 */
#include "cli/terminal.h"

#include "core/system.h"
#include "core/utf8.h"

namespace lumetra::cli {

TTypedCode AskCodeOnTerminal(bool confirm) {
  sys::TTypedSecret typed = sys::AskSecret(u"Код: ", u"Повторите код: ", confirm);
  TTypedCode result;
  switch (typed.status) {
    case sys::TAskStatus::Typed:
      result.status = TAskStatus::Typed;
      result.code = core::Utf8ToUtf16(typed.utf8);
      break;
    case sys::TAskStatus::NoTerminal:
      result.status = TAskStatus::NoTerminal;
      break;
    case sys::TAskStatus::Cancelled:
      result.status = TAskStatus::Cancelled;
      break;
    case sys::TAskStatus::Mismatch:
      result.status = TAskStatus::Mismatch;
      break;
  }
  // Reached after each case above; the capacity is wiped, not just the size, since bytes past the
  // current end may hold typed text.
  sys::WipeMemory(typed.utf8.data(), typed.utf8.capacity());
  return result;
}

}  // namespace lumetra::cli
