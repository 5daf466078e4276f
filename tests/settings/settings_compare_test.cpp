// The core's settings text against the QString rules it replaced: random
// files and values must read, and write back, byte for byte as they did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>

#include "core/settings_ini.h"
#include "tests/settings/qt_reference.h"

namespace lumetra {
namespace {

namespace reference = qt_settings_reference;

// The length is passed along instead of looking for a terminator, so a U+0000 inside the text
// survives the conversion in both directions.
QString AsQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}
std::u16string AsU16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Hex makes the invisible visible in a failure message: a no-break space shows as "c2 a0", while
// printed plainly it would pass for an ordinary space.
std::string Show(const QString& text) { return text.toUtf8().toHex(' ').toStdString(); }

// Values a hand-edited file may hold: signs, prefixes, spaces of every kind,
// digits of other scripts, overflow.
QString RandomNumberText(std::mt19937& random) {
  // The numbers sit on the edges of 32 bits: 2147483647 is the largest signed value, 2147483648 is
  // one past it, and "$" followed by "100000000" is one past the unsigned range in hex. Since
  // pieces are joined at random, signs and prefixes also turn up doubled, misplaced or with
  // nothing after them.
  static const char16_t* const pieces[] = {
      u"0",          u"1",        u"7",         u"9",      u"a",      u"F",      u"f",          u"g",
      u"x",          u"X",        u"$",         u"0x",     u"0X",     u"+",      u"-",          u" ",
      u"\t",         u"\u00A0",   u"\u3000",    u"\u2007", u"\uFF11", u"\u0661", u"2147483647", u"2147483648",
      u"4294967295", u"FFFFFFFF", u"100000000", u"e",      u".",      u",",      u"\u2212",     u"K",
      u"\u212A",     u"'",        u"\"",        u"@",      u"\r\n"};
  QString text;
  // Zero to five pieces, so the empty text is tried as well.
  const unsigned parts = random() % 6;
  for (unsigned i = 0; i < parts; ++i) {
    if (random() % 16 == 0)
      text += QChar(0xD83D);  // half a surrogate pair
    else
      text += QString::fromUtf16(pieces[random() % std::size(pieces)]);
  }
  // The zero is put in only after joining, because fromUtf16 without a length stops at the first
  // zero unit and could not take it from a piece.
  text.replace(u'@', QChar(0));  // the number's reading ends at a U+0000
  return text;
}

TEST(CoreSettings, ReadsIntegersAsTheQtRulesDid) {
  // With a fixed seed the generator gives the same sequence on each run, so a failing text comes
  // back when the test is run again.
  std::mt19937 random(23);
  for (int i = 0; i < 200'000; ++i) {
    const QString text = RandomNumberText(random);
    const auto expected = reference::ParseInteger(text);
    const auto got = core::ParseIniInteger(AsU16(text));
    // Whether there is a number at all is compared first; after that, one check of `got` is enough
    // to dereference both.
    ASSERT_EQ(got.has_value(), expected.has_value()) << Show(text);
    if (got) {
      ASSERT_EQ(*got, *expected) << Show(text);
    }
  }
}

QByteArray RandomSettingsFile(std::mt19937& random) {
  // Two literals are split after their hex escapes because an escape takes in every hex digit that
  // follows, and "ab1" begins with such digits. The bytes E2 84 AA are U+212A, the Kelvin sign,
  // whose lower case is "k": that line tests whether a lookup of "kab1" treats it as the reference
  // does.
  static const char* const lines[] = {
      "[fon1]",
      "[FON1]",
      " [ fon1 ] ",
      "[other]",
      "[]",
      "[",
      "]",
      "",
      " ",
      "; comment",
      "ab1=12",
      "AB1 = $FF",
      "ab3=\"DejaVu Sans\"",
      "ab3='x'",
      "ab3=\"",
      "Ab6=1",
      "=5",
      "ab1",
      "kab5=0x10",
      "\xEF\xBB\xBF",
      "\xD0\x96=1",
      "ab3=\xD8\xF0\xE8\xF4\xF2",
      "ab3=\xD0\xA8",
      "\xE2\x84\xAA"
      "ab1=3",
      "ab1=\t7\t",
      "ab3=a=b",
      "ab1=1@x",
      "ab1=@",
      "\xC2\xA0"
      "ab1=2",
  };
  static const char* const breaks[] = {"\n", "\r\n", "\r", "\r\r\n"};
  QByteArray file;
  if (random() % 8 == 0) file += "\xEF\xBB\xBF";
  const unsigned count = random() % 8;
  for (unsigned i = 0; i < count; ++i) {
    file += lines[random() % std::size(lines)];
    // Three times in four only LF or CR LF is drawn; otherwise all four are. A lone CR or CR CR LF
    // therefore ends about one line in eight, and most files keep a usual shape.
    file += breaks[random() % (random() % 4 == 0 ? 4 : 2)];
  }
  // Losing the last byte leaves a final line without its break, or cuts CR LF down to a lone CR.
  if (random() % 4 == 0) file.chop(1);
  // The lines are appended as C strings, which end at a zero byte, so '@' holds its place until
  // here: "ab1=1@x" becomes a value with a zero in its middle.
  file.replace('@', QByteArray(1, '\0'));
  return file;
}

TEST(CoreSettings, ReadsAndWritesFilesAsTheQtRulesDid) {
  const char* runs = std::getenv("LUMETRA_SETTINGS_RUNS");
  const long count = runs ? std::atol(runs) : 50'000;
  std::mt19937 random(29);
  static const char* const keys[] = {"ab1", "ab3", "ab6", "kab1", "kab5", "k"};
  static const char16_t* const values[] = {u"1", u"DejaVu Sans", u"Шрифт", u"", u"\U0001F511"};
  for (long i = 0; i < count; ++i) {
    const QByteArray bytes = RandomSettingsFile(random);
    const auto loaded = reference::Load(bytes);
    // The QString rules knew no form: they read every file as UTF-8 or
    // windows-1251, also after a mark, and wrote UTF-8. Files the core
    // refuses to rewrite, or writes back in their own form, differ on purpose.
    const std::optional<core::TIniText> read =
        core::TIniText::Read(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
    if (!read) continue;
    const core::TIniText& ini = *read;
    for (const char* section : {"fon1", "other"})
      for (const char* key : keys) {
        const QString expected =
            reference::ReadString(loaded, QString::fromLatin1(section), QString::fromLatin1(key), u"-"_qs);
        ASSERT_EQ(Show(AsQString(ini.ReadString(section, key, u"-"))), Show(expected))
            << bytes.toHex(' ').toStdString() << " " << section << "/" << key;
        ASSERT_EQ(ini.ReadInteger(section, key, -7), reference::ParseInteger(expected).value_or(-7))
            << bytes.toHex(' ').toStdString() << " " << section << "/" << key;
      }
    std::vector<std::pair<QString, QString>> written;
    core::TIniText copy = ini;
    for (unsigned n = random() % 3 + 1; n > 0; --n) {
      const char* key = keys[random() % std::size(keys)];
      const char16_t* value = values[random() % std::size(values)];
      written.emplace_back(QString::fromLatin1(key), QString::fromUtf16(value));
      copy.Set("fon1", key, value);
    }
    if (ini.Form() != core::TIniForm::Utf8) continue;
    const QByteArray expected = reference::WriteValues(loaded, u"fon1"_qs, written);
    const std::optional<std::string> bytesWritten = copy.Bytes();
    if (!bytesWritten) {
      // Refused only where writing would change a line: one the QString rules ended in a lone CR.
      ASSERT_TRUE(bytes.contains('\r')) << bytes.toHex(' ').toStdString();
      continue;
    }
    ASSERT_EQ(QByteArray::fromStdString(*bytesWritten).toHex(' ').toStdString(), expected.toHex(' ').toStdString())
        << bytes.toHex(' ').toStdString();
  }
}

}  // namespace
}  // namespace lumetra
