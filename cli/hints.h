// Hints after a refused decryption: what probably went wrong with the digits,
// and how a checked digit text would have named the damaged line.
#pragma once

#include <QString>
#include <cstddef>

namespace lumetra::cli {

// The hint line for a digit text of `digitCount` digits, or an empty string
// when there is nothing to add: the count is whole and decryption succeeded.
QString DamageHint(std::size_t digitCount, bool decrypted, bool checked);
// The line before the hint when a text decrypted although its digit count
// cannot come from encryption.
QString CountWarning(std::size_t digitCount);

}  // namespace lumetra::cli
