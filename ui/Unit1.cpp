#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <new>

#include "core/window_model.h"
#include "textfile/textfile.h"
#include "ui/Anchors.h"
#include "ui/BusyCursor.h"
#include "ui/LabelButton.h"
#include "ui/Look.h"
#include "ui/Memo.h"
#include "ui/RunProgress.h"
#include "ui/UiError.h"
#include "ui/Unit2.h"
#include "ui/WindowShortcuts.h"

namespace lumetra::ui {

QString StartDir;
int TextNoWrap = 1;
int CodeNoWrap = 0;

namespace {

constexpr QSize DesignedClient(644, 412);
constexpr QSize DesignedCommandPanel(116, 400);

QLabel* Caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(DesignFont(13));
  return label;
}

// Sets a flag for as long as it lives.
class TRunningScope {
 public:
  explicit TRunningScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TRunningScope() { flag_ = false; }
  TRunningScope(const TRunningScope&) = delete;
  TRunningScope& operator=(const TRunningScope&) = delete;

 private:
  bool& flag_;
};

// The code's modified flag is cleared as soon as a new key is derived, so
// that an edit made while the run goes on sets it again; but the key is put
// in force only when the run completes. A run that ends otherwise (stopped,
// or failed, for instance out of memory) has dropped its key: the flag is set
// again, so that the next command derives the key instead of silently using
// the previous code's.
class TCodeFlagScope {
 public:
  TCodeFlagScope(TMemo* code, bool modified) : code_(code), modified_(modified) {}
  ~TCodeFlagScope() {
    if (modified_ && !completed_) code_->SetModified(true);
  }
  TCodeFlagScope(const TCodeFlagScope&) = delete;
  TCodeFlagScope& operator=(const TCodeFlagScope&) = delete;
  // The command returned: any key it derived is now in force.
  void Completed(bool cancelled) { completed_ = !cancelled; }

 private:
  TMemo* code_;
  bool modified_;
  bool completed_ = false;
};

const QString NotTextFile = QString::fromStdU16String(core::WindowSentence({core::TOutcome::NotTextFile}));

bool IsTextFileName(const QString& path) { return core::IsTextFileName(path.toStdU16String()); }

// A dropped file is read, never taken away from where it lies: the drop is a
// copy even when the user holds Shift, which would propose a move.
bool AcceptAsCopy(QDropEvent* event) {
  if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace

TForm1::TForm1(TDialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
  KeyboardState = [] { return QGuiApplication::queryKeyboardModifiers(); };
  setWindowTitle(u"Lumetra"_qs);
  setFont(DesignFont(11));
  setAutoFillBackground(true);
  setPalette(AquaPalette(palette()));
  SaveDialog1.save = SaveDialog2.save = true;
  SaveDialog1.defaultExt = SaveDialog2.defaultExt = u"txt"_qs;
  FontDialog1 = {DesignFont(11), QColor(Qt::black)};
  BuildMenu();
  BuildPanels();
  BuildCommandLabels();
  BuildShortcuts();
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, CheckBox3);
  setTabOrder(CheckBox3, Panel2);
  setTabOrder(Panel2, Memo1);
  setTabOrder(Memo1, memo2);
  const int menuHeight = MainMenu1->sizeHint().height();
  resize(DesignedClient.width(), DesignedClient.height() + menuHeight);
  setMinimumSize(DesignedClient.width(), DesignedClient.height() + menuHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setPalette(QApplication::palette());  // the desktop's menu colours, not the window's aqua
  men1 = MainMenu1->addMenu(u"Текст"_qs);
  met1 = men1->addAction(u"Открыть"_qs);
  met2 = men1->addAction(u"Сохранить"_qs);
  met3 = men1->addAction(u"Шрифт"_qs);
  met4 = men1->addAction(u"Цвет"_qs);
  met5 = men1->addAction(u"Перенос"_qs);
  men2 = MainMenu1->addMenu(u"Код"_qs);
  met6 = men2->addAction(u"Открыть"_qs);
  met7 = men2->addAction(u"Сохранить"_qs);
  met8 = men2->addAction(u"Шрифт"_qs);
  met9 = men2->addAction(u"Цвет"_qs);
  met10 = men2->addAction(u"Перенос"_qs);
  men3 = MainMenu1->addMenu(u"Справка"_qs);
  men4 = men3->addAction(u"Справка"_qs);
  men5 = men3->addAction(u"Сайт программы"_qs);
  Connect(met1, &TForm1::met1Click);
  Connect(met2, &TForm1::met2Click);
  Connect(met3, &TForm1::met3Click);
  Connect(met4, &TForm1::met4Click);
  Connect(met5, &TForm1::met5Click);
  Connect(met6, &TForm1::met6Click);
  Connect(met7, &TForm1::met7Click);
  Connect(met8, &TForm1::met8Click);
  Connect(met9, &TForm1::met9Click);
  Connect(met10, &TForm1::met10Click);
  Connect(men4, &TForm1::men4Click);
  Connect(men5, &TForm1::men5Click);
}

void TForm1::BuildPanels() {
  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  Panel1->setPalette(AquaPalette(Panel1->palette()));
  Panel1->resize(DesignedClient);
  setCentralWidget(Panel1);
  auto* anchors = new TAnchors(Panel1, DesignedClient);

  Label3 = Caption(u"ТЕКСТ"_qs, Panel1);
  Label4 = Caption(u"ТЕКСТ СКРЫТ"_qs, Panel1);
  Label2 = Caption(u"КОД"_qs, Panel1);
  Label1 = Caption(u"КОД СКРЫТ"_qs, Panel1);
  Label4->hide();
  Label1->hide();
  Memo1 = new TMemo(Panel1);
  Memo1->setAccessibleName(u"Текст"_qs);
  Memo1->SetFieldFont(DesignFont(13));
  Memo1->SetScrollBars(TScrollBars::Both);
  memo2 = new TMemo(Panel1);
  memo2->setAccessibleName(u"Код"_qs);
  memo2->SetFieldFont(DesignFont(13));
  memo2->SetScrollBars(TScrollBars::Vertical);
  CheckBox1 = new QCheckBox(u"Строки"_qs, Panel1);
  CheckBox1->setFont(DesignFont(13));
  CheckBox2 = new QCheckBox(u"Группы"_qs, Panel1);
  CheckBox2->setFont(DesignFont(13));
  CheckBox3 = new QCheckBox(u"Контроль"_qs, Panel1);
  CheckBox3->setFont(DesignFont(13));
  // Only a click by the user is remembered, not the state the settings file gives at start.
  for (auto [box, handler] :
       {std::pair{CheckBox2, &TForm1::CheckBox2Click}, std::pair{CheckBox3, &TForm1::CheckBox3Click}})
    connect(box, &QCheckBox::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  Panel2 = new QWidget(Panel1);
  Panel2->setAutoFillBackground(true);
  Panel2->setPalette(AquaPalette(Panel2->palette()));

  anchors->Place(Label3, {256, 3, 46, 16}, AnchorTop);
  anchors->Place(Label4, {236, 3, 95, 16}, AnchorTop);
  anchors->Place(Memo1, {8, 20, 520, 195}, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
  anchors->Place(Label2, {264, 217, 27, 16}, AnchorBottom);
  anchors->Place(Label1, {239, 217, 76, 16}, AnchorBottom);
  anchors->Place(memo2, {8, 235, 520, 150}, AnchorLeft | AnchorRight | AnchorBottom);
  anchors->Place(CheckBox1, {32, 390, 81, 17}, AnchorLeft | AnchorBottom);
  anchors->Place(CheckBox2, {120, 390, 81, 17}, AnchorLeft | AnchorBottom);
  anchors->Place(CheckBox3, {208, 390, 95, 17}, AnchorLeft | AnchorBottom);
  anchors->Place(Panel2, {528, 0, 116, 400}, AnchorTop | AnchorRight | AnchorBottom);
}

void TForm1::BuildCommandLabels() {
  auto* anchors = new TAnchors(Panel2, DesignedCommandPanel);
  auto make = [&](const QString& caption, QRect at, int anchor, TLabelButton*& label, void (TForm1::*handler)()) {
    label = new TLabelButton(caption, Panel2);
    label->setFont(DesignFont(16));
    // One pixel clear of each side of the panel: the text field ends where it begins.
    label->FitWithin(DesignedCommandPanel.width() - 2);
    anchors->Place(label, at, anchor);
    Connect(label, handler);
  };
  const int upper = AnchorTop | AnchorRight;
  const int lower = AnchorRight | AnchorBottom;
  make(u"открыть"_qs, {18, 22, 64, 20}, upper, Label5, &TForm1::Label5Click);
  make(u"сохранить"_qs, {18, 48, 78, 20}, upper, Label6, &TForm1::Label6Click);
  make(u"шифровать"_qs, {9, 74, 91, 20}, upper, Label7, &TForm1::Label7Click);
  make(u"дешифровать"_qs, {2, 103, 111, 20}, upper, Label8, &TForm1::Label8Click);
  make(u"выделить"_qs, {18, 134, 77, 20}, upper, Label23, &TForm1::Label23Click);
  make(u"скрыть"_qs, {18, 160, 54, 20}, upper, Label10, &TForm1::Label10Click);
  make(u"показать"_qs, {18, 160, 70, 20}, upper, Label9, &TForm1::Label9Click);
  make(u"очистить"_qs, {18, 190, 71, 20}, upper, Label11, &TForm1::Label11Click);
  make(u"открыть"_qs, {19, 241, 64, 20}, lower, Label13, &TForm1::Label13Click);
  make(u"сохранить"_qs, {18, 266, 78, 20}, lower, Label14, &TForm1::Label14Click);
  make(u"скрыть"_qs, {18, 292, 54, 20}, lower, Label16, &TForm1::Label16Click);
  make(u"пока&зать"_qs, {18, 292, 70, 20}, lower, Label15, &TForm1::Label15Click);
  make(u"выделить"_qs, {18, 319, 77, 20}, lower, Label25, &TForm1::Label25Click);
  make(u"очистить"_qs, {18, 346, 71, 20}, lower, Label17, &TForm1::Label17Click);
  make(u"закрыть"_qs, {18, 373, 63, 20}, lower, Label18, &TForm1::Label18Click);
  Label5->setToolTip(u"Перетаскивание файла, Левая кн."_qs);
  Label13->setToolTip(u"Перетаскивание файла, Левая кн.+Ctrl"_qs);
  for (QLabel* navy : {Label7, Label8}) SetTextColor(navy, QColor(0x00, 0x00, 0x80));
  SetTextColor(Label18, QColor(0xFF, 0x00, 0x00));
  Label9->hide();
  Label15->hide();
}

// The two cipher commands from the keyboard, wherever the focus is in the window.
void TForm1::BuildShortcuts() {
  auto* shortcuts = new TWindowShortcuts(this);
  shortcuts->Add(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { Guarded([this] { Label7Click(); }); });
  shortcuts->Add(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { Guarded([this] { Label8Click(); }); });
  shortcuts->TakeFrom(Memo1);
  shortcuts->TakeFrom(memo2);
}

void TForm1::Connect(TLabelButton* label, void (TForm1::*handler)()) {
  connect(label, &TLabelButton::Clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::Connect(QAction* action, void (TForm1::*handler)()) {
  connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const TUiError& error) {
    dialogs_.Error(this, error.Message());
  } catch (const std::bad_alloc&) {
    // Both fields are set only after a command's work succeeds, so they are as they were.
    dialogs_.Error(this, u"Не хватает памяти: команда не выполнена."_qs);
  } catch (const std::exception& error) {
    dialogs_.Error(this, QString::fromLocal8Bit(error.what()));
  }
}

void TForm1::ShowMessage(std::string_view message) {
  ShowMessage(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

void TForm1::ShowMessage(const QString& message) { dialogs_.Message(this, message); }

// ---- start and end -------------------------------------------------------

void TForm1::FormCreate() {
  Memo1->Clear();
  memo2->Clear();
  StartDir = QDir::currentPath();
  LoadSettings();
  setAcceptDrops(true);
}

void TForm1::FormDestroy() { setAcceptDrops(false); }

void TForm1::closeEvent(QCloseEvent* event) {
  // The running encryption still holds the window's fields: close once it ends.
  if (running_) {
    closeRequested_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// ---- the cipher commands -------------------------------------------------

TCommandHooks TForm1::CipherHooks() {
  TCommandHooks hooks;
  hooks.Busy = [](bool on) { on ? TBusyCursor::Begin() : TBusyCursor::End(); };
  hooks.KeyDerived = [this] { memo2->SetModified(false); };
  return hooks;
}

void TForm1::Label7Click() {
  if (running_) return;  // a second run must not start under the running one
  const QString text = Memo1->Text();
  // A longer text would give a digit text too large to open again.
  if (text.size() > textfile::MaxTextUnits)
    throw TUiError(u"Текст слишком длинный: %1 знаков, а шифруется не больше %2."_qs.arg(text.size()).arg(
        textfile::MaxTextUnits));
  const QString code = memo2->Text();
  TCodeFlagScope codeFlag(memo2, memo2->Modified());
  TEncryptOutcome outcome;
  {
    TRunningScope running(running_);
    TRunProgress progress(Panel2);
    TCommandHooks hooks = StoppableHooks(progress);
    hooks.BetweenChunks = [] { QCoreApplication::processEvents(); };
    hooks.LayoutOptions = [this] { return LayoutOptions(); };
    outcome = EncryptCommand({textfile::AsView(text), textfile::AsView(code), memo2->Modified()}, key_, hooks);
  }
  codeFlag.Completed(outcome.Cancelled);
  if (outcome.Text) {
    TBusyCursor busy;
    Memo1->SetText(QString::fromLatin1(outcome.Text->data(), static_cast<qsizetype>(outcome.Text->size())));
  }
  AfterRun(outcome.Message);
}

TLayoutOptions TForm1::LayoutOptions() const {
  return {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
}

void TForm1::Label8Click() {
  if (running_) return;
  const QString text = Memo1->Text();
  const QString code = memo2->Text();
  TCodeFlagScope codeFlag(memo2, memo2->Modified());
  TDecryptOutcome outcome;
  {
    // Decryption lets events through between its pieces of work, as encryption does.
    TRunningScope running(running_);
    TRunProgress progress(Panel2);
    outcome = DecryptCommand({textfile::AsView(text), textfile::AsView(code), memo2->Modified()}, key_,
                             StoppableHooks(progress));
  }
  codeFlag.Completed(outcome.Cancelled);
  if (outcome.Text) {
    TBusyCursor busy;
    Memo1->SetText(QString::fromStdU16String(*outcome.Text));
  } else if (!outcome.Lines.empty() && Memo1->isVisible() && Memo1->SelectLine(outcome.Lines.front().Number)) {
    // The message names a line: show it, so the reader need not count.
    Memo1->setFocus(Qt::OtherFocusReason);
  }
  AfterRun(outcome.Message);
}

TCommandHooks TForm1::StoppableHooks(TRunProgress& progress) {
  TCommandHooks hooks = CipherHooks();
  hooks.Progress = [&progress](double share) { progress.Report(share); };
  hooks.Cancelled = [&progress] { return progress.Stopped(); };
  return hooks;
}

void TForm1::AfterRun(const std::string& message) {
  if (!message.empty()) ShowMessage(message);
  if (closeRequested_) QTimer::singleShot(0, this, &QWidget::close);
}

// ---- commands on the window alone ---------------------------------------

void TForm1::Label23Click() { Memo1->SelectAllText(); }
void TForm1::Label25Click() { memo2->SelectAllText(); }

void TForm1::SetFieldVisible(bool visible, TMemo* field, QLabel* shownCaption, QLabel* hiddenCaption,
                             TLabelButton* hide, TLabelButton* show) {
  field->setVisible(visible);
  shownCaption->setVisible(visible);
  hiddenCaption->setVisible(!visible);
  show->setVisible(!visible);
  hide->setVisible(visible);
}

void TForm1::Label10Click() { SetFieldVisible(false, Memo1, Label3, Label4, Label10, Label9); }
void TForm1::Label9Click() { SetFieldVisible(true, Memo1, Label3, Label4, Label10, Label9); }
void TForm1::Label16Click() { SetFieldVisible(false, memo2, Label2, Label1, Label16, Label15); }
void TForm1::Label15Click() { SetFieldVisible(true, memo2, Label2, Label1, Label16, Label15); }

void TForm1::Label11Click() { Memo1->Clear(); }

void TForm1::Label17Click() {
  if (running_) return;
  memo2->Clear();
}

void TForm1::Label18Click() { close(); }

// ---- files ------------------------------------------------------------------

void TForm1::Label5Click() { OpenInto(Memo1, OpenDialog1, false); }
void TForm1::Label6Click() { SaveFrom(Memo1, SaveDialog1); }
void TForm1::Label13Click() {
  if (running_) return;
  OpenInto(memo2, OpenDialog2, true);
}
void TForm1::Label14Click() { SaveFrom(memo2, SaveDialog2); }

void TForm1::OpenInto(TMemo* field, TFileDialogSpec& dialog, bool code) {
  dialog.filter = QString::fromUtf16(FileFilter);
  const auto path = dialogs_.ChooseFile(this, dialog);
  if (!path) return;
  LoadFile(*path, field, code);
}

void TForm1::LoadFile(const QString& path, TMemo* field, bool code) {
  TBusyCursor busy;
  const textfile::TReadResult read = textfile::ReadTextFile(path);
  if (read.status != textfile::TStatus::Ok) throw TUiError(read.error);
  field->SetText(read.text);
  // A loaded code is always derived afresh, even when it equals the old one.
  if (code) field->SetModified(true);
}

void TForm1::SaveFrom(TMemo* field, TFileDialogSpec& dialog) {
  dialog.filter = QString::fromUtf16(FileFilter);
  dialog.fileName.clear();
  const auto path = dialogs_.ChooseFile(this, dialog);
  if (!path) return;
  textfile::TWriteResult written;
  {
    TBusyCursor busy;
    // Checks for an existing file and creates the new one in a single step.
    written = textfile::WriteNewTextFile(*path, field->Text());
  }
  if (written.status == textfile::TStatus::Exists) ShowMessage(textfile::ExistsMessage());
  if (written.status == textfile::TStatus::Failed) throw TUiError(written.error);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptAsCopy(event); }
void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptAsCopy(event); }

void TForm1::dropEvent(QDropEvent* event) {
  if (!AcceptAsCopy(event)) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  Guarded([&] { DropFiles(urls); });
}

void TForm1::DropFiles(const QList<QUrl>& urls) {
  activateWindow();
  if (urls.isEmpty()) return;
  // The whole path: a path cut short would name another file.
  const QString path = urls.first().toLocalFile();
  if (!IsTextFileName(path)) {
    ShowMessage(NotTextFile);
    return;
  }
  QCoreApplication::processEvents();
  const bool code = KeyboardState() & Qt::ControlModifier;
  if (code && running_) return;  // the running encryption's code stays as it is
  LoadFile(path, code ? memo2 : Memo1, code);
}

void TForm1::OpenStartFile(const QString& path) {
  Guarded([&] {
    if (!IsTextFileName(path)) {
      ShowMessage(NotTextFile);
      return;
    }
    LoadFile(path, Memo1, false);
  });
}

// ---- help -------------------------------------------------------------------

void TForm1::men4Click() {
  if (Form2) dialogs_.ShowModal(*Form2);
}

void TForm1::men5Click() { dialogs_.OpenUrl(QUrl(QString::fromLatin1(WebPage))); }

}  // namespace lumetra::ui
