#include "cli/new_code.h"

#include "cli/output.h"
#include "core/code_generator.h"
#include "core/system.h"
#include "core/utf8.h"

namespace lumetra::cli {

int WriteNewCode(const TOptions& options) {
  auto code = core::NewCode();
  if (!code) return Fail(ExitUsage, msg::NoRandomBytes());
  // Room for the line break first, and the UTF-8 copy wiped: neither a
  // concatenation nor a growing string may free an unwiped copy of the code.
  std::string utf8 = core::Utf16ToUtf8(*code);
  std::string bytes;
  bytes.reserve(utf8.size() + 1);
  bytes.append(utf8).push_back('\n');
  sys::WipeMemory(utf8.data(), utf8.size());
  sys::WipeMemory(code->data(), code->size() * sizeof(char16_t));
  // `code` reads no file, so there is no input or code file to keep from being replaced.
  // The code is a secret: a file made for it is its owner's alone.
  const auto error =
      WriteOutput(options.output, options.force, {}, std::string_view(bytes), true, sys::TNewFileAccess::OwnerOnly);
  sys::WipeMemory(bytes.data(), bytes.size());
  if (error) return Fail(ExitUsage, *error);
  Fail(ExitDone, msg::CodeStrength(core::CodeStrengthBits));
  return ExitDone;
}

}  // namespace lumetra::cli
