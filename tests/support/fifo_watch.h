// A FIFO that a test expects the program to refuse at once. Should the code
// under test wait on it instead (in open() for a writer, or in read() for
// data), a writer opened after a time limit releases it, so that the test
// fails on Released() instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace lumetra::test {

class TFifoWatch {
 public:
  explicit TFifoWatch(const QString& path, std::chrono::milliseconds limit = std::chrono::seconds(3))
      : path_(QFile::encodeName(path)) {
    if (::mkfifo(path_.constData(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + path_.toStdString());
    thread_ = std::thread([this, limit] {
      const auto deadline = std::chrono::steady_clock::now() + limit;
      while (!done_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // From now on, every reader that waits is given a writer and then the end of the data.
      while (!done_) {
        const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          released_ = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~TFifoWatch() {
    done_ = true;
    thread_.join();
  }
  TFifoWatch(const TFifoWatch&) = delete;
  TFifoWatch& operator=(const TFifoWatch&) = delete;

  // Whether something waited on the FIFO past the limit.
  bool Released() const { return released_; }
  // Whether the name still is a FIFO (nothing replaced it).
  bool StillAFifo() const {
    struct stat info {};
    return ::lstat(path_.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
  }

 private:
  QByteArray path_;
  std::atomic<bool> done_{false}, released_{false};
  std::thread thread_;
};

}  // namespace lumetra::test
