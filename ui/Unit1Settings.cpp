// The font, colour and wrap commands of both fields, and the reading of the
// settings file when the window is created.
#include <QCheckBox>
#include <QDir>

#include "core/display_settings.h"
#include "settings/settings_file.h"
#include "ui/FieldLook.h"
#include "ui/Look.h"
#include "ui/Memo.h"
#include "ui/UiError.h"
#include "ui/Unit1.h"

namespace lumetra::ui {
namespace {

using core::TField;
using core::TFieldSetting;
using settings::TSettingsFile;

const QString Section = QString::fromLatin1(core::SettingsSection);

QString Name(const core::TSettingKey& key) { return QString::fromLatin1(key.name); }
QString Key(TField field, TFieldSetting setting) { return Name(core::KeyOf(field, setting)); }

int ReadInteger(const TSettingsFile& file, const core::TSettingKey& key) {
  return file.ReadInteger(Section, Name(key), key.fallback);
}

struct TStoredLook {
  int size = 0, color = 0, style = 0, background = core::White, wrap = 0;
  QString face;
};

TStoredLook ReadLook(const TSettingsFile& file, TField field) {
  auto integer = [&](TFieldSetting setting) { return ReadInteger(file, core::KeyOf(field, setting)); };
  TStoredLook look;
  look.size = integer(TFieldSetting::Size);
  look.style = integer(TFieldSetting::Style);
  look.color = integer(TFieldSetting::Color);
  look.face = file.ReadString(Section, Key(field, TFieldSetting::Face), QString());
  look.background = integer(TFieldSetting::Background);
  look.wrap = integer(TFieldSetting::NoWrap);
  return look;
}

void ApplyLook(TMemo* field, const TStoredLook& look) {
  QFont font = field->font();
  ApplyStyleCode(font, look.style);
  // Size 0 (or less) is the toolkit's default size.
  const int size = look.size > 0 ? std::min(look.size, core::LargestPointSize) : QFont().pointSize();
  font.setPointSize(size > 0 ? size : 10);
  field->SetTextColor(ColorFromInt(look.color));
  if (!look.face.isEmpty()) font.setFamily(look.face);
  field->SetFieldFont(font);
  field->SetBackgroundColor(ColorFromInt(look.background));
}

void ApplyWrap(TMemo* field, int wrap) {
  if (wrap == 1) field->SetScrollBars(TScrollBars::Both);
  if (wrap == 0) field->SetScrollBars(TScrollBars::Vertical);
}

int WrapState(const TMemo* field) { return field->ScrollBars() == TScrollBars::Both ? 1 : 0; }

// A settings file that cannot be written is reported in the error box.
void Store(const QString& path, const std::vector<std::pair<QString, QString>>& values) {
  const textfile::TWriteResult written = TSettingsFile(path).WriteValues(Section, values);
  if (written.status != textfile::TStatus::Ok) throw TUiError(written.error);
}

}  // namespace

QString TForm1::SettingsPath() const {
  QString dir = QDir::toNativeSeparators(StartDir);
  while (dir.endsWith(QDir::separator())) dir.chop(1);  // the root "/" too: the separator is added below
  return dir + QDir::separator() + QString::fromUtf16(core::SettingsFileName.data(), core::SettingsFileName.size());
}

void TForm1::LoadSettings() {
  const TSettingsFile file(SettingsPath());
  if (file.Exists()) {
    const TStoredLook text = ReadLook(file, TField::Text);
    const TStoredLook code = ReadLook(file, TField::Code);
    ApplyLook(Memo1, text);
    ApplyLook(memo2, code);
    ApplyWrap(Memo1, text.wrap);
    ApplyWrap(memo2, code.wrap);
    CheckBox2->setChecked(ReadInteger(file, core::GroupsKey) == 1);
    CheckBox3->setChecked(ReadInteger(file, core::CheckKey) == 1);
  }
  TextNoWrap = WrapState(Memo1);
  CodeNoWrap = WrapState(memo2);
}

void TForm1::met3Click() { ChooseFont(Memo1, TField::Text); }
void TForm1::met4Click() { ChooseColor(Memo1, TField::Text); }
void TForm1::met5Click() { SwitchWrap(Memo1, TextNoWrap, TField::Text); }
void TForm1::met8Click() { ChooseFont(memo2, TField::Code); }
void TForm1::met9Click() { ChooseColor(memo2, TField::Code); }
void TForm1::met10Click() { SwitchWrap(memo2, CodeNoWrap, TField::Code); }

void TForm1::CheckBox2Click() { RememberLayoutOption(core::GroupsKey, CheckBox2); }
void TForm1::CheckBox3Click() { RememberLayoutOption(core::CheckKey, CheckBox3); }

void TForm1::RememberLayoutOption(const core::TSettingKey& key, const QCheckBox* box) {
  Store(SettingsPath(), {{Name(key), box->isChecked() ? u"1"_qs : u"0"_qs}});
}

void TForm1::ChooseFont(TMemo* field, TField which) {
  FontDialog1 = {field->font(), field->TextColor()};
  const auto chosen = dialogs_.ChooseFont(this, FontDialog1);
  if (!chosen) return;
  const int points =
      chosen->font.pointSize() > 0 ? chosen->font.pointSize() : qRound(chosen->font.pixelSize() * 72.0 / logicalDpiY());
  Store(SettingsPath(), {{Key(which, TFieldSetting::Size), QString::number(points)},
                         {Key(which, TFieldSetting::Color), QString::number(ColorToInt(chosen->color))},
                         {Key(which, TFieldSetting::Style), QString::number(StyleCode(chosen->font))},
                         {Key(which, TFieldSetting::Face), chosen->font.family()}});
  field->SetFieldFont(chosen->font);
  field->SetTextColor(chosen->color);
}

void TForm1::ChooseColor(TMemo* field, TField which) {
  ColorDialog1 = field->BackgroundColor();
  const auto chosen = dialogs_.ChooseColor(this, ColorDialog1);
  if (!chosen) return;
  Store(SettingsPath(), {{Key(which, TFieldSetting::Background), QString::number(ColorToInt(*chosen))}});
  field->SetBackgroundColor(*chosen);
}

void TForm1::SwitchWrap(TMemo* field, int& state, TField which) {
  field->SetScrollBars(state == 1 ? TScrollBars::Vertical : TScrollBars::Both);
  state = WrapState(field);
  Store(SettingsPath(), {{Key(which, TFieldSetting::NoWrap), QString::number(state)}});
}

}  // namespace lumetra::ui
