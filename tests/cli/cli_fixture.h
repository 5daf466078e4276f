// Runs the real lumetra-cli in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

namespace lumetra::test {

struct TCliRun {
  int exit = -1;
  bool crashed = false;
  QByteArray out, err;
};

class CliFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;

  QString Path(const QString& name) const { return dir.filePath(name); }

  QString Put(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
    return Path(name);
  }

  static QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }

  // The names in a folder, hidden ones included.
  QStringList Names(const QString& folder = {}) const {
    return QDir(folder.isEmpty() ? dir.path() : folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  // `inChild` runs in the child before lumetra-cli starts (limits, say).
  static TCliRun Run(const QStringList& args, const QByteArray& input = {}, const std::function<void()>& inChild = {}) {
    QProcess process;
    // No controlling terminal, as under a script or CI: the code cannot be asked for.
    process.setChildProcessModifier([inChild] {
      ::setsid();
      if (inChild) inChild();
    });
    process.start(QStringLiteral(LUMETRA_CLI), args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit, process.readAllStandardOutput(),
            process.readAllStandardError()};
  }

  // Through the shell, for descriptors set up by redirections ("$0" is lumetra-cli).
  static TCliRun RunShell(const QString& script, const QByteArray& input = {}) {
    QProcess process;
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(u"/bin/sh"_qs, {u"-c"_qs, script, QStringLiteral(LUMETRA_CLI)});
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit, process.readAllStandardOutput(),
            process.readAllStandardError()};
  }

  // One file per distinct code, so that codes set up together do not overwrite each other.
  QString Code(const QByteArray& code = "тайный код") const {
    return Put(u"code-%1.txt"_qs.arg(QString::fromLatin1(code.toHex().left(32))), code);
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
  static const QRegularExpression quoted(u"«[^»]*»"_qs),
      cyrillic(u"[а-яё]"_qs, QRegularExpression::CaseInsensitiveOption), latin(u"[A-Za-z]"_qs), space(u"\\s+"_qs);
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
