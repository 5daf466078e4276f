// How often one wrong digit slips through: a digit text carries no check
// value, so a changed digit is caught only when its code is missing from the
// row the key selects. This tool changes one digit at each of 128 evenly
// spread places of several digit texts, decrypts each damaged body, and
// counts the changes that decrypt without any message into a different text.
//
//   silent_damage            (no arguments: the texts are below)
//
// It prints, per text, the silent changes of 128 for each of the eight ways
// to change a digit (+1 is the next digit, 9 becomes 1), then the same 1024
// changes in the checked layout. README's security notes quote it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cipher/cipher.h"

namespace {

using lumetra::TCodeKey;

struct TSample {
  const char* name;
  std::u16string text;
  std::u16string code;
};

std::u16string Letter() {
  std::u16string text;
  for (int i = 0; i < 12; ++i) text += u"Дорогая Анна! Пишу тебе из Твери, здесь всё хорошо, погода тёплая.\r\n";
  return text;
}

}  // namespace

int main() {
  const TSample samples[] = {
      // The README's example, with the code of its command-line section.
      {"README, 38 characters", u"Встречаемся в четверг у моста, в семь.", u"тайный код"},
      {"short, 8 characters", u"Семь.!!!", u"тайный код"},
      {"Latin, 44 characters", u"The quick brown fox jumps over the lazy dog.", u"another code 2"},
      {"letter, 804 characters", Letter(), u"длинный код из нескольких слов"},
      {"digits and signs, 24 characters", u"Счёт: 12 450,00 ₽ до 5.01", u"x"},
  };
  constexpr int Places = 128;
  int lowest = Places, highest = 0;
  for (const auto& sample : samples) {
    TCodeKey key;
    if (lumetra::BuildCodeKey(sample.code, key) != lumetra::TDerivation::Derived) return 1;
    const std::string body = lumetra::EncryptBody(sample.text, key);
    const std::size_t n = body.size();
    // Each of the eight other digits in turn: +1 is the next digit, 9 wraps to 1.
    std::vector<int> silent(9, 0);
    for (int shift = 1; shift <= 8; ++shift) {
      for (int place = 0; place < Places; ++place) {
        const std::size_t at = (2 * static_cast<std::size_t>(place) + 1) * n / (2 * Places);
        std::string damaged = body;
        damaged[at] = static_cast<char>('1' + (damaged[at] - '1' + shift) % 9);
        const auto text = lumetra::DecryptDigits(damaged, key);
        if (text && *text != sample.text) ++silent[static_cast<std::size_t>(shift)];
      }
    }
    int sum = 0;
    std::printf("%-34s %5zu digits, silent of %d per change +1..+8:", sample.name, n, Places);
    for (int shift = 1; shift <= 8; ++shift) {
      std::printf(" %3d", silent[static_cast<std::size_t>(shift)]);
      sum += silent[static_cast<std::size_t>(shift)];
      lowest = std::min(lowest, silent[static_cast<std::size_t>(shift)]);
      highest = std::max(highest, silent[static_cast<std::size_t>(shift)]);
    }
    std::printf("   mean %.1f\n", sum / 8.0);

    // The same changes in the checked layout, read as the commands read it:
    // check letters catch every one, but on a text of one line.
    const std::string checked = lumetra::LayoutDigitText(body, lumetra::TLayoutOptions{true, true, true});
    std::vector<std::size_t> digitAt;
    for (std::size_t i = 0; i < checked.size(); ++i)
      if (checked[i] >= '1' && checked[i] <= '9') digitAt.push_back(i);
    int checkedSilent = 0;
    for (int shift = 1; shift <= 8; ++shift)
      for (int place = 0; place < Places; ++place) {
        std::u16string field(checked.begin(), checked.end());
        const std::size_t at = digitAt[(2 * static_cast<std::size_t>(place) + 1) * n / (2 * Places)];
        field[at] = static_cast<char16_t>(u'1' + (field[at] - u'1' + shift) % 9);
        TCodeKey none;
        const auto outcome = lumetra::DecryptCommand({field, sample.code, true}, none, {});
        if (outcome.Text && *outcome.Text != sample.text) ++checkedSilent;
      }
    std::printf("%-34s with check letters: %d of %d changes silent\n", "", checkedSilent, 8 * Places);
  }
  std::printf("range over all texts and changes: %d to %d of %d\n", lowest, highest, Places);
  return 0;
}
