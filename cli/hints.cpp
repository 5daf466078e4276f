/*
 * Builds the Russian advice for doubtful digit texts from the count and flags alone, never seeing
 * the digits.
 */
#include "cli/hints.h"

namespace lumetra::cli {

QString DamageHint(std::size_t digitCount, bool decrypted, bool checked) {
  // Encryption writes eight digits per UTF-16 unit; no digits at all is another matter.
  const bool countBroken = digitCount % 8 != 0;
  // 16 digits decrypted, or none at all, end here; 16 refused or 17 decrypted go on to a hint.
  if (!countBroken && (decrypted || digitCount == 0)) return {};
  if (checked)
    return u"подсказка: контрольные буквы всех строк сходятся, так что, вероятно, код не тот "
           u"или пропущена либо добавлена целая строка."_qs;
  return u"подсказка: возможно, цифра пропущена, лишняя или набрана с ошибкой, или код не тот; "
         u"шифрование с --check добавляет к строкам контрольные буквы, и тогда программа "
         u"назовёт строку с ошибкой."_qs;
}

// Does not test the count itself: call it only when that is no multiple of 8.
QString CountWarning(std::size_t digitCount) {
  return u"Внимание: цифр %1, а их число в зашифрованном тексте всегда кратно 8; "
         u"расшифрованный текст, вероятно, неполон или неверен."_qs.arg(digitCount);
}

}  // namespace lumetra::cli
