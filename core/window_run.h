// One encryption or decryption as the window model hands it to the
// front-end, and what the front-end lends it while it works.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "cipher/cipher.h"
#include "core/window_notices.h"

namespace lumetra::core {

enum class TDirection { Encrypt, Decrypt };

// What the front-end lends a run while it works: the engine's busy state,
// its progress, and a point between encryption chunks where a front-end that
// runs it on its own thread lets events through. Each may be empty.
struct TRunHooks {
  std::function<void(bool)> Busy;
  std::function<void(double)> Progress;
  std::function<void()> BetweenChunks;
  // The front-end's own stop request (for example Esc), besides TWindowModel::Stop.
  std::function<bool()> Stopped;
};

class TWindowModel;

// One encryption or decryption, as the model hands it to the front-end. The
// front-end calls Execute once, on its own thread or on a worker, and then,
// on its own thread, TWindowModel::RunEnded.
class TCipherRun {
 public:
  TDirection Direction() const { return direction_; }
  // Runs the engine. Never throws: running out of memory is an outcome, and
  // any other failure is thrown again by TWindowModel::RunEnded, on the
  // interface thread.
  void Execute(const TRunHooks& hooks);

 private:
  friend class TWindowModel;
  TCipherRun(TWindowModel& model, TDirection direction, std::u16string text, std::u16string code, bool codeModified,
             bool strong);

  TWindowModel& model_;
  TDirection direction_;
  std::u16string text_, code_;
  bool codeModified_;
  bool strong_;
  std::atomic<bool> stop_{false};
  // What Execute found.
  bool executed_ = false;
  std::optional<std::string> digits_;    // an encryption's digit text
  std::optional<std::u16string> plain_;  // a decryption's text
  TNotice notice_;
  std::optional<TTextLine> named_;  // the first line the notice names, as the engine found it
  bool keyDerived_ = false;  // a new key is now in force
  std::exception_ptr failure_;
};

}  // namespace lumetra::core
