// Runs a program as a script would: arguments, bytes on standard input, no
// controlling terminal (so nothing can be asked for), both outputs kept apart.
#pragma once

#include <unistd.h>

#include <QProcess>
#include <QStringList>

namespace lumetra::test {

struct TRun {
  int exit = -1;
  QByteArray out, err;
};

inline TRun RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess process;
  process.setChildProcessModifier([] { ::setsid(); });
  process.start(program, args);
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(60000)) process.kill();
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
          process.readAllStandardError()};
}

}  // namespace lumetra::test
