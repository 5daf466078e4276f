/*
 * Builds the main window from Qt widgets and joins it to core::TWindowModel, which holds the rules
 * of the commands. A menu item, command label, shortcut or drop ends in a handler run under
 * Guarded, which turns exceptions into error boxes; the handlers mainly pass the command to the
 * model, and the model acts on the window through TView, its view and its file access in one. A
 * cipher run is executed on a worker thread while StartRun waits in a local event loop. The
 * constructor's order matters: view and settings before the model, the model before widgets whose
 * signals call it, FormCreate with the saved settings last.
 */
#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <new>
#include <thread>
#include <stdexcept>

#include "core/layout.h"
#include "core/window_model.h"
#include "core/files.h"
#include "crypto/gcrypt_crypto.h"
#include "ui/Anchors.h"
#include "ui/BusyCursor.h"
#include "ui/FieldLook.h"
#include "ui/LabelButton.h"
#include "ui/Look.h"
#include "ui/Memo.h"
#include "ui/RunProgress.h"
#include "ui/UiError.h"
#include "ui/Unit2.h"
#include "ui/WindowShortcuts.h"

namespace lumetra::ui {

QString StartDir;
// These two flags have the opposite sense of SetWrapped's argument: 1 means long lines are not
// wrapped. Their starting values match the scroll bars BuildPanels gives the fields, Both (no
// wrapping) for the text and Vertical (wrapping) for the code.
int TextNoWrap = 1;
int CodeNoWrap = 0;

namespace {

using core::TControl;

constexpr QSize DesignedClient(core::DesignedClient.Width, core::DesignedClient.Height);
const core::TRect& CommandPanel() { return core::Designed(TControl::CommandPanel).Designed; }

QString FromU16(std::u16string_view text) {
  // The length is passed because a string_view need not end in a zero unit; without it fromUtf16
  // would read on until it met one.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString CaptionOf(TControl control) { return FromU16(core::Designed(control).Caption); }

QLabel* Caption(TControl control, QWidget* parent) {
  auto* label = new QLabel(CaptionOf(control), parent);
  label->setFont(DesignFont(13));
  return label;
}

// A control's designed place in its parent, which stands at `origin` in the client area.
void Place(TAnchors& anchors, QWidget* control, TControl which, int originLeft = 0, int originTop = 0) {
  const core::TDesignedControl& designed = core::Designed(which);
  // Designed rectangles are in client-area coordinates, so a child of an inner panel needs the
  // panel's corner taken off: a label designed at left 310 in a panel at left 300 would be placed
  // at 10. The work is done on a copy, which leaves the shared design table as it is.
  core::TRect at = designed.Designed;
  at.Left -= originLeft;
  at.Top -= originTop;
  anchors.Place(control, at, designed.Anchors);
}

// A dropped file is read, never taken away from where it lies: the drop is a
// copy even when the user holds Shift, which would propose a move.
bool AcceptAsCopy(QDropEvent* event) {
  // A drag without URLs, or from a source that does not offer a copy, is refused with the event
  // left untouched; callers see false.
  if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) return false;
  // The action is set before accept() because accepting confirms whatever action the event holds
  // at that moment.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace

// What the window model asks of the window: its fields, boxes, dialogs and
// files, drawn and done with Qt. The rules are the model's.
class TForm1::TView : public core::TWindowView, public core::TTextFiles {
 public:
  // Runs from TForm1's initialiser list, before any widget exists, so it may keep the reference
  // but must not use the form yet.
  explicit TView(TForm1& form) : form_(form) {}

  // ---- TWindowView ----
  std::u16string FieldText(core::TField field) const override { return Field(field)->Text().toStdU16String(); }
  void SetFieldText(core::TField field, std::u16string_view text) override { Field(field)->SetText(FromU16(text)); }
  void SetDigitText(std::string_view digits) override {
    // Digits are plain one-byte characters, so Latin-1 widens each byte to one unit with no
    // decoding.
    form_.Memo1->SetText(QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size())));
  }
  void ShowNotice(const core::TNotice& notice) override {
    const QString sentence = QString::fromStdU16String(core::WindowSentence(notice));
    switch (core::BoxOf(notice.Outcome)) {
      case core::TBox::None:
        break;
      case core::TBox::Message:
        form_.dialogs_.Message(&form_, sentence);
        break;
      case core::TBox::Error:
        form_.dialogs_.Error(&form_, sentence);
        break;
    }
  }
  void SetBusy(bool busy) override { busy ? TBusyCursor::Begin() : TBusyCursor::End(); }
  // Returns only when the run is over and the model has been told. The inner block ends the
  // progress bar, the busy cursor and the timer before RunEnded, so whatever the model shows then
  // appears over a window back in its normal state.
  void StartRun(core::TCipherRun& run) override {
    {
      // The run works on a thread of its own, the key's derivation included,
      // so that the window repaints, shows the bar and takes Esc however long
      // the code is; this thread waits in an event loop until it is done.
      TRunProgress progress(form_.Panel2);
      // Written by the worker and read by the timer on this thread, hence atomic. It is declared
      // before the worker and outlives it, as join() comes before the end of the block.
      std::atomic<double> share{0};
      core::TRunHooks hooks;
      // Both hooks are called on the worker's thread, where widgets may not be touched: this one
      // only stores a number and the next only reads an atomic flag.
      hooks.Progress = [&share](double done) { share = done; };
      hooks.Stopped = [&progress] { return progress.Stopped(); };
      TBusyCursor busy;
      QEventLoop waiting;
      QTimer poll;
      poll.setInterval(50);
      // Each tick, 20 a second at most, draws the latest share; 0.25 puts the bar at 250 of its
      // 1000 steps. Show is used rather than Report because the loop below already dispatches
      // events, and Report would process them again from inside the tick.
      QObject::connect(&poll, &QTimer::timeout, &waiting, [&] { progress.Show(share); });
      poll.start();
      // Execute must not let an exception out: Guarded's catch clauses are on the other thread's
      // stack, and an exception leaving a thread function terminates the program.
      std::thread worker([&] {
        run.Execute(hooks);
        // The quit is queued to the waiting thread instead of called. Should a short run finish
        // before exec() has started, the event stays in the queue and ends the loop as soon as it
        // runs; a direct quit() at that point would be lost and the wait would never end.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
      });
      // The loop dispatches user input as well, so other handlers of the window can run nested
      // inside this call.
      waiting.exec();
      // Quitting is the worker's last act, so this wait is short. It is still required: destroying
      // a joinable thread terminates the program, and joining makes everything Execute wrote
      // visible to this thread.
      worker.join();
    }
    // While the flag is up CloseWindow puts the close off to the next turn of the event loop. TEnd
    // lowers it when the scope is left, also when RunEnded throws; otherwise every later close
    // would be deferred too.
    endingRun_ = true;
    struct TEnd {
      bool& flag;
      ~TEnd() { flag = false; }
    } end{endingRun_};
    form_.model_->RunEnded();
  }
  void SetFieldShown(core::TField field, bool shown) override {
    // The arguments after the field are the caption for the shown state, the caption for the
    // hidden state, the hide command and the show command, in that order.
    if (field == core::TField::Text)
      form_.SetFieldVisible(shown, form_.Memo1, form_.Label3, form_.Label4, form_.Label10, form_.Label9);
    else
      form_.SetFieldVisible(shown, form_.memo2, form_.Label2, form_.Label1, form_.Label16, form_.Label15);
  }
  void SelectAll(core::TField field) override { Field(field)->SelectAllText(); }
  void SelectLine(core::TField field, const TTextLine& line) override {
    TMemo* memo = Field(field);
    // Focus moves only when the line was really selected. A hidden field, or a text that has
    // become shorter than the line's end, leaves selection and focus where they were.
    if (memo->isVisible() && memo->SelectUnits(static_cast<qsizetype>(line.Start), static_cast<qsizetype>(line.Length)))
      memo->setFocus(Qt::OtherFocusReason);
  }
  void CloseWindow() override {
    // After a run the close waits for the run's own events to unwind.
    if (endingRun_)
      QTimer::singleShot(0, &form_, &QWidget::close);
    else
      form_.close();
  }
  std::optional<std::u16string> AskOpenFile(core::TField field) override {
    TFileDialogSpec& dialog = field == core::TField::Text ? form_.OpenDialog1 : form_.OpenDialog2;
    dialog.filter = FromU16(core::FileFilter);
    // A cancelled dialog comes back as nullopt, which the model can tell from a path.
    return Asked(form_.dialogs_.ChooseFile(&form_, dialog));
  }
  std::optional<std::u16string> AskSaveFile(core::TField field) override {
    TFileDialogSpec& dialog = field == core::TField::Text ? form_.SaveDialog1 : form_.SaveDialog2;
    dialog.filter = FromU16(core::FileFilter);
    // The name chosen last time is dropped, so each save starts without one; the filter and the
    // default extension stay in the form's spec.
    dialog.fileName.clear();
    return Asked(form_.dialogs_.ChooseFile(&form_, dialog));
  }
  void ActivateWindow() override { form_.activateWindow(); }
  void LetEventsThrough() override { QCoreApplication::processEvents(); }
  // KeyboardState is a replaceable function; the constructor's default asks the system for the
  // keys held now, not those held at the last event Qt delivered.
  bool CtrlHeld() override { return form_.KeyboardState() & Qt::ControlModifier; }
  void ApplyLook(core::TField field, const core::TFieldLook& look) override { ApplyFieldLook(Field(field), look); }
  core::TFieldLook CurrentLook(core::TField field) const override { return CurrentFieldLook(Field(field)); }
  void SetWrapped(core::TField field, bool wrapped) override {
    ApplyFieldWrap(Field(field), wrapped);
    (field == core::TField::Text ? TextNoWrap : CodeNoWrap) = wrapped ? 0 : 1;
  }
  void SetLayoutBoxes(bool groups, bool check) override {
    // setChecked emits toggled but not clicked: the model learns the new state, while the handlers
    // that remember a user's choice stay out of it. Each box that changes reports both states, so
    // going from both off to both on gives LayoutBoxesSet(true, false) and then
    // LayoutBoxesSet(true, true).
    form_.CheckBox2->setChecked(groups);
    form_.CheckBox3->setChecked(check);
  }
  // Only clicked is connected for this box, so setting it here does not run CheckBox4Click.
  void SetStrongBox(bool strong) override { form_.CheckBox4->setChecked(strong); }
  std::optional<core::TFontChoice> AskFont(core::TField field) override {
    const TMemo* memo = Field(field);
    // The dialog opens on the field's present font and colour. The answer is also kept in
    // chosenFont_, because TFontChoice carries only size, colour, styles and family; SetFont
    // applies the whole font from there.
    form_.FontDialog1 = {memo->font(), memo->TextColor()};
    chosenFont_ = form_.dialogs_.ChooseFont(&form_, form_.FontDialog1);
    if (!chosenFont_) return std::nullopt;
    const QFont& font = chosenFont_->font;
    // A font sized in pixels has no point size of its own in Qt, so the screen's resolution goes
    // along to work one out.
    return core::TFontChoice{FontPoints(font, form_.logicalDpiY()), ColorToInt(chosenFont_->color), StylesOf(font),
                             font.family().toStdU16String()};
  }
  // The field takes the toolkit's whole font as the dialog gave it (its
  // pixel size among others), not only what the settings file records.
  void SetFont(core::TField field, const core::TFontChoice&) override {
    // Without a font kept by AskFont, as after a cancelled dialog, nothing changes. The kept font
    // is used once and then dropped, so a later call cannot apply an old choice.
    if (!chosenFont_) return;
    Field(field)->SetFieldFont(chosenFont_->font);
    Field(field)->SetTextColor(chosenFont_->color);
    chosenFont_.reset();
  }
  std::optional<int> AskColor(core::TField field) override {
    form_.ColorDialog1 = Field(field)->BackgroundColor();
    const std::optional<QColor> chosen = form_.dialogs_.ChooseColor(&form_, form_.ColorDialog1);
    if (!chosen) return std::nullopt;
    return ColorToInt(*chosen);
  }
  void SetBackground(core::TField field, int color) override { Field(field)->SetBackgroundColor(ColorFromInt(color)); }
  void ShowHelp() override {
    // With no help window attached the command quietly does nothing.
    if (form_.Form2) form_.dialogs_.ShowModal(*form_.Form2);
  }
  void OpenAddress(std::u16string_view address) override { form_.dialogs_.OpenUrl(QUrl(FromU16(address))); }

  // ---- TTextFiles ----
  core::TFileText Read(const std::u16string& path) override { return files_.Read(path); }
  core::TSaveResult WriteNew(const std::u16string& path, std::u16string_view text) override {
    return files_.WriteNew(path, text);
  }

 private:
  // Any field other than Text is taken as the code field.
  TMemo* Field(core::TField field) const { return field == core::TField::Text ? form_.Memo1 : form_.memo2; }
  static std::optional<std::u16string> Asked(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    return path->toStdU16String();
  }

  TForm1& form_;
  core::TTextFileStore files_;  // the files' rules are the core's, as in Lumetra.exe
  bool endingRun_ = false;
  std::optional<TFontChoice> chosenFont_;  // between AskFont and SetFont
};

TForm1::TForm1(TDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), view_(std::make_unique<TView>(*this)) {
  settings_ = MakeSettingsStore();
  // TView is passed twice, first as the window and then as the files. The model receives the view
  // and the settings store by dereferencing, so both must exist before this line.
  model_ = std::make_unique<core::TWindowModel>(*view_, *view_, *settings_);
  model_->UseStrongCrypto(&crypto::SystemCrypto());
  KeyboardState = [] { return QGuiApplication::queryKeyboardModifiers(); };
  setWindowTitle(u"Lumetra"_qs);
  setFont(DesignFont(11));
  setAutoFillBackground(true);
  setPalette(AquaPalette(palette()));
  SaveDialog1.save = SaveDialog2.save = true;
  SaveDialog1.defaultExt = SaveDialog2.defaultExt = u"txt"_qs;
  FontDialog1 = {DesignFont(11), QColor(Qt::black)};
  // The build order is fixed: BuildPanels creates Panel2 and the two memos, which
  // BuildCommandLabels, BuildShortcuts and the tab chain below then use.
  BuildMenu();
  BuildPanels();
  BuildCommandLabels();
  BuildShortcuts();
  // Each call continues from the widget the previous one ended on, giving one chain from the check
  // boxes through the command panel to the two fields; another order of calls could break links
  // already made.
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, CheckBox3);
  setTabOrder(CheckBox3, CheckBox4);
  setTabOrder(CheckBox4, Panel2);
  setTabOrder(Panel2, Memo1);
  setTabOrder(Memo1, memo2);
  // The menu bar takes its height from the main window, so it is added to leave Panel1 the full
  // designed client area.
  const int menuHeight = MainMenu1->sizeHint().height();
  resize(DesignedClient.width(), DesignedClient.height() + menuHeight);
  setMinimumSize(DesignedClient.width(), DesignedClient.height() + menuHeight);
  // There may be no screen, and then the position is left to the window system. Otherwise the
  // difference of the centres is the top left corner: 1920 by 1040 available and a window of 800
  // by 600 give (959, 519) - (399, 299) = (560, 220).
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
  BuildCodeMenu();
}

// "Новый код" closes the code's menu, apart from the commands on the field's file and look.
void TForm1::BuildCodeMenu() {
  men2->addSeparator();
  met11 = men2->addAction(u"Новый код"_qs);
  Connect(met11, &TForm1::met11Click);
}

void TForm1::BuildPanels() {
  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  Panel1->setPalette(AquaPalette(Panel1->palette()));
  // The panel is brought to the designed size and TAnchors gets the same size, because the
  // rectangles placed at the end of this method are measured in it.
  Panel1->resize(DesignedClient);
  setCentralWidget(Panel1);
  auto* anchors = new TAnchors(Panel1, DesignedClient);

  Label3 = Caption(TControl::TextCaption, Panel1);
  Label4 = Caption(TControl::TextHiddenCaption, Panel1);
  Label2 = Caption(TControl::CodeCaption, Panel1);
  Label1 = Caption(TControl::CodeHiddenCaption, Panel1);
  // Both fields start shown, so the captions for the hidden state are hidden here, as the two show
  // commands are at the end of BuildCommandLabels. SetFieldVisible keeps this pairing later.
  Label4->hide();
  Label1->hide();
  Memo1 = new TMemo(Panel1);
  Memo1->setAccessibleName(u"Текст"_qs);
  Memo1->SetFieldFont(DesignFont(13));
  // The scroll bars also decide wrapping, so this and the Vertical set for memo2 must agree with
  // the starting values of TextNoWrap and CodeNoWrap.
  Memo1->SetScrollBars(TScrollBars::Both);
  memo2 = new TMemo(Panel1);
  memo2->setAccessibleName(u"Код"_qs);
  memo2->SetFieldFont(DesignFont(13));
  memo2->SetScrollBars(TScrollBars::Vertical);
  CheckBox1 = new QCheckBox(CaptionOf(TControl::LinesBox), Panel1);
  CheckBox1->setFont(DesignFont(13));
  CheckBox2 = new QCheckBox(CaptionOf(TControl::GroupsBox), Panel1);
  CheckBox2->setFont(DesignFont(13));
  CheckBox3 = new QCheckBox(CaptionOf(TControl::CheckBox), Panel1);
  CheckBox3->setFont(DesignFont(13));
  CheckBox4 = new QCheckBox(CaptionOf(TControl::StrongBox), Panel1);
  CheckBox4->setFont(DesignFont(13));
  CheckBox4->setToolTip(FromU16(core::Designed(TControl::StrongBox).Hint));
  connect(CheckBox4, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckBox4Click(); }); });
  // Only a click by the user is remembered, not the state the settings file gives at start.
  for (auto [box, handler] :
       {std::pair{CheckBox2, &TForm1::CheckBox2Click}, std::pair{CheckBox3, &TForm1::CheckBox3Click}})
    connect(box, &QCheckBox::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  // A run lays its digits out by the boxes as they stand, however they were set.
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) { model_->LinesClicked(checked); });
  // Both states are sent whichever box changed, so the model needs no record of which one it was.
  for (QCheckBox* box : {CheckBox2, CheckBox3})
    connect(box, &QCheckBox::toggled, this,
            [this] { model_->LayoutBoxesSet(CheckBox2->isChecked(), CheckBox3->isChecked()); });
  // Every edit of the code is one the next command derives a key for.
  memo2->Edited = [this] { model_->CodeEdited(); };
  Panel2 = new QWidget(Panel1);
  Panel2->setAutoFillBackground(true);
  Panel2->setPalette(AquaPalette(Panel2->palette()));

  Place(*anchors, Label3, TControl::TextCaption);
  Place(*anchors, Label4, TControl::TextHiddenCaption);
  Place(*anchors, Memo1, TControl::TextField);
  Place(*anchors, Label2, TControl::CodeCaption);
  Place(*anchors, Label1, TControl::CodeHiddenCaption);
  Place(*anchors, memo2, TControl::CodeField);
  Place(*anchors, CheckBox1, TControl::LinesBox);
  Place(*anchors, CheckBox2, TControl::GroupsBox);
  Place(*anchors, CheckBox3, TControl::CheckBox);
  Place(*anchors, CheckBox4, TControl::StrongBox);
  Place(*anchors, Panel2, TControl::CommandPanel);
}

void TForm1::BuildCommandLabels() {
  const core::TRect& panel = CommandPanel();
  auto* anchors = new TAnchors(Panel2, QSize(panel.Width, panel.Height));
  // The label is taken as a reference to the member pointer, so the member is filled in before the
  // label is placed and connected.
  auto make = [&](TControl which, TLabelButton*& label, void (TForm1::*handler)()) {
    const core::TDesignedControl& designed = core::Designed(which);
    label = new TLabelButton(FromU16(designed.Caption), Panel2);
    label->setFont(DesignFont(16));
    // One pixel clear of each side of the panel: the text field ends where it begins.
    label->FitWithin(panel.Width - 2);
    // The command labels are children of Panel2 but designed in client-area coordinates, so the
    // panel's corner is passed as the origin.
    Place(*anchors, label, which, panel.Left, panel.Top);
    if (!designed.Hint.empty()) label->setToolTip(FromU16(designed.Hint));
    // A command without a designed colour keeps the palette's. The number is read as 0xRRGGBB, and
    // fromRgb ignores the top byte, so a colour given without alpha still comes out opaque.
    if (designed.Color != core::NoColor) SetTextColor(label, QColor::fromRgb(static_cast<QRgb>(designed.Color)));
    Connect(label, handler);
  };
  make(TControl::TextOpen, Label5, &TForm1::Label5Click);
  make(TControl::TextSave, Label6, &TForm1::Label6Click);
  make(TControl::Encrypt, Label7, &TForm1::Label7Click);
  make(TControl::Decrypt, Label8, &TForm1::Label8Click);
  make(TControl::TextSelect, Label23, &TForm1::Label23Click);
  make(TControl::TextHide, Label10, &TForm1::Label10Click);
  make(TControl::TextShow, Label9, &TForm1::Label9Click);
  make(TControl::TextClear, Label11, &TForm1::Label11Click);
  make(TControl::CodeOpen, Label13, &TForm1::Label13Click);
  make(TControl::CodeSave, Label14, &TForm1::Label14Click);
  make(TControl::CodeHide, Label16, &TForm1::Label16Click);
  make(TControl::CodeShow, Label15, &TForm1::Label15Click);
  make(TControl::CodeSelect, Label25, &TForm1::Label25Click);
  make(TControl::CodeClear, Label17, &TForm1::Label17Click);
  make(TControl::Close, Label18, &TForm1::Label18Click);
  Label9->hide();
  Label15->hide();
}

// The two cipher commands from the keyboard, wherever the focus is in the window.
void TForm1::BuildShortcuts() {
  auto* shortcuts = new TWindowShortcuts(this);
  // These handlers do not pass through Connect, so they call Guarded themselves.
  shortcuts->Add(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { Guarded([this] { Label7Click(); }); });
  shortcuts->Add(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { Guarded([this] { Label8Click(); }); });
  shortcuts->TakeFrom(Memo1);
  shortcuts->TakeFrom(memo2);
}

void TForm1::Connect(TLabelButton* label, void (TForm1::*handler)()) {
  // The form is the connection's context object, so Qt drops the connection when the form is
  // destroyed. Going through Guarded is essential, as Qt does not support exceptions that leave a
  // slot and travel through its signal code.
  connect(label, &TLabelButton::Clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::Connect(QAction* action, void (TForm1::*handler)()) {
  connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

// The catches run from the specific to the general: TUiError and bad_alloc both derive from
// std::exception, and the last clause placed first would swallow them.
void TForm1::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const TUiError& error) {
    // Message() undoes the UTF-8 conversion made in TUiError's constructor; the text of other
    // exceptions is read in the system's local encoding instead, so the two clauses cannot be
    // merged.
    dialogs_.Error(this, error.Message());
  } catch (const std::bad_alloc&) {
    // Both fields are set only after a command's work succeeds, so they are as they were.
    dialogs_.Error(this, FromU16(core::WindowSentence({core::TOutcome::OutOfMemory})));
  } catch (const std::exception& error) {
    dialogs_.Error(this, QString::fromLocal8Bit(error.what()));
  }
}

// ---- start and end -------------------------------------------------------

void TForm1::FormCreate() {
  // Recorded before LoadSettings, so the starting directory is already known while the settings
  // are read.
  StartDir = QDir::currentPath();
  LoadSettings();
  setAcceptDrops(true);
}

void TForm1::FormDestroy() { setAcceptDrops(false); }

void TForm1::closeEvent(QCloseEvent* event) {
  // Every way of closing the window comes through here, the Close label and CloseWindow included,
  // so the model's refusal holds for all of them and an ignored event keeps the window open.
  if (!model_->MayClose()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// ---- the cipher commands -------------------------------------------------

void TForm1::Label7Click() { model_->Encrypt(); }
void TForm1::Label8Click() { model_->Decrypt(); }

// ---- commands on the window alone ---------------------------------------

void TForm1::Label23Click() { Memo1->SelectAllText(); }
// On a hidden field SelectAllText throws TUiError, which Guarded shows as an error box.
void TForm1::Label25Click() { memo2->SelectAllText(); }

void TForm1::SetFieldVisible(bool visible, TMemo* field, QLabel* shownCaption, QLabel* hiddenCaption,
                             TLabelButton* hide, TLabelButton* show) {
  // Visibility is set on all five widgets from the one argument, so exactly one caption and one of
  // the two commands are offered whatever the state was before; repeating a call changes nothing.
  field->setVisible(visible);
  shownCaption->setVisible(visible);
  hiddenCaption->setVisible(!visible);
  show->setVisible(!visible);
  hide->setVisible(visible);
}

void TForm1::Label10Click() { model_->Hide(core::TField::Text); }
void TForm1::Label9Click() { model_->Show(core::TField::Text); }
void TForm1::Label16Click() { model_->Hide(core::TField::Code); }
void TForm1::Label15Click() { model_->Show(core::TField::Code); }

void TForm1::met11Click() { model_->NewCode(); }

void TForm1::Label11Click() { model_->Clear(core::TField::Text); }
void TForm1::Label17Click() { model_->Clear(core::TField::Code); }

void TForm1::Label18Click() { close(); }

// ---- files ------------------------------------------------------------------

void TForm1::Label5Click() { model_->Open(core::TField::Text); }
void TForm1::Label6Click() { model_->Save(core::TField::Text); }
void TForm1::Label13Click() { model_->Open(core::TField::Code); }
void TForm1::Label14Click() { model_->Save(core::TField::Code); }

// The result can be dropped: a refused enter event stays unaccepted, and Qt then offers the window
// no drop from that drag.
void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptAsCopy(event); }
void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptAsCopy(event); }

void TForm1::dropEvent(QDropEvent* event) {
  if (!AcceptAsCopy(event)) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  // The drop is accepted as a copy before the files are opened, so a failure while opening them
  // ends in an error box and does not change what the drag's source is told.
  Guarded([&] { DropFiles(urls); });
}

void TForm1::DropFiles(const QList<QUrl>& urls) {
  std::vector<std::u16string> paths;
  // toLocalFile gives an empty string for a URL that is not a local file. Such entries are passed
  // on in their place: two files and a web link make three paths, the last one empty.
  for (const QUrl& url : urls) paths.push_back(url.toLocalFile().toStdU16String());
  model_->Drop(paths);
}

void TForm1::OpenStartFile(const QString& path) {
  // Called directly and not through a connection, so it guards itself; a start file that fails to
  // open gives an error box and the window stays usable.
  Guarded([&] { model_->OpenStartFile(path.toStdU16String()); });
}

// ---- help -------------------------------------------------------------------

void TForm1::men4Click() { model_->ShowHelp(); }
void TForm1::men5Click() { model_->OpenWebPage(); }

}  // namespace lumetra::ui
