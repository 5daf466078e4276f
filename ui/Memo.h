// A multi-line field that behaves as the window needs: its whole text with
// CR LF line breaks, a modified flag set only by the user's edits, select all
// that fails on a hidden field, and wrapping decided by its scroll bars.
// A text the program sets is given back unit for unit until the user edits
// it, line breaks other than CR LF (which the document turns into paragraphs)
// included; those are marked where they stand.
// Lines of many thousands of units are held in pieces (ui/LongLines.h) so
// that a keystroke next to them costs what it costs next to a short line.
#pragma once

#include <functional>

#include <QPlainTextEdit>
#include <QTimer>

namespace lumetra::ui {

enum class TScrollBars { Vertical, Both };

class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The text as the program set it while the user has not edited it (or has
  // undone every edit); otherwise the text shown, its line breaks CR LF.
  QString Text() const;
  // A setting by the program: replaces the whole text and clears Modified.
  void SetText(const QString& text);
  void Clear() { SetText(QString()); }

  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  // Called after every edit by the user (typing, deleting, pasting, undoing).
  std::function<void()> Edited;

  // Focus, then select everything. Throws TUiError when the field cannot take the focus.
  void SelectAllText();
  // Selects `length` units of Text() from `start` (from 0) and scrolls their
  // start into view; the text stays as it is. Returns false when Text() is
  // shorter.
  bool SelectUnits(qsizetype start, qsizetype length);

  // Display changes made by the program: they are no edits and leave Modified alone.
  void SetFieldFont(const QFont& font);
  void SetTextColor(const QColor& color);
  void SetBackgroundColor(const QColor& color);
  QColor TextColor() const;
  QColor BackgroundColor() const;

  // Both: no wrapping, scrolls sideways; Vertical: wraps at the field's width.
  void SetScrollBars(TScrollBars bars);
  TScrollBars ScrollBars() const { return bars_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Whether the document still shows the text the program set, unedited.
  bool HoldsGivenText() const;
  QString DocumentText() const;
  // The offset in the given text of a document position.
  qsizetype GivenOffset(int position) const;
  void KeepUnusualBreaks(const QString& text, const QList<qsizetype>& cuts);
  void OnContentsChange(int position, int removed, int added);
  template <class F>
  void AsProgram(F&& change);
  // Long unbroken runs (digit texts) wrap anywhere and are drawn unshaped, for speed.
  bool HoldsLongRun() const;
  void UseLongRunLayout(bool longRun);
  // Runs a user's edit; paragraphs it creates are real line breaks, never soft ones.
  template <class F>
  void AsUserEdit(bool undoOrRedo, F&& edit);
  void HardenNewParagraphs();

  // Pieces of long lines.
  qsizetype UnitsPerLine() const;
  qsizetype PieceLength() const;
  void CountWrappedLines();
  QList<qsizetype> SoftBreaks(int from = 0, int to = -1) const;
  void SetPiecedText(const QString& text, const QList<qsizetype>& cuts);
  void InsertPieced(QTextCursor& cursor, const QString& text, const QList<qsizetype>& cuts);
  void InsertChunk(QTextCursor& cursor, QStringView chunk);
  void StepOverJoin(const QKeyEvent* event);
  bool OnlyCrossedJoin(int before, int after) const;
  void Recut();
  int DocumentPosition(const QString& text, qsizetype offset) const;
  int PlaceOf(int position) const;

  // The text as the program set it when the document cannot hold it (empty
  // otherwise), and the document positions of its line breaks that are not
  // CR LF (the unit each one stands for), ascending.
  QString given_;
  struct TBreakMark {
    int position;
    char16_t unit;
  };
  QList<TBreakMark> breakMarks_;
  QFont fieldFont_;
  bool modified_ = false;
  bool settingText_ = false;
  TScrollBars bars_ = TScrollBars::Vertical;
  bool hasPieces_ = false;       // a soft break may be in the document (also through undo)
  qsizetype pieceLength_ = 0;    // the length the pieces were cut to
  QString sample_;               // the start of the long line the pieces are measured on
  int userEdits_ = 0;            // depth of user edits under way
  int dirtyFrom_ = -1, dirtyTo_ = -1;  // document range those edits changed
  QTimer recut_;
};

}  // namespace lumetra::ui
