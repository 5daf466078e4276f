// Where lumetra-cli puts its result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/messages.h"
#include "core/system.h"

namespace lumetra::cli {

// Names the file; the hint says what the user can do.
using TOutputError = TMessage;

// Writes the content to standard output (path empty or "-") or to the file
// `path`. A new file appears only whole (sys::WriteNewFile). An existing file
// is replaced, in one step, only with `force`, never when it is one of
// `keep` (the input and the code, however they were opened), a symbolic link
// or read-only. A FIFO, a character device (a terminal, /dev/null) and
// /dev/stdout are written straight through, with or without `force`.
// `text`: the content is UTF-8 text (a console shows it as characters).
// `access`: who may read a file the write creates (sys::TNewFileAccess).
std::optional<TOutputError> WriteOutput(const std::string& path, bool force, const std::vector<sys::TFileIdentity>& keep,
                                        const sys::TContentWriter& content, bool text = true,
                                        sys::TNewFileAccess access = sys::TNewFileAccess::Default);
// Whether WriteOutput could write to `path` at all, asked before the input
// is read or the code asked for: the refusals it would give at the end (a
// name taken, a link, a read-only file, a missing or closed folder, the
// input or the code itself) come first, so nobody types a code or waits for
// a key in vain. Nothing is left behind. The write checks again: a name
// taken meanwhile is still refused then.
std::optional<TOutputError> CheckOutput(const std::string& path, bool force,
                                        const std::vector<sys::TFileIdentity>& keep);
// The same for bytes already in their final form.
std::optional<TOutputError> WriteOutput(const std::string& path, bool force, const std::vector<sys::TFileIdentity>& keep,
                                        std::string_view bytes, bool text = true,
                                        sys::TNewFileAccess access = sys::TNewFileAccess::Default);

}  // namespace lumetra::cli
