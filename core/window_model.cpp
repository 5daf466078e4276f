#include "core/window_model.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/code_generator.h"

namespace lumetra::core {
namespace {

// The engine words its refusals as the program's own texts; here they become
// outcomes, so that nothing above this file compares sentences.
std::u16string Decimal(int value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// The code and the text of a finished run leave no copy in freed memory.
void Wipe(std::u16string& s) {
  SecureWipe(s.data(), s.size() * sizeof(char16_t));
  s.clear();
  s.shrink_to_fit();
}

// Shows the busy cursor for as long as it lives, also when the work throws.
class TBusy {
 public:
  explicit TBusy(TWindowView& view) : view_(view) { view_.SetBusy(true); }
  ~TBusy() { view_.SetBusy(false); }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  TWindowView& view_;
};

}  // namespace

bool IsTextFileName(std::u16string_view path) {
  // The name is what follows the last separator; '\' never precedes a ".txt"
  // that counts, so treating it as one gives the same answer on every system.
  const std::size_t slash = path.find_last_of(u"/\\");
  const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  std::u16string ext(name.substr(dot));
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return ext == u".txt";
}

const TSettingKey& KeyOf(TField field, TSetting setting) {
  for (const TSettingKey& key : SettingKeys)
    if (key.Field == field && key.Setting == setting) return key;
  throw std::logic_error("no settings key for this field");
}

std::u16string SettingsPath(std::u16string_view startDir, char16_t separator) {
  // The root "/" too loses its separator: the one added below stands for it.
  while (!startDir.empty() && startDir.back() == separator) startDir.remove_suffix(1);
  std::u16string path(startDir);
  path += separator;
  path += SettingsFileName;
  return path;
}

namespace {

// Index: code − 1.
constexpr std::array<unsigned, 16> StylesByCode = {
    0,                                                          // 1 regular
    StyleBold,                                                  // 2
    StyleItalic,                                                // 3
    StyleUnderline,                                             // 4
    StyleStrikeOut,                                             // 5
    StyleBold | StyleItalic | StyleUnderline | StyleStrikeOut,  // 6
    StyleBold | StyleItalic,                                    // 7
    StyleBold | StyleUnderline,                                 // 8
    StyleBold | StyleStrikeOut,                                 // 9
    StyleBold | StyleItalic | StyleUnderline,                   // 10
    StyleBold | StyleItalic | StyleStrikeOut,                   // 11
    StyleItalic | StyleUnderline | StyleStrikeOut,              // 12
    StyleBold | StyleUnderline | StyleStrikeOut,                // 13
    StyleItalic | StyleStrikeOut,                               // 14
    StyleItalic | StyleUnderline,                               // 15
    StyleUnderline | StyleStrikeOut,                            // 16
};

}  // namespace

int StyleCodeOf(unsigned styles) {
  const auto at = std::find(StylesByCode.begin(), StylesByCode.end(), styles & 15u);
  return static_cast<int>(at - StylesByCode.begin()) + 1;  // every combination is in the table
}

std::optional<unsigned> StylesOfCode(int code) {
  if (code < 1 || code > 16) return std::nullopt;
  return StylesByCode[static_cast<std::size_t>(code) - 1];
}

std::optional<TStartSettings> ReadStartSettings(const TSettingsReader& store) {
  if (!store.Exists()) return std::nullopt;
  TStartSettings read;
  for (TField field : {TField::Text, TField::Code}) {
    auto integer = [&](TSetting setting) {
      const TSettingKey& key = KeyOf(field, setting);
      return store.ReadInteger(key.Name, key.Default);
    };
    const std::size_t at = field == TField::Text ? 0 : 1;
    TFieldLook& look = read.Looks[at];
    // Read in the order the file has always been read in.
    const int points = integer(TSetting::Size);
    look.StyleCode = integer(TSetting::Style);
    look.Color = integer(TSetting::Color);
    look.Face = store.ReadString(KeyOf(field, TSetting::Face).Name);
    look.Background = integer(TSetting::Background);
    read.Wraps[at] = integer(TSetting::Wrap);
    look.Points = points > 0 ? std::min(points, LargestPointSize) : 0;
  }
  auto box = [&](TSetting setting) {
    const TSettingKey& key = KeyOf(TField::Text, setting);
    return store.ReadInteger(key.Name, key.Default) == 1;
  };
  read.Groups = box(TSetting::Groups);
  read.Check = box(TSetting::Check);
  read.Strong = box(TSetting::Strong);
  return read;
}

// ---- a run ----------------------------------------------------------------

TCipherRun::TCipherRun(TWindowModel& model, TDirection direction, std::u16string text, std::u16string code,
                       bool codeModified, bool strong)
    : model_(model),
      direction_(direction),
      text_(std::move(text)),
      code_(std::move(code)),
      codeModified_(codeModified),
      strong_(strong) {}

void TCipherRun::Execute(const TRunHooks& hooks) {
  TCommandHooks engine;
  engine.Busy = hooks.Busy;
  engine.Progress = hooks.Progress;
  engine.BetweenChunks = hooks.BetweenChunks;
  engine.Cancelled = [this, &hooks] { return stop_.load() || (hooks.Stopped && hooks.Stopped()); };
  // "Строки", "Группы" and "Контроль" count as they are when the digits are laid out.
  engine.LayoutOptions = [this] { return model_.LayoutOptions(); };
  TCipherRequest request{text_, code_, codeModified_};
  request.Strong = strong_;
  request.Crypto = model_.crypto_;
  try {
    if (direction_ == TDirection::Encrypt) {
      TEncryptOutcome outcome = EncryptCommand(request, model_.key_, engine);
      digits_ = std::move(outcome.Text);
      notice_ = NoticeOf(outcome.Refusal, {}, static_cast<std::int64_t>(text_.size()));
      keyDerived_ = outcome.KeyDerived;
    } else {
      TDecryptOutcome outcome = DecryptCommand(request, model_.key_, engine);
      plain_ = std::move(outcome.Text);
      notice_ = NoticeOf(outcome.Refusal, outcome.Check);
      if (outcome.Refusal == TRefusal::CheckLetters) named_ = outcome.Check.Named.front();
      keyDerived_ = outcome.KeyDerived;
    }
  } catch (const std::bad_alloc&) {
    // The engine puts a new key in force only once its work is done, so the
    // key in force is still the one the code's flag speaks of.
    digits_.reset();
    plain_.reset();
    notice_ = {TOutcome::OutOfMemory, {}, 0, {}};
    keyDerived_ = false;
  } catch (...) {
    // Handed to the interface thread, whose top-level handler reports it.
    digits_.reset();
    plain_.reset();
    keyDerived_ = false;
    failure_ = std::current_exception();
  }
  Wipe(code_);
  Wipe(text_);
  executed_ = true;
}

// ---- the model -------------------------------------------------------------

TWindowModel::TWindowModel(TWindowView& view, TTextFiles& files, TSettingsStore& settings)
    : view_(view), files_(files), settings_(settings) {}

TWindowModel::~TWindowModel() = default;

void TWindowModel::Start() {
  view_.SetFieldText(TField::Text, u"");
  view_.SetFieldText(TField::Code, u"");
  codeModified_ = false;
  ApplySettingsFile();
}

void TWindowModel::ApplySettingsFile() {
  const std::optional<TStartSettings> read = ReadStartSettings(settings_);
  if (!read) return;
  for (TField field : {TField::Text, TField::Code}) view_.ApplyLook(field, read->Looks[Index(field)]);
  for (TField field : {TField::Text, TField::Code}) {
    const int wrap = read->Wraps[Index(field)];
    if (wrap != 0 && wrap != 1) continue;
    noWrap_[Index(field)] = wrap;
    view_.SetWrapped(field, wrap == 0);
  }
  groups_ = read->Groups;
  check_ = read->Check;
  view_.SetLayoutBoxes(read->Groups, read->Check);
  strong_ = read->Strong;
  view_.SetStrongBox(read->Strong);
}

// ---- the cipher commands ---------------------------------------------------

void TWindowModel::Encrypt() {
  if (Running()) return;  // a second run must not start under the running one
  StartCipher(TDirection::Encrypt, view_.FieldText(TField::Text));
}

void TWindowModel::Decrypt() {
  if (Running()) return;
  StartCipher(TDirection::Decrypt, view_.FieldText(TField::Text));
}

void TWindowModel::StartCipher(TDirection direction, std::u16string text) {
  // The run works on copies: the fields stay free to change while it goes on.
  // "Стойкий" counts as it is when the command starts: the format decides the work from its first step.
  const bool strong = direction == TDirection::Encrypt && strong_;
  run_.reset(new TCipherRun(*this, direction, std::move(text), view_.FieldText(TField::Code), codeModified_, strong));
  editedDuringRun_ = false;
  view_.StartRun(*run_);  // may end the run before it returns
}

void TWindowModel::RunEnded() {
  if (!run_) return;
  const std::unique_ptr<TCipherRun> run = std::move(run_);
  const bool edited = editedDuringRun_;
  editedDuringRun_ = false;
  if (run->failure_) {
    closeRequested_ = false;  // the user sees the failure before closing again
    std::rethrow_exception(run->failure_);
  }
  // The flag is cleared only once the new key is in force, and not when the
  // code was edited meanwhile: that edit is derived next time.
  if (run->executed_ && run->keyDerived_ && !edited) codeModified_ = false;
  if (run->digits_ || run->plain_) {
    TBusy busy(view_);
    if (run->digits_)
      view_.SetDigitText(*run->digits_);
    else
      view_.SetFieldText(TField::Text, *run->plain_);
  }
  if (run->plain_) Wipe(*run->plain_);
  // The message names a line: show it, so the reader need not count.
  if (run->notice_.Outcome == TOutcome::CheckFailed && run->named_ && Shown(TField::Text))
    view_.SelectLine(TField::Text, *run->named_);
  if (run->notice_.Outcome != TOutcome::None) view_.ShowNotice(run->notice_);
  if (closeRequested_) {
    closeRequested_ = false;
    view_.CloseWindow();
  }
}

void TWindowModel::Stop() {
  if (run_) run_->stop_ = true;
}

bool TWindowModel::MayClose() {
  // The running command still holds the window's fields: close once it ends.
  if (Running()) closeRequested_ = true;
  return !Running();
}

void TWindowModel::CodeEdited() {
  codeModified_ = true;
  if (Running()) editedDuringRun_ = true;
}

void TWindowModel::LinesClicked(bool checked) { lines_ = checked; }

void TWindowModel::LayoutBoxesSet(bool groups, bool check) {
  groups_ = groups;
  check_ = check;
}

void TWindowModel::GroupsClicked(bool checked) {
  groups_ = checked;
  StoreLayoutBox(TSetting::Groups, checked);
}

void TWindowModel::CheckClicked(bool checked) {
  check_ = checked;
  StoreLayoutBox(TSetting::Check, checked);
}

void TWindowModel::StrongClicked(bool checked) {
  strong_ = checked;
  StoreLayoutBox(TSetting::Strong, checked);
}

void TWindowModel::StoreLayoutBox(TSetting box, bool checked) {
  TSettingValues values;
  // Once the file exists, every look key missing from it takes its default at
  // the next start. A box that creates the file therefore writes the look
  // both fields have now, so that it changes nothing but itself.
  if (!settings_.Exists()) {
    for (TField field : {TField::Text, TField::Code}) {
      const TFieldLook look = view_.CurrentLook(field);
      values.emplace_back(KeyOf(field, TSetting::Size).Name, Decimal(look.Points));
      values.emplace_back(KeyOf(field, TSetting::Color).Name, Decimal(look.Color));
      values.emplace_back(KeyOf(field, TSetting::Style).Name, Decimal(look.StyleCode));
      values.emplace_back(KeyOf(field, TSetting::Face).Name, look.Face);
      values.emplace_back(KeyOf(field, TSetting::Background).Name, Decimal(look.Background));
      values.emplace_back(KeyOf(field, TSetting::Wrap).Name, Decimal(NoWrap(field)));
    }
  }
  values.emplace_back(KeyOf(TField::Text, box).Name, checked ? u"1" : u"0");
  Store(values);
}

// ---- commands on the window alone -----------------------------------------

void TWindowModel::SelectAll(TField field) {
  // A hidden field cannot take the focus.
  if (!Shown(field)) {
    view_.ShowNotice({TOutcome::FieldHidden, {}, 0, {}});
    return;
  }
  view_.SelectAll(field);
}

void TWindowModel::Hide(TField field) {
  shown_[Index(field)] = false;
  view_.SetFieldShown(field, false);
}

void TWindowModel::Show(TField field) {
  shown_[Index(field)] = true;
  view_.SetFieldShown(field, true);
}

void TWindowModel::Clear(TField field) {
  if (field == TField::Code) {
    if (Running()) return;  // the running command's code stays as it is
    // Not an edit: the key of the code that was there stays in force.
    codeModified_ = false;
  }
  view_.SetFieldText(field, u"");
}

void TWindowModel::NewCode() {
  if (Running()) return;  // the running command's code stays as it is
  const TRandomSource library = [this](std::uint8_t* out, std::size_t size) { return crypto_->RandomBytes(out, size); };
  std::optional<std::u16string> code = crypto_ ? core::NewCode(library) : core::NewCode();
  if (!code) {
    view_.ShowNotice({TOutcome::StrongFailed, {}, 0, {}});
    return;
  }
  view_.SetFieldText(TField::Code, *code);
  Wipe(*code);
  // As a loaded code: the next command derives its key.
  codeModified_ = true;
  view_.ShowNotice({TOutcome::NewCode, {}, CodeStrengthBits, {}});
}

void TWindowModel::Close() {
  if (MayClose()) view_.CloseWindow();
}

// ---- files -------------------------------------------------------------------

void TWindowModel::Open(TField field) {
  if (field == TField::Code && Running()) return;
  const std::optional<std::u16string> path = view_.AskOpenFile(field);
  if (!path) return;
  Load(*path, field);
}

void TWindowModel::Load(const std::u16string& path, TField field) {
  TFileText read;
  {
    TBusy busy(view_);
    read = files_.Read(path);
    if (read.Text) view_.SetFieldText(field, *read.Text);
  }
  if (!read.Text) {
    view_.ShowNotice({TOutcome::FileFailed, {}, 0, read.Error});
    return;
  }
  Wipe(*read.Text);
  // A loaded code is always derived afresh, even when it equals the old one.
  if (field == TField::Code) codeModified_ = true;
}

void TWindowModel::Save(TField field) {
  const std::optional<std::u16string> path = view_.AskSaveFile(field);
  if (!path) return;
  TSaveResult saved;
  {
    TBusy busy(view_);
    std::u16string text = view_.FieldText(field);
    saved = files_.WriteNew(*path, text);
    Wipe(text);
  }
  if (saved.Status == TSaveStatus::Exists) view_.ShowNotice({TOutcome::FileExists, {}, 0, {}});
  if (saved.Status == TSaveStatus::Failed) view_.ShowNotice({TOutcome::FileFailed, {}, 0, saved.Error});
}

void TWindowModel::Drop(const std::vector<std::u16string>& paths) {
  view_.ActivateWindow();
  if (paths.empty()) return;
  // The first file alone, and its whole path: a path cut short would name another file.
  const std::u16string& path = paths.front();
  if (!IsTextFileName(path)) {
    view_.ShowNotice({TOutcome::NotTextFile, {}, 0, {}});
    return;
  }
  view_.LetEventsThrough();
  const bool code = view_.CtrlHeld();
  if (code && Running()) return;  // the running command's code stays as it is
  Load(path, code ? TField::Code : TField::Text);
}

// The user chose this file for the program ("Open with" in a file manager,
// or its name typed): it is opened whatever its name ends with. The ".txt"
// rule is for drops, where a file may be let go over the window by mistake.
void TWindowModel::OpenStartFile(const std::u16string& path) { Load(path, TField::Text); }

// ---- display settings ------------------------------------------------------

bool TWindowModel::Store(const TSettingValues& values) {
  const std::optional<std::u16string> failed = settings_.Write(values);
  if (failed) view_.ShowNotice({TOutcome::SettingsFailed, {}, 0, *failed});
  return !failed;
}

void TWindowModel::ChooseFont(TField field) {
  const std::optional<TFontChoice> chosen = view_.AskFont(field);
  if (!chosen) return;
  // The field changes only once the file has its choice.
  if (!Store({{KeyOf(field, TSetting::Size).Name, Decimal(chosen->Points)},
              {KeyOf(field, TSetting::Color).Name, Decimal(chosen->Color)},
              {KeyOf(field, TSetting::Style).Name, Decimal(StyleCodeOf(chosen->Styles))},
              {KeyOf(field, TSetting::Face).Name, chosen->Face}}))
    return;
  view_.SetFont(field, *chosen);
}

void TWindowModel::ChooseColor(TField field) {
  const std::optional<int> chosen = view_.AskColor(field);
  if (!chosen) return;
  if (!Store({{KeyOf(field, TSetting::Background).Name, Decimal(*chosen)}})) return;
  view_.SetBackground(field, *chosen);
}

void TWindowModel::SwitchWrap(TField field) {
  // The field switches first and keeps its new wrapping for the run even when
  // the file cannot record it.
  int& state = noWrap_[Index(field)];
  state = state == 1 ? 0 : 1;
  view_.SetWrapped(field, state == 0);
  Store({{KeyOf(field, TSetting::Wrap).Name, Decimal(state)}});
}

// ---- help ----------------------------------------------------------------------

void TWindowModel::ShowHelp() { view_.ShowHelp(); }
void TWindowModel::OpenWebPage() { view_.OpenAddress(WebPage); }

}  // namespace lumetra::core
