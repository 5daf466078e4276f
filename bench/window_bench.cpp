// How fast the window shows a digit text and takes a keystroke next to it,
// offscreen, in every wrap state of both fields, with "Строки" on and off.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <cstdint>
#include <memory>

#include "tests/support/fake_dialogs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/texts.h"
#include "core/files.h"
#include "tests/support/qt_text.h"
#include "ui/LabelButton.h"
#include "ui/Memo.h"
#include "ui/Unit1.h"

namespace {

using namespace lumetra::ui;
using lumetra::test::MixedWords;

struct TWindow {
  lumetra::test::TFakeDialogs dialogs;  // cancels every dialog
  TForm1 form{dialogs};
  TWindow(bool wrapped, bool lines) {
    form.show();
    form.Memo1->SetScrollBars(wrapped ? TScrollBars::Vertical : TScrollBars::Both);
    form.CheckBox1->setChecked(lines);
    form.memo2->SetText(u"код для замера"_qs);
    form.Model().CodeEdited();  // as typed: the first click derives its key
    QCoreApplication::processEvents();
  }
};

QString Words(std::int64_t units) { return QString::fromStdU16String(MixedWords(static_cast<std::size_t>(units))); }

// Click "шифровать" on a text of `units` units and paint the result of 8 digits per unit.
void BM_EncryptAndShow(benchmark::State& state) {
  TWindow window(state.range(0), state.range(1));
  const QString text = Words(state.range(2));
  for (auto _ : state) {
    state.PauseTiming();
    window.form.Memo1->SetText(text);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    window.form.Label7Click();
    window.form.Memo1->viewport()->repaint();
  }
}
BENCHMARK(BM_EncryptAndShow)
    ->ArgNames({"wrapped", "lines", "units"})
    ->ArgsProduct({{0, 1}, {0, 1}, {50'000, 250'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// One typed character in a field that holds the digit text of `units` units, painted.
void BM_KeystrokeNextToDigits(benchmark::State& state) {
  TWindow window(false, state.range(1));
  window.form.Memo1->SetText(Words(state.range(3)));
  window.form.Label7Click();
  const QString digits = window.form.Memo1->Text();
  TMemo* field = state.range(2) ? window.form.memo2 : window.form.Memo1;
  field->SetScrollBars(state.range(0) ? TScrollBars::Vertical : TScrollBars::Both);
  field->SetText(digits);
  field->setFocus();
  field->moveCursor(QTextCursor::End);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, u"5"_qs);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, u"5"_qs);
    QCoreApplication::sendEvent(field, &press);
    QCoreApplication::sendEvent(field, &release);
    field->viewport()->repaint();
  }
}
BENCHMARK(BM_KeystrokeNextToDigits)
    ->ArgNames({"wrapped", "lines", "codeField", "units"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {50'000, 250'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

// The same keystroke in a QPlainTextEdit as Qt sets it up, for comparison:
// word wrapping at the widget's width (wrapped) or no wrapping.
void BM_KeystrokePlainQtField(benchmark::State& state) {
  TWindow window(false, false);
  window.form.Memo1->SetText(Words(state.range(1)));
  window.form.Label7Click();
  QPlainTextEdit field;
  field.resize(520, 195);
  field.setLineWrapMode(state.range(0) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  field.show();
  field.setPlainText(window.form.Memo1->Text());
  field.setFocus();
  field.moveCursor(QTextCursor::End);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, u"5"_qs);
    QCoreApplication::sendEvent(&field, &press);
    field.viewport()->repaint();
  }
}
BENCHMARK(BM_KeystrokePlainQtField)
    ->ArgNames({"wrapped", "units"})
    ->Args({0, 50'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(BM_KeystrokePlainQtField)
    ->ArgNames({"wrapped", "units"})
    ->ArgsProduct({{0}, {250'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_KeystrokePlainQtField)
    ->ArgNames({"wrapped", "units"})
    ->Args({1, 50'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Opening a 10 MB text file into the text field, and saving it back.
void BM_OpenAndSave10MB(benchmark::State& state) {
  TWindow window(false, false);
  const lumetra::test::TTempFolder dir;
  const QString path = dir.Put(u"big.txt"_qs, QString::fromStdU16String(MixedWords(6'000'000)).toUtf8());
  int round = 0;
  for (auto _ : state) {
    lumetra::core::TTextFileStore files;
    const auto read = files.Read(path.toStdU16String());
    window.form.Memo1->SetText(lumetra::test::FromU16(read.Text.value_or(u"")));
    window.form.Memo1->viewport()->repaint();
    if (state.range(0) && files.WriteNew(dir.Path(u"out%1.txt"_qs.arg(round++)).toStdU16String(),
                                         lumetra::test::AsView(window.form.Memo1->Text()))
                                  .Status != lumetra::core::TSaveStatus::Written)
      state.SkipWithError("the text could not be saved");
  }
}
BENCHMARK(BM_OpenAndSave10MB)
    ->ArgNames({"save"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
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
