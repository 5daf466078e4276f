// The font, colour and wrap commands of both fields, and the reading of the
// settings file when the window is created.
#include <QCheckBox>
#include <QDir>

#include "core/window_model.h"
#include "core/files.h"

#include "ui/FieldLook.h"
#include "ui/Look.h"
#include "ui/Memo.h"
#include "ui/Unit1.h"

namespace lumetra::ui {

void ApplyFieldLook(TMemo* field, const core::TFieldLook& look) {
  QFont font = field->font();
  ApplyStyleCode(font, look.StyleCode);
  // Size 0 is the toolkit's default size. A size that is the field's own
  // height in pixels, rounded to points, keeps that height: a file written
  // from the designed look gives back the same look, not a font a third of a
  // pixel larger.
  const int size = look.Points > 0 ? std::min(look.Points, core::LargestPointSize) : QFont().pointSize();
  if (font.pixelSize() <= 0 || size != FontPoints(font, field->logicalDpiY())) font.setPointSize(size > 0 ? size : 10);
  field->SetTextColor(ColorFromInt(look.Color));
  if (!look.Face.empty()) font.setFamily(QString::fromStdU16String(look.Face));
  field->SetFieldFont(font);
  field->SetBackgroundColor(ColorFromInt(look.Background));
}

core::TFieldLook CurrentFieldLook(const TMemo* field) {
  const QFont font = field->font();
  return {FontPoints(font, field->logicalDpiY()), ColorToInt(field->TextColor()), StyleCode(font),
          font.family().toStdU16String(), ColorToInt(field->BackgroundColor())};
}

void ApplyFieldWrap(TMemo* field, bool wrapped) {
  field->SetScrollBars(wrapped ? TScrollBars::Vertical : TScrollBars::Both);
}

namespace {


int WrapState(const TMemo* field) { return field->ScrollBars() == TScrollBars::Both ? 1 : 0; }

// The settings file as both windows read and write it (core/files.h), made
// when first asked: the window is built before it knows the folder it was
// started from.
class TFileStore : public core::TSettingsStore {
 public:
  explicit TFileStore(std::function<QString()> path) : path_(std::move(path)) {}
  bool Exists() const override { return File().Exists(); }
  int ReadInteger(std::u16string_view key, int fallback) const override { return File().ReadInteger(key, fallback); }
  std::u16string ReadString(std::u16string_view key) const override { return File().ReadString(key); }
  std::optional<std::u16string> Write(const core::TSettingValues& values) override { return File().Write(values); }

 private:
  core::TSettingsFile& File() const {
    if (!file_) file_.emplace(path_().toStdU16String());
    return *file_;
  }
  std::function<QString()> path_;
  mutable std::optional<core::TSettingsFile> file_;
};

}  // namespace

std::unique_ptr<core::TSettingsStore> TForm1::MakeSettingsStore() {
  return std::make_unique<TFileStore>([this] { return SettingsPath(); });
}

QString TForm1::SettingsPath() const {
  return QString::fromStdU16String(
      core::SettingsPath(QDir::toNativeSeparators(StartDir).toStdU16String(), QDir::separator().unicode()));
}

void TForm1::LoadSettings() {
  // The fields start empty, in the look the settings file gives them.
  model_->Start();
  TextNoWrap = WrapState(Memo1);
  CodeNoWrap = WrapState(memo2);
}

void TForm1::met3Click() { model_->ChooseFont(core::TField::Text); }
void TForm1::met4Click() { model_->ChooseColor(core::TField::Text); }
void TForm1::met5Click() { model_->SwitchWrap(core::TField::Text); }
void TForm1::met8Click() { model_->ChooseFont(core::TField::Code); }
void TForm1::met9Click() { model_->ChooseColor(core::TField::Code); }
void TForm1::met10Click() { model_->SwitchWrap(core::TField::Code); }

void TForm1::CheckBox2Click() { model_->GroupsClicked(CheckBox2->isChecked()); }
void TForm1::CheckBox3Click() { model_->CheckClicked(CheckBox3->isChecked()); }

}  // namespace lumetra::ui
