// Runs the real lumetra-cli in a temporary folder, with limits set in the child.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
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
  static TCliRun Run(const QStringList& args, const QByteArray& input = {},
                     const std::function<void()>& inChild = {}) {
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

  QString Code(const QByteArray& code = "тайный код") const {
    return Put(u"code-%1.txt"_qs.arg(QString::fromLatin1(code.toHex().left(32))), code);
  }
};

}  // namespace lumetra::test
