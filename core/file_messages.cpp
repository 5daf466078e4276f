#include "core/file_messages.h"

#include <string>

#include "core/sentences.h"
#include "core/text_codec.h"

namespace lumetra::core {
namespace {

// The digits, and a minus sign if there is one, are ASCII, so widening each char gives the right
// UTF-16 unit.
std::u16string Number(long long value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// A sentence starts with a capital letter, whatever name stands first.
std::u16string Capitalised(std::u16string text) {
  if (text.empty()) return text;
  char16_t& first = text[0];
  // Latin a to z and Cyrillic а to я both lie 0x20 above their capitals (U+0430 becomes U+0410). ё
  // is outside that range, 0x50 above Ё, so it needs its own branch.
  if ((first >= u'a' && first <= u'z') || (first >= u'а' && first <= u'я'))
    first = static_cast<char16_t>(first - 0x20);
  else if (first == u'ё')
    first = u'Ё';
  return text;
}

// A file's name comes back between « and », so Capitalised leaves such a name unchanged; only a
// bare source name can gain a capital.
std::u16string NameOf(const TReadSource& source) {
  return source.is_file ? Quoted(source.name) : std::u16string(source.name);
}

std::u16string Said(TFileSentence sentence, std::u16string_view first, std::u16string_view second = {}) {
  return FillIn(FilePattern(sentence), {first, second});
}

std::u16string TooBig(const TReadSource& source) {
  const std::u16string megabytes = Number(MaxFileBytes >> 20);
  if (source.is_file) return Said(TFileSentence::FileTooBig, Quoted(source.name), megabytes);
  return Said(TFileSentence::StreamTooBig, source.name, megabytes);
}

std::u16string SettingsKept() { return std::u16string(FilePattern(TFileSentence::SettingsKept)); }

}  // namespace

std::u16string Quoted(std::u16string_view path) {
  std::u16string quoted;
  // Each quotation mark is a single UTF-16 unit, hence the 2.
  quoted.reserve(path.size() + 2);
  quoted.append(u"«").append(path).append(u"»");
  return quoted;
}

std::u16string ExistsMessage() { return WindowSentence({TOutcome::FileExists}); }

std::u16string ReasonSentence(int system_code) {
  const sys::TFileReason reason = sys::ReasonOf(system_code);
  if (reason == sys::TFileReason::Unknown) return Said(TFileSentence::UnknownSystemError, Number(system_code));
  return ReasonSentence(reason);
}

std::u16string ReasonSentence(sys::TFileReason reason) { return std::u16string(ReasonWords(reason)); }

std::u16string OpenFailure(std::u16string_view path, const sys::TFileOutcome& outcome) {
  if (sys::ReasonOf(outcome.system_code) == sys::TFileReason::NotFound)
    return Said(TFileSentence::NotFound, Quoted(path));
  return Said(TFileSentence::OpenFailed, Quoted(path), ReasonSentence(outcome.system_code));
}

std::u16string NotRegularToRead(std::u16string_view path) {
  return Said(TFileSentence::NotRegularToRead, Quoted(path));
}

std::u16string ReadFailure(const TReadSource& source, const sys::TFileOutcome& outcome) {
  switch (outcome.error) {
    case sys::TFileError::IsFolder:
      return Said(TFileSentence::IsFolderToRead, Capitalised(NameOf(source)));
    case sys::TFileError::TooLarge:
      return TooBig(source);
    default:
      break;
  }
  const std::u16string reason = ReasonSentence(outcome.system_code);
  if (source.is_file) return Said(TFileSentence::FileReadFailed, Quoted(source.name), reason);
  return Said(TFileSentence::StreamReadFailed, source.name, reason);
}

std::u16string FileReadFailure(std::u16string_view path, const sys::TFileOutcome& outcome) {
  if (outcome.error == sys::TFileError::NotRegular) return NotRegularToRead(path);
  // These two are told by the error kind, as OpenFailure looks only at the system code. The path
  // is marked as a file so that it is quoted.
  if (outcome.error == sys::TFileError::IsFolder || outcome.error == sys::TFileError::TooLarge)
    return ReadFailure({path, true}, outcome);
  return OpenFailure(path, outcome);
}

std::u16string WriteFailure(std::u16string_view path, const sys::TFileOutcome& outcome) {
  // A refusal found by looking first carries no system code and has a
  // sentence of its own; a failure is said by its code.
  if (outcome.system_code == 0) {
    switch (outcome.error) {
      case sys::TFileError::SymbolicLink:
        return Said(TFileSentence::WriteSymbolicLink, Quoted(path));
      case sys::TFileError::NotRegular:
        return Said(TFileSentence::WriteNotRegular, Quoted(path));
      case sys::TFileError::ReadOnly:
        return Said(TFileSentence::WriteReadOnly, Quoted(path));
      case sys::TFileError::IsFolder:
        return Said(TFileSentence::WriteFailed, Quoted(path), ReasonSentence(sys::TFileReason::IsFolder));
      default:
        break;
    }
  }
  return Said(TFileSentence::WriteFailed, Quoted(path), ReasonSentence(outcome.system_code));
}

std::u16string HalfUnitText(std::u16string_view path, std::int64_t byteAt) {
  return Said(TFileSentence::HalfUnit, Quoted(path), Number(byteAt));
}

// Every settings sentence ends the same way: the user's file is safe.
std::u16string SettingsNotRead(std::u16string_view path, const sys::TFileOutcome& outcome, std::int64_t limit) {
  if (outcome.error == sys::TFileError::TooLarge)
    return Said(TFileSentence::SettingsTooBig, Quoted(path), Number(limit >> 20)) + SettingsKept();
  return FileReadFailure(path, outcome) + SettingsKept();
}

std::u16string SettingsNotText(std::u16string_view path) {
  return Said(TFileSentence::SettingsNotText, Quoted(path)) + SettingsKept();
}

std::u16string SettingsValuesNotInItsEncoding(std::u16string_view path) {
  return Said(TFileSentence::SettingsValuesNotInItsEncoding, Quoted(path)) + SettingsKept();
}

}  // namespace lumetra::core
