// What the Linux layers above the seam that still work on descriptors (the
// Qt file helpers and lumetra-cli: standard input, a code on a descriptor,
// output to a pipe) use beside core/system.h. Linux only; the portable
// interface is core/system.h, built on these same pieces.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

#include "core/system.h"

namespace lumetra::sys::posix {

namespace detail {
// For tests only. True (the default): files are written unnamed (O_TMPFILE)
// where the file system allows it. False: always under a hidden temporary
// name, the path file systems without unnamed files take.
extern std::atomic<bool> UseUnnamedFiles;
}  // namespace detail

// The outcome for an errno value.
[[nodiscard]] TFileOutcome FromErrno(int error);

// An open descriptor, closed when this ends.
class TDescriptor {
 public:
  TDescriptor() = default;
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor();
  TDescriptor(TDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TDescriptor& operator=(TDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class TOpenFor {
  Anything,     // a FIFO or a device is opened (and a FIFO waits for its writer)
  RegularOnly,  // anything but a regular file or a folder: NotRegular, at once
};
struct TOpened {
  TFileOutcome outcome;  // the errno of open(2) in system_code
  TDescriptor file;
};
// Opens `path` for reading. A folder opens: reading it says IsFolder.
[[nodiscard]] TOpened OpenToRead(const std::filesystem::path& path, TOpenFor what);

// Reads an open descriptor to its end, file or pipe: IsFolder for a folder,
// TooLarge above `limit`, else the errno of fstat(2) or read(2). Buffers the
// bytes passed through are wiped.
[[nodiscard]] TReadOutcome ReadDescriptor(int fd, std::uint64_t limit);

// Writes all of `size` bytes through short writes and interruptions; 0, or
// the errno that stopped it.
[[nodiscard]] int WriteAll(int fd, const char* data, std::size_t size);

// Writes a file's content to a descriptor, in as many pieces as it likes;
// 0, or the errno that stopped it.
using TDescriptorWriter = std::function<int(int fd)>;
// core/system.h's WriteNewFile and ReplaceFile for a writer on a descriptor.
// A failure carries the errno (the writer's own included); a refusal found
// by looking first (SymbolicLink, NotRegular, ReadOnly) carries none.
[[nodiscard]] TFileOutcome WriteNewFileThrough(const std::filesystem::path& path, const TDescriptorWriter& content,
                                               TNewFileAccess access = TNewFileAccess::Default);
[[nodiscard]] TFileOutcome ReplaceFileThrough(const std::filesystem::path& path, const TDescriptorWriter& content,
                                              TNewFileAccess access = TNewFileAccess::Default);

}  // namespace lumetra::sys::posix
