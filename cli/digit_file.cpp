#include "cli/digit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cipher/packed_digits.h"
#include "textfile/textfile.h"

namespace lumetra::cli {
namespace {

constexpr std::size_t Piece = std::size_t{1} << 20;

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Keeps the digits 1..9 of `bytes` at their front and counts them in `kept`;
// false when a byte is a letter's (or a mark's: every byte of one lies at 'A'
// or above), or when text follows a zero.
bool KeepDigits(char* bytes, std::size_t size, bool& seenZero, std::size_t& kept) {
  const char* zero = seenZero ? bytes : static_cast<const char*>(std::memchr(bytes, 0, size));
  const std::size_t text = zero ? static_cast<std::size_t>(zero - bytes) : size;
  if (zero && std::any_of(zero, static_cast<const char*>(bytes + size), [](char byte) { return byte != 0; })) return false;
  seenZero = zero != nullptr;
  if (textfile::MayHoldLetters(bytes, text)) return false;
  kept = textfile::GatherDigits(bytes, text);
  return true;
}

}  // namespace

std::optional<TPackedInput> ReadPlainDigitFile(const QString& path) {
  // Only a regular file is opened here: opening and closing a FIFO that the
  // general reader then opens again would lose what its writer has written.
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > textfile::MaxFileBytes)
    return std::nullopt;
  // Without waiting, should the name stand for something else by now.
  const TFileDescriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size > textfile::MaxFileBytes)
    return std::nullopt;
  TPackedInput input;
  // As much as the file's own bytes, and a piece more: what is decrypted and
  // encoded later takes no more than the digits it came from.
  input.capacity = static_cast<std::size_t>(info.st_size) + Piece + 1;
  input.buffer = std::make_unique_for_overwrite<char[]>(input.capacity);
  std::size_t packedBytes = 0;
  // One byte more than the file had shows that it grew while it was read:
  // the general reader then takes it, with its own limits.
  std::size_t left = static_cast<std::size_t>(info.st_size) + 1;
  bool seenZero = false;
  // A piece's odd last digit waits in front of the next piece's digits, so
  // that every piece packs whole bytes.
  char waiting = 0;
  for (;;) {
    char* const area = input.buffer.get() + packedBytes;
    const std::size_t room = std::min(Piece, left);
    if (room == 0) return std::nullopt;
    const ssize_t got = ::read(file.Get(), area + 1, room);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    left -= static_cast<std::size_t>(got);
    std::size_t digits = 0;
    if (!KeepDigits(area + 1, static_cast<std::size_t>(got), seenZero, digits)) return std::nullopt;
    char* first = area + 1;
    if (waiting != 0) {
      *--first = waiting;
      ++digits;
    }
    waiting = digits % 2 == 1 ? first[--digits] : 0;
    PackDigits(first, digits, area);
    packedBytes += digits / 2;
    input.count += digits;
  }
  if (waiting != 0) {
    input.buffer[packedBytes] = static_cast<char>(waiting & 0x0F);
    ++input.count;
  }
  return input;
}

}  // namespace lumetra::cli
