// Runs the real lumetra-cli in a temporary folder, with limits set in the child.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <functional>

#include "tests/support/temp_folder.h"

namespace lumetra::test {

struct TCliRun {
  int exit = -1;
  bool crashed = false;
  QByteArray out, err;
};

class CliFixture : public ::testing::Test {
 protected:
  TTempFolder folder;

  QString Path(const QString& name) const { return folder.Path(name); }
  QString Put(const QString& name, const QByteArray& bytes) const { return folder.Put(name, bytes); }
  static QByteArray Contents(const QString& path) { return test::Contents(path); }

  // The names in a folder, hidden ones included.
  QStringList Names(const QString& where = {}) const {
    return QDir(where.isEmpty() ? folder.FolderPath() : where)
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
