#include "textfile/secrets.h"

#include "core/system.h"

namespace lumetra::textfile {

void WipeMemory(void* data, std::size_t size) noexcept { sys::WipeMemory(data, size); }

void Wipe(std::string& bytes) noexcept {
  WipeMemory(bytes.data(), bytes.capacity());
  bytes.clear();
}

void Wipe(std::u16string& text) noexcept {
  WipeMemory(text.data(), text.capacity() * sizeof(char16_t));
  text.clear();
}

// From the first element to the end of the allocation; data() does not detach
// a buffer this string alone owns.
template <class TQtString>
void WipeQt(TQtString& s) noexcept {
  if (s.isDetached())
    WipeMemory(s.data(), static_cast<std::size_t>(s.size() + s.data_ptr().freeSpaceAtEnd()) * sizeof(*s.constData()));
  s.clear();
}

void Wipe(QString& text) noexcept { WipeQt(text); }
void Wipe(QByteArray& bytes) noexcept { WipeQt(bytes); }

void ForbidCoreDumps() noexcept { sys::ForbidCoreDumps(); }

}  // namespace lumetra::textfile
