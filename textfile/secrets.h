// Texts and codes are secrets: the buffers that held them are overwritten
// before they go back to the allocator, and no core file is written that
// could hold them.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <string>

namespace lumetra::textfile {

// Overwrites memory with zeros in a way the optimiser may not drop.
void WipeMemory(void* data, std::size_t size) noexcept;
// Overwrites the content and empties the string. A buffer shared with another
// string is left to its other owner.
void Wipe(std::string& bytes) noexcept;
void Wipe(std::u16string& text) noexcept;
void Wipe(QString& text) noexcept;
void Wipe(QByteArray& bytes) noexcept;

// Makes the process non-dumpable and sets its core size limit to zero, so a
// crash leaves no file with the code or the text in it.
void ForbidCoreDumps() noexcept;

}  // namespace lumetra::textfile
