#include "cli/output.h"

#include "cli/platform.h"
#include "core/file_messages.h"
#include "core/utf8.h"

namespace lumetra::cli {
namespace {

constexpr std::string_view StandardOutputName = "стандартный вывод";

std::string Reason(int system_code) { return Utf8(core::ReasonSentence(system_code)); }

std::optional<TOutputError> WriteToStream(const std::string& path, const sys::TContentWriter& content) {
  const os::TStreamWrite written = os::WriteStream(os::PathOf(path), content);
  if (!written.opened) return msg::CannotOpen(Quoted(path), Reason(written.system_code));
  if (written.system_code != 0) return msg::CannotWriteTo(Quoted(path), Reason(written.system_code));
  return std::nullopt;
}

// "Add --force" would only lead to another refusal when the name is a folder
// or a symbolic link, which --force never replaces: say so at once.
TOutputError ExistsError(const std::string& path) {
  switch (os::WhatIsAt(os::PathOf(path))) {
    case os::TTaken::Folder:
      return {"Не удаётся записать файл " + Quoted(path) + ": " + Utf8(core::ReasonSentence(sys::TFileReason::IsFolder)) +
                  ".",
              {}};
    case os::TTaken::SymbolicLink:
      return msg::OutputIsSymbolicLink(Quoted(path));
    case os::TTaken::Other:
      break;
  }
  return msg::OutputExists();
}

std::optional<TOutputError> Reported(const std::string& path, const sys::TFileOutcome& written) {
  if (written) return std::nullopt;
  if (written.error == sys::TFileError::Exists) return ExistsError(path);
  return TOutputError{Utf8(core::WriteFailure(core::Utf8ToUtf16(path), written)), {}};
}

bool IsStandardOutput(const std::string& path) { return path.empty() || path == "-" || os::IsStandardOutputName(path); }

// A regular file named `path` (`target`, as the system has it), new or with --force replaced.
std::optional<TOutputError> WriteFile(const std::string& path, const std::filesystem::path& target, bool force,
                                      const std::vector<sys::TFileIdentity>& keep, const sys::TContentWriter& content,
                                      sys::TNewFileAccess access = sys::TNewFileAccess::Default) {
  if (!force) return Reported(path, sys::WriteNewFile(target, content, access));
  // The file itself is compared, not its name: the input or the code may
  // have come through a descriptor, standard input or another hard link.
  if (const auto identity = sys::IdentityOf(target))
    for (const sys::TFileIdentity& kept : keep)
      if (kept == *identity) return msg::OutputIsInputOrCode(Quoted(path));
  return Reported(path, sys::ReplaceFile(target, content, access));
}

// A name the system would turn into another one, or into a device.
std::optional<TOutputError> NameTrouble(const std::string& path) {
  const os::TNameCheck check = os::CheckFileName(path);
  switch (check.trouble) {
    case os::TNameTrouble::DeviceName:
      return msg::OutputIsDeviceName(Quoted(path), check.part);
    case os::TNameTrouble::TrailingDotOrSpace:
      return msg::OutputEndsInDotOrSpace(Quoted(path), check.part);
    case os::TNameTrouble::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TOutputError> CheckOutput(const std::string& path, bool force,
                                        const std::vector<sys::TFileIdentity>& keep) {
  if (IsStandardOutput(path)) return std::nullopt;
  if (auto trouble = NameTrouble(path)) return trouble;
  const std::filesystem::path target = os::PathOf(path);
  // Opening a FIFO to try it would wait for its reader; streams are not replaced anyway.
  if (os::IsStream(target)) return std::nullopt;
  // The very write, stopped where its content would start: every check it
  // makes of the name and the folder is made, and it leaves nothing.
  bool reached = false;
  const sys::TContentWriter nothing = [&reached](const sys::TSink&) {
    reached = true;
    return false;
  };
  auto error = WriteFile(path, target, force, keep, nothing);
  if (reached) return std::nullopt;
  return error;
}

std::optional<TOutputError> WriteOutput(const std::string& path, bool force, const std::vector<sys::TFileIdentity>& keep,
                                        const sys::TContentWriter& content, bool text, sys::TNewFileAccess access) {
  if (IsStandardOutput(path)) {
    if (const int error = os::WriteStandardOutput(content, text))
      return msg::CannotWriteTo(std::string(StandardOutputName), Reason(error));
    return std::nullopt;
  }
  if (auto trouble = NameTrouble(path)) return trouble;
  const std::filesystem::path target = os::PathOf(path);
  if (os::IsStream(target)) return WriteToStream(path, content);
  return WriteFile(path, target, force, keep, content, access);
}

std::optional<TOutputError> WriteOutput(const std::string& path, bool force, const std::vector<sys::TFileIdentity>& keep,
                                        std::string_view bytes, bool text, sys::TNewFileAccess access) {
  return WriteOutput(
      path, force, keep, [bytes](const sys::TSink& sink) { return sink(bytes.data(), bytes.size()); }, text, access);
}

}  // namespace lumetra::cli
