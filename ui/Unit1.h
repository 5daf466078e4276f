// The main window: the text field, the code field, the column of command
// labels, the "Строки", "Группы", "Контроль" and "Стойкий" check boxes and
// the menu.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "cipher/cipher.h"
#include "core/window_model.h"
#include "ui/Dialogs.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;

namespace lumetra::ui {

class TForm2;
class TLabelButton;
class TMemo;
class TRunProgress;

// State of the window's unit, as the settings commands keep it.
extern QString StartDir;  // the current directory when the window was created
extern int TextNoWrap;    // 1 while the text field does not wrap, 0 while it wraps
extern int CodeNoWrap;    // the same for the code field


// A field's look and wrapping as the settings file gives them (Unit1Settings.cpp).
void ApplyFieldLook(TMemo* field, const core::TFieldLook& look);
void ApplyFieldWrap(TMemo* field, bool wrapped);
core::TFieldLook CurrentFieldLook(const TMemo* field);

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(TDialogs& dialogs, QWidget* parent = nullptr);
  ~TForm1() override;
  void SetHelpWindow(TForm2* help) { Form2 = help; }

  // Components, in their designed order.
  TFileDialogSpec OpenDialog1, SaveDialog1, SaveDialog2;
  TFontChoice FontDialog1;
  QColor ColorDialog1;
  QMenuBar* MainMenu1;
  QMenu* men1;
  QAction *met1, *met2, *met3, *met4;
  QMenu* men2;
  QAction *met6, *met7, *met8, *met9, *met10, *met5;
  QAction* met11;  // "Код" → "Новый код"
  QMenu* men3;
  QFrame* Panel1;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;  // "Группы": groups of five digits
  QCheckBox* CheckBox3;  // "Контроль": check letters after each line
  QCheckBox* CheckBox4;  // "Стойкий": the strong digit-text format
  QLabel *Label1, *Label2, *Label3, *Label4;
  QWidget* Panel2;
  TLabelButton *Label18, *Label17, *Label25, *Label15, *Label16, *Label14, *Label13, *Label9, *Label23, *Label10,
      *Label8, *Label7, *Label6, *Label5, *Label11;
  TMemo* Memo1;
  QAction *men4, *men5;
  TFileDialogSpec OpenDialog2;
  TMemo* memo2;

  // Handlers.
  void Label5Click();
  void Label6Click();
  void Label7Click();
  void Label8Click();
  void Label9Click();
  void Label10Click();
  void Label11Click();
  void Label13Click();
  void Label14Click();
  void Label15Click();
  void Label16Click();
  void Label17Click();
  void Label18Click();
  void Label23Click();
  void Label25Click();
  void met1Click() { Label5Click(); }
  void met2Click() { Label6Click(); }
  void met3Click();
  void met4Click();
  void met5Click();
  void met6Click() { Label13Click(); }
  void met7Click() { Label14Click(); }
  void met8Click();
  void met9Click();
  void met10Click();
  void met11Click();
  void men4Click();
  void men5Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void FormCreate();
  void FormDestroy();
  // Dropped files: the first one, into the code field while Ctrl is held.
  void DropFiles(const QList<QUrl>& urls);
  // A file named on the command line: into the text field, by the rules of a drop.
  void OpenStartFile(const QString& path);

  // Whether an encryption or decryption is letting events through right now.
  bool CipherRunning() const { return model_->Running(); }
  const TCodeKey& CurrentKey() const { return model_->CurrentKey(); }
  // The window's rules; the window draws what they decide.
  core::TWindowModel& Model() { return *model_; }
  // Where the drop handler reads the keyboard; tests replace it.
  std::function<Qt::KeyboardModifiers()> KeyboardState;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenu();
  void BuildCodeMenu();
  void BuildPanels();
  void BuildCommandLabels();
  void BuildShortcuts();
  void Connect(TLabelButton* label, void (TForm1::*handler)());
  void Connect(QAction* action, void (TForm1::*handler)());
  // Runs a handler; a failure it does not handle ends it with the error box.
  void Guarded(const std::function<void()>& handler);
  void SetFieldVisible(bool visible, TMemo* field, QLabel* shownCaption, QLabel* hiddenCaption, TLabelButton* hide,
                       TLabelButton* show);
  // Display settings (Unit1Settings.cpp).
  std::unique_ptr<core::TSettingsStore> MakeSettingsStore();
  QString SettingsPath() const;
  void LoadSettings();

  TDialogs& dialogs_;
  TForm2* Form2 = nullptr;
  class TView;  // what the model asks of this window
  friend class TView;
  std::unique_ptr<TView> view_;
  std::unique_ptr<core::TSettingsStore> settings_;
  std::unique_ptr<core::TWindowModel> model_;
};

}  // namespace lumetra::ui
