// Where lumetra-cli puts its result.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

#include "cli/messages.h"
#include "textfile/textfile.h"

namespace lumetra::cli {

// Names the file; the hint says what the user can do.
using TOutputError = TMessage;

// Writes `bytes` to standard output (path empty or "-") or to the file
// `path`. A new file appears only whole (see textfile::WriteNewFile). An
// existing file is replaced, in one rename, only with `force`, never when it
// is one of `keep` (the input and the code file), a symbolic link or
// read-only. A FIFO, a character device (a terminal, /dev/null) and
// /dev/stdout are written straight through, with or without `force`.
std::optional<TOutputError> WriteOutput(const QString& path, bool force, const QStringList& keep,
                                        QByteArrayView bytes);
// The same for content written piece by piece.
std::optional<TOutputError> WriteOutput(const QString& path, bool force, const QStringList& keep,
                                        const textfile::TContentWriter& content);

}  // namespace lumetra::cli
