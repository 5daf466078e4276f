// The font, colour and wrap commands of both fields, and the reading of the
// settings file when the window is created.
#include <QCheckBox>
#include <QDir>

#include "settings/settings_file.h"

#include "ui/FieldLook.h"
#include "ui/Look.h"
#include "ui/Memo.h"
#include "ui/UiError.h"
#include "ui/Unit1.h"

namespace lumetra::ui {
namespace {

using settings::TSettingsFile;

const QString Section = u"fon1"_qs;
constexpr int White = 16777215;
// Points beyond this are a hand-edited file's garbage, not a font.
constexpr int LargestPointSize = 500;

QString Key(const QString& prefix, int n) { return prefix + QString::number(n); }

struct TStoredLook {
  int size = 0, color = 0, style = 0, background = White, wrap = 0;
  QString face;
};

TStoredLook ReadLook(const TSettingsFile& file, const QString& prefix) {
  TStoredLook look;
  look.size = file.ReadInteger(Section, Key(prefix, 1), 0);
  look.style = file.ReadInteger(Section, Key(prefix, 4), 0);
  look.color = file.ReadInteger(Section, Key(prefix, 2), 0);
  look.face = file.ReadString(Section, Key(prefix, 3), QString());
  look.background = file.ReadInteger(Section, Key(prefix, 5), White);
  look.wrap = file.ReadInteger(Section, Key(prefix, 6), 0);
  return look;
}

// A font's size in whole points, as the settings file stores it.
int PointsOf(const QFont& font, int dpi) {
  return font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / dpi);
}

void ApplyLook(TMemo* field, const TStoredLook& look) {
  QFont font = field->font();
  ApplyStyleCode(font, look.style);
  // Size 0 (or less) is the toolkit's default size. A size that is the
  // field's own height in pixels, rounded to points, keeps that height: a
  // file written from the designed look gives back the same look, not a
  // font a third of a pixel larger.
  const int size = look.size > 0 ? std::min(look.size, LargestPointSize) : QFont().pointSize();
  if (font.pixelSize() <= 0 || size != PointsOf(font, field->logicalDpiY())) font.setPointSize(size > 0 ? size : 10);
  field->SetTextColor(ColorFromInt(look.color));
  if (!look.face.isEmpty()) font.setFamily(look.face);
  field->SetFieldFont(font);
  field->SetBackgroundColor(ColorFromInt(look.background));
}

void ApplyWrap(TMemo* field, int wrap) {
  if (wrap == 1) field->SetScrollBars(TScrollBars::Both);
  if (wrap == 0) field->SetScrollBars(TScrollBars::Vertical);
}

// The layout options of the digit text sit beside the text field's keys.
const QString GroupsKey = u"ab7"_qs;
const QString CheckKey = u"ab8"_qs;

int WrapState(const TMemo* field) { return field->ScrollBars() == TScrollBars::Both ? 1 : 0; }

using TValues = std::vector<std::pair<QString, QString>>;

// The keys of the font command, for `font` in `color`.
TValues FontValues(const QString& prefix, const QFont& font, const QColor& color, int dpi) {
  return {{Key(prefix, 1), QString::number(PointsOf(font, dpi))},
          {Key(prefix, 2), QString::number(ColorToInt(color))},
          {Key(prefix, 4), QString::number(StyleCode(font))},
          {Key(prefix, 3), font.family()}};
}

// All six keys of a field's look as it is shown now.
void AddLook(TValues& values, const TMemo* field, const QString& prefix) {
  for (auto& value : FontValues(prefix, field->font(), field->TextColor(), field->logicalDpiY()))
    values.push_back(std::move(value));
  values.emplace_back(Key(prefix, 5), QString::number(ColorToInt(field->BackgroundColor())));
  values.emplace_back(Key(prefix, 6), QString::number(WrapState(field)));
}

// A settings file that cannot be written is reported in the error box.
void Store(const QString& path, const TValues& values) {
  const textfile::TWriteResult written = TSettingsFile(path).WriteValues(Section, values);
  if (written.status != textfile::TStatus::Ok) throw TUiError(written.error);
}

}  // namespace

QString TForm1::SettingsPath() const {
  QString dir = QDir::toNativeSeparators(StartDir);
  while (dir.endsWith(QDir::separator())) dir.chop(1);  // the root "/" too: the separator is added below
  return dir + QDir::separator() + u"Lumetra шрифт.ini"_qs;
}

void TForm1::LoadSettings() {
  const TSettingsFile file(SettingsPath());
  if (file.Exists()) {
    const TStoredLook text = ReadLook(file, u"ab"_qs);
    const TStoredLook code = ReadLook(file, u"kab"_qs);
    ApplyLook(Memo1, text);
    ApplyLook(memo2, code);
    ApplyWrap(Memo1, text.wrap);
    ApplyWrap(memo2, code.wrap);
    CheckBox2->setChecked(file.ReadInteger(Section, GroupsKey, 0) == 1);
    CheckBox3->setChecked(file.ReadInteger(Section, CheckKey, 0) == 1);
  }
  TextNoWrap = WrapState(Memo1);
  CodeNoWrap = WrapState(memo2);
}

void TForm1::met3Click() { ChooseFont(Memo1, u"ab"_qs); }
void TForm1::met4Click() { ChooseColor(Memo1, u"ab"_qs); }
void TForm1::met5Click() { SwitchWrap(Memo1, TextNoWrap, u"ab"_qs); }
void TForm1::met8Click() { ChooseFont(memo2, u"kab"_qs); }
void TForm1::met9Click() { ChooseColor(memo2, u"kab"_qs); }
void TForm1::met10Click() { SwitchWrap(memo2, CodeNoWrap, u"kab"_qs); }

void TForm1::CheckBox2Click() { RememberLayoutOption(GroupsKey, CheckBox2); }
void TForm1::CheckBox3Click() { RememberLayoutOption(CheckKey, CheckBox3); }

void TForm1::RememberLayoutOption(const QString& key, const QCheckBox* box) {
  const QString path = SettingsPath();
  TValues values;
  // Once the file exists, every look key missing from it takes its default at
  // the next start. A check box that creates the file therefore writes the
  // look both fields have now, so that it changes nothing but itself.
  if (!TSettingsFile(path).Exists()) {
    AddLook(values, Memo1, u"ab"_qs);
    AddLook(values, memo2, u"kab"_qs);
  }
  values.emplace_back(key, box->isChecked() ? u"1"_qs : u"0"_qs);
  Store(path, values);
}

void TForm1::ChooseFont(TMemo* field, const QString& prefix) {
  FontDialog1 = {field->font(), field->TextColor()};
  const auto chosen = dialogs_.ChooseFont(this, FontDialog1);
  if (!chosen) return;
  Store(SettingsPath(), FontValues(prefix, chosen->font, chosen->color, logicalDpiY()));
  field->SetFieldFont(chosen->font);
  field->SetTextColor(chosen->color);
}

void TForm1::ChooseColor(TMemo* field, const QString& prefix) {
  ColorDialog1 = field->BackgroundColor();
  const auto chosen = dialogs_.ChooseColor(this, ColorDialog1);
  if (!chosen) return;
  Store(SettingsPath(), {{Key(prefix, 5), QString::number(ColorToInt(*chosen))}});
  field->SetBackgroundColor(*chosen);
}

void TForm1::SwitchWrap(TMemo* field, int& state, const QString& prefix) {
  field->SetScrollBars(state == 1 ? TScrollBars::Vertical : TScrollBars::Both);
  state = WrapState(field);
  Store(SettingsPath(), {{Key(prefix, 6), QString::number(state)}});
}

}  // namespace lumetra::ui
