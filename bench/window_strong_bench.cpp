// The window's "шифровать" and "дешифровать" with and without "Стойкий",
// offscreen, from the click to the painted result, and how long the window
// went without answering meanwhile (the longest gap between the ticks of a
// 5 ms timer): the strong format's key derivation must not hold it up.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "tests/support/fake_dialogs.h"
#include "tests/support/texts.h"
#include "ui/Memo.h"
#include "ui/Unit1.h"

namespace {

using namespace lumetra::ui;

// The longest time the interface thread went without running its events, in ms.
class TStallWatch {
 public:
  TStallWatch() {
    ticks_.setInterval(5);
    QObject::connect(&ticks_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    ticks_.start();
  }
  double Stop() {
    ticks_.stop();
    Tick();
    return static_cast<double>(longest_);
  }

 private:
  void Tick() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QTimer ticks_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0;
};

// Encrypts (range 1 = 0) or decrypts (1) a text of range(2) units, with
// "Стойкий" as range(0) says.
void BM_StrongInTheWindow(benchmark::State& state) {
  lumetra::test::TFakeDialogs dialogs;
  TForm1 form{dialogs};
  form.show();
  form.CheckBox4->setChecked(state.range(0) != 0);
  form.Model().StrongClicked(state.range(0) != 0);
  form.memo2->SetText(u"код для замера"_qs);
  const QString text = QString::fromStdU16String(lumetra::test::MixedWords(static_cast<std::size_t>(state.range(2))));
  const bool decrypt = state.range(1) != 0;
  form.Memo1->SetText(text);
  form.Model().CodeEdited();
  form.Label7Click();  // the key derived once, and the digits a decryption starts from
  const QString digits = form.Memo1->Text();
  TStallWatch watch;
  double stalls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    form.Memo1->SetText(decrypt ? digits : text);
    QCoreApplication::processEvents();
    watch.Start();
    state.ResumeTiming();
    decrypt ? form.Label8Click() : form.Label7Click();
    form.Memo1->viewport()->repaint();
    state.PauseTiming();
    stalls = std::max(stalls, watch.Stop());
    state.ResumeTiming();
  }
  if (!dialogs.messages.isEmpty() || (decrypt && form.Memo1->Text() != text)) state.SkipWithError("the run failed");
  state.counters["longest_stall_ms"] = stalls;
}
BENCHMARK(BM_StrongInTheWindow)
    ->ArgNames({"strong", "decrypt", "units"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1'000, 100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
