// Where lumetra-cli puts its result.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <sys/types.h>

#include <optional>
#include <vector>

#include "cli/messages.h"
#include "textfile/textfile.h"

namespace lumetra::cli {

// Names the file; the hint says what the user can do.
using TOutputError = TMessage;

// A file itself, whatever name or descriptor it was reached by.
struct TFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};
// The file behind an open descriptor or a path (followed); nothing when there is none.
std::optional<TFileIdentity> IdentityOf(int fd);
std::optional<TFileIdentity> IdentityOf(const QString& path);

// Writes `bytes` to standard output (path empty or "-") or to the file
// `path`. A new file appears only whole (see textfile::WriteNewFile). An
// existing file is replaced, in one rename, only with `force`, never when it
// is one of `keep` (the input and the code, however they were opened), a
// symbolic link or read-only. A FIFO, a character device (a terminal, /dev/null) and
// /dev/stdout are written straight through, with or without `force`.
std::optional<TOutputError> WriteOutput(const QString& path, bool force, const std::vector<TFileIdentity>& keep,
                                        QByteArrayView bytes);
// The same for content written piece by piece.
std::optional<TOutputError> WriteOutput(const QString& path, bool force, const std::vector<TFileIdentity>& keep,
                                        const textfile::TContentWriter& content);

}  // namespace lumetra::cli
