// lumetra-cli through its real executable, in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace lumetra::test {

struct TRun {
  int exit = -1;
  QByteArray out, err;
};

class Cli : public ::testing::Test {
 protected:
  QTemporaryDir dir;

  QString Path(const QString& name) const { return dir.filePath(name); }

  QString Put(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return Path(name);
  }

  static QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Runs in the temporary folder, so relative names land there.
  TRun Run(const QStringList& args, const QByteArray& input = {}) const {
    return RunProgram(QStringLiteral(LUMETRA_CLI), args, input);
  }

  // Through the shell, for descriptors set up by redirections ("$0" is lumetra-cli).
  TRun RunShell(const QString& script, const QByteArray& input = {}) const {
    return RunProgram(u"/bin/sh"_qs, {u"-c"_qs, script, QStringLiteral(LUMETRA_CLI)}, input);
  }

  // One file per distinct code, so that codes set up together do not overwrite each other.
  QString Code(const QByteArray& code = "тайный код") const {
    return Put(u"code-%1.txt"_qs.arg(QString::fromLatin1(code.toHex())), code);
  }

 private:
  TRun RunProgram(const QString& program, const QStringList& args, const QByteArray& input) const {
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // No controlling terminal, as under a script or CI: the code cannot be asked for.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }
};

inline QByteArray Line(std::string_view message) {
  return QByteArray(message.data(), static_cast<qsizetype>(message.size())) + "\n";
}

// The program's voice on standard error: whole lines, each starting with
// "lumetra-cli: ", each Russian. Latin letters may stand only in what a user
// types or reads off a file name: options, commands, encodings (they hold a
// digit), file names in «», so an English word or phrase fails.
inline ::testing::AssertionResult SpeaksWithOneVoice(const QByteArray& err) {
  static const QRegularExpression quoted(u"«[^»]*»"_qs), cyrillic(u"[а-яё]"_qs,
                                                                        QRegularExpression::CaseInsensitiveOption),
      latin(u"[A-Za-z]"_qs), space(u"\\s+"_qs);
  static const QStringList names{u"lumetra-cli"_qs, u"encrypt"_qs, u"decrypt"_qs, u"help"_qs};
  const QString text = QString::fromUtf8(err);
  if (!text.endsWith(u'\n')) return ::testing::AssertionFailure() << "not whole lines: " << err.toStdString();
  for (QString line : text.chopped(1).split(u'\n')) {
    if (!line.startsWith(u"lumetra-cli: ")) return ::testing::AssertionFailure() << "no prefix: " << line.toStdString();
    line.remove(0, 13).remove(quoted);
    if (!line.contains(cyrillic)) return ::testing::AssertionFailure() << "not Russian: " << line.toStdString();
    for (QString word : line.split(space, Qt::SkipEmptyParts)) {
      while (!word.isEmpty() && QStringView(u",.;:()").contains(word.back())) word.chop(1);
      while (!word.isEmpty() && QStringView(u"(").contains(word.front())) word.remove(0, 1);
      const bool typedName = word.startsWith(u'-') || word.contains(QRegularExpression(u"[0-9.]"_qs)) ||
                             names.contains(word);
      if (word.contains(latin) && !word.contains(cyrillic) && !typedName)
        return ::testing::AssertionFailure() << "English word \"" << word.toStdString() << "\" in: "
                                             << line.toStdString();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lumetra::test
