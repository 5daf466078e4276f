// What the tests of lumetra-cli's command line and voice add to the fixture
// that runs it.
#pragma once

#include <QRegularExpression>

#include "tests/cli/child_fixture.h"

namespace lumetra::test {

// Through the shell, for descriptors set up by redirections ("$0" is lumetra-cli).
inline TCliRun RunShell(const QString& script, const QByteArray& input = {}) {
  QProcess process;
  process.setChildProcessModifier([] { ::setsid(); });
  process.start(u"/bin/sh"_qs, {u"-c"_qs, script, QStringLiteral(LUMETRA_CLI)});
  process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(120000);
  return {process.exitCode(), process.exitStatus() == QProcess::CrashExit, process.readAllStandardOutput(),
          process.readAllStandardError()};
}

inline QByteArray Line(std::string_view message) {
  return QByteArray(message.data(), static_cast<qsizetype>(message.size())) + "\n";
}

// The program's voice on standard error: whole lines, each starting with
// "lumetra-cli: ", each Russian. Latin letters may stand only in what a user
// types or reads off a file name: options, commands, encodings (they hold a
// digit), file names in «», so an English word or phrase fails.
inline ::testing::AssertionResult SpeaksWithOneVoice(const QByteArray& err) {
  static const QRegularExpression quoted(u"«[^»]*»"_qs),
      cyrillic(u"[а-яё]"_qs, QRegularExpression::CaseInsensitiveOption), latin(u"[A-Za-z]"_qs), space(u"\\s+"_qs);
  static const QStringList names{u"lumetra-cli"_qs, u"encrypt"_qs, u"decrypt"_qs, u"code"_qs, u"help"_qs};
  const QString text = QString::fromUtf8(err);
  if (!text.endsWith(u'\n')) return ::testing::AssertionFailure() << "not whole lines: " << err.toStdString();
  for (QString line : text.chopped(1).split(u'\n')) {
    if (!line.startsWith(u"lumetra-cli: ")) return ::testing::AssertionFailure() << "no prefix: " << line.toStdString();
    line.remove(0, 13).remove(quoted);
    if (!line.contains(cyrillic)) return ::testing::AssertionFailure() << "not Russian: " << line.toStdString();
    for (QString word : line.split(space, Qt::SkipEmptyParts)) {
      while (!word.isEmpty() && QStringView(u",.;:()").contains(word.back())) word.chop(1);
      while (!word.isEmpty() && QStringView(u"(").contains(word.front())) word.remove(0, 1);
      const bool typedName =
          word.startsWith(u'-') || word.contains(QRegularExpression(u"[0-9.]"_qs)) || names.contains(word);
      if (word.contains(latin) && !word.contains(cyrillic) && !typedName)
        return ::testing::AssertionFailure()
               << "English word \"" << word.toStdString() << "\" in: " << line.toStdString();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lumetra::test
