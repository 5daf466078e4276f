// The main window, driven offscreen the way the window system drives it:
// pointer events go to the widget under the pointer, keys to the focused
// widget, drags enter whatever lies under the cursor.
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QFontDialog>
#include <QGlyphRun>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QProgressBar>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "cipher/cipher.h"
#include "core/files.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/qt_text.h"
#include "tests/support/sentences.h"
#include "tests/support/temp_folder.h"
#include "tests/support/texts.h"
#include "ui/LabelButton.h"
#include "ui/LongLines.h"
#include "ui/Look.h"
#include "ui/Memo.h"
#include "ui/QtRussian.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

using namespace lumetra;
using namespace lumetra::ui;

// Running out of memory on demand: once armed, the first allocation of at
// least this many bytes fails, as it would on a full machine.
namespace {
std::atomic<std::size_t> failAllocationOf{0};
}  // namespace

void* operator new(std::size_t size) {
  std::size_t armed = failAllocationOf.load(std::memory_order_relaxed);
  if (armed != 0 && size >= armed && failAllocationOf.compare_exchange_strong(armed, 0)) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

class TUiTests : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TTempFolder> dir;
  std::unique_ptr<test::TFakeDialogs> dialogs;
  std::unique_ptr<TForm1> form;

  QString Path(const QString& name) const { return dir->Path(name); }

  // A fresh window started in a fresh folder (its settings file lives there).
  void Start() {
    form.reset();
    dir = std::make_unique<test::TTempFolder>();
    QDir::setCurrent(dir->FolderPath());
    Restart();
  }

  void Restart() {
    form.reset();
    dialogs = std::make_unique<test::TFakeDialogs>();
    form = std::make_unique<TForm1>(*dialogs);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }

  // ---- input as the window system delivers it ----

  // A click where the user sees `target`: the point must really show it, not
  // a neighbour drawn over it.
  void ClickUnderPointer(QWidget* target) {
    const QPoint inWindow = target->mapTo(form.get(), QPoint(6, target->height() / 2));
    QWidget* under = form->childAt(inWindow);
    QCOMPARE(under, target);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(form.get(), inWindow));
  }

  QPoint CentreOf(const QWidget* widget) const { return widget->mapTo(form.get(), widget->rect().center()); }

  // The widget a pointer event at `point` (window coordinates) reaches.
  QWidget* WidgetAt(QPoint point) const {
    QWidget* under = form->childAt(point);
    return under ? under : form.get();
  }

  QPoint Local(const QWidget* widget, QPoint point) const { return widget->mapFrom(form.get(), point); }

  // A left click where `target` is shown, on whatever lies there.
  void Click(const QWidget* target) {
    const QPoint at = CentreOf(target);
    QWidget* under = WidgetAt(at);
    QTest::mouseClick(under, Qt::LeftButton, {}, Local(under, at));
  }

  // A double click as Qt delivers it: press, release, press, double click,
  // release. Each press goes to what lies under the pointer at that moment
  // (the first click may have changed it), each release to the widget pressed.
  void DoubleClick(const QWidget* target) {
    const QPoint at = CentreOf(target);
    for (bool second : {false, true}) {
      QWidget* under = WidgetAt(at);
      QTest::mousePress(under, Qt::LeftButton, {}, Local(under, at));
      if (second) QTest::mouseDClick(under, Qt::LeftButton, {}, Local(under, at));
      QTest::mouseRelease(under, Qt::LeftButton, {}, Local(under, at));
    }
  }

  static QWidget* Focused() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) qFatal("no widget has the keyboard focus");
    return focused;
  }

  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Focused(), key, modifiers); }

  // Clicks into the field, goes to the end of its text and types there.
  void Type(TMemo* field, const QString& text) {
    Click(field);
    QCOMPARE(QApplication::focusWidget(), field);
    Key(Qt::Key_End, Qt::ControlModifier);
    TypeHere(text);
  }

  // Types into whatever has the focus.
  static void TypeHere(const QString& text) {
    for (QChar c : text) {
      if (c == u'\n') {
        Key(Qt::Key_Return);
        continue;
      }
      // Any letter, Cyrillic included, as the keyboard would deliver it.
      QTest::sendKeyEvent(QTest::Click, Focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }

  // Files dragged from a file manager, which offers a copy and a move and the
  // addresses as text too, entering the window at `point` and dropped there.
  // Returns the action the window answered.
  Qt::DropAction DropAt(QPoint point, const QStringList& paths, bool ctrl, Qt::KeyboardModifiers held = {}) {
    form->KeyboardState = [ctrl] { return ctrl ? Qt::ControlModifier : Qt::NoModifier; };
    QMimeData data;
    QList<QUrl> urls;
    QStringList addresses;
    for (const QString& p : paths) {
      urls << QUrl::fromLocalFile(p);
      addresses << urls.last().toString();
    }
    data.setUrls(urls);
    data.setText(addresses.join(u'\n'));
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QWidget* under = WidgetAt(point);
    const QPoint at = Local(under, point);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, held);
    QApplication::sendEvent(under, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, held);
    QApplication::sendEvent(under, &move);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, held);
    QApplication::sendEvent(under, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  void Drop(const QStringList& paths, bool ctrl) { QCOMPARE(DropAt(CentreOf(form->Memo1), paths, ctrl), Qt::CopyAction); }

  // Whether the field draws `text` with glyphs that are not the letters' own, as joined Arabic is.
  static bool JoinedForms(TMemo* field, const QString& text) {
    const QTextBlock block = field->document()->firstBlock();
    field->document()->documentLayout()->blockBoundingRect(block);  // lays the block out
    QSet<quint32> drawn;
    for (const QGlyphRun& run : block.layout()->lineAt(0).glyphRuns())
      for (quint32 glyph : run.glyphIndexes()) drawn << glyph;
    const QList<quint32> own = QRawFont::fromFont(field->font()).glyphIndexesForString(text);
    return !drawn.isEmpty() && !(drawn - QSet<quint32>(own.begin(), own.end())).isEmpty();
  }

  static bool IsInk(QRgb pixel) {
    return qAbs(qRed(pixel) - Aqua.red()) > 60 || qAbs(qGreen(pixel) - Aqua.green()) > 60 ||
           qAbs(qBlue(pixel) - Aqua.blue()) > 60;
  }

  // First and last column within `area` holding ink; {-1, -1} when there is none.
  static std::pair<int, int> InkColumns(const QImage& image, QRect area) {
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
      for (int y = area.top(); y <= area.bottom(); ++y)
        if (IsInk(image.pixel(x, y))) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }

  // The ink width of a caption drawn where nothing can cut it off.
  static int WholeInkWidth(const QString& caption, const QFont& font, qreal scale) {
    const QFontMetrics metrics(font);
    QImage image((QSizeF(metrics.horizontalAdvance(caption) + 40, metrics.height() + 20) * scale).toSize(),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Aqua);
    {
      QPainter painter(&image);
      painter.setFont(font);
      painter.drawText(QPoint(20, 10 + metrics.ascent()), caption);
    }
    const auto [first, last] = InkColumns(image, image.rect());
    return last - first + 1;
  }

  void CheckCaptionsWhole() {
    QList<std::pair<QLabel*, QString>> captions;
    for (TLabelButton* label : form->findChildren<TLabelButton*>()) captions.append({label, label->SpokenCaption()});
    for (QLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4}) captions.append({label, label->text()});
    for (const auto& [label, caption] : captions) {
      if (!label->isVisible()) continue;
      const QImage shot = label->parentWidget()->grab().toImage();
      const qreal scale = shot.devicePixelRatio();
      const QRect area = QRect((QPointF(label->pos()) * scale).toPoint(), (QSizeF(label->size()) * scale).toSize())
                             .intersected(shot.rect());
      const auto [first, last] = InkColumns(shot, area);
      const int whole = WholeInkWidth(caption, label->font(), scale);
      QVERIFY2(first > 0 && last < shot.width() - 1 && qAbs(last - first + 1 - whole) <= 1,
               qPrintable(u"%1: ink %2..%3 of %4 px, whole %5 px"_qs.arg(caption)
                              .arg(first)
                              .arg(last)
                              .arg(shot.width())
                              .arg(whole)));
    }
  }

  // Characters a text field splits into paragraphs or draws as something
  // else, each in a text of its own.
  static void AddUnusualCharacters() {
    QTest::addColumn<QString>("text");
    QTest::newRow("lone CR") << u"one\rtwo"_qs;
    QTest::newRow("lone LF") << u"one\ntwo"_qs;
    QTest::newRow("CR CR LF") << u"one\r\r\ntwo"_qs;
    QTest::newRow("U+2029") << u"one\u2029two"_qs;
    QTest::newRow("U+2028") << u"one\u2028two"_qs;
    QTest::newRow("U+FDD0") << u"one\uFDD0two"_qs;
    QTest::newRow("U+FDD1") << u"one\uFDD1two"_qs;
    QTest::newRow("U+0085") << u"one\u0085two"_qs;
    QTest::newRow("lone surrogate") << (u"one"_qs + QChar(0xDC00) + u"two"_qs);
    QTest::newRow("all, at both ends") << (u"\n\r\u2029\uFDD0one\r\r\n\u2028\u0085"_qs + QChar(0xD800) +
                                           u"two\uFDD1\n\r"_qs);
  }

  static QByteArray Utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
  }

  // The digit text the engine (and so lumetra-cli) makes of `text`, "Строки" off.
  static QString EngineDigits(const QString& text, const QString& code) {
    TCodeKey key;
    if (BuildCodeKey(code.toStdU16String(), key) != TDerivation::Derived) qFatal("the test code gives no key");
    return QString::fromLatin1(EncryptText(text.toStdU16String(), key, false));
  }

  // Gives the field's text to "сохранить" and "шифровать" as it stands, and
  // copies it whole, checking each against `text`.
  void CheckSavedEncryptedAndCopiedAs(const QString& text, const QString& code) {
    dialogs->files.push_back(Path(u"saved.txt"_qs));
    Click(form->Label6);
    QCOMPARE(test::Contents(Path(u"saved.txt"_qs)), Utf16File(text));
    form->Memo1->setFocus();
    Press(form->Memo1, Qt::Key_A, Qt::ControlModifier);
    Press(form->Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    Click(form->Label7);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(form->Memo1->Text(), EngineDigits(text, code));
  }

 private slots:
  void cleanup() { form.reset(); }

  void startState() {
    Start();
    QCOMPARE(form->Memo1->Text(), QString());
    QCOMPARE(form->memo2->Text(), QString());
    QVERIFY(!form->Model().CodeModified());
    QVERIFY(!form->CheckBox1->isChecked());
    for (QWidget* shown : std::initializer_list<QWidget*>{form->Memo1, form->memo2, form->Label3, form->Label2,
                                                          form->Label10, form->Label16})
      QVERIFY(shown->isVisible());
    for (QWidget* hidden : std::initializer_list<QWidget*>{form->Label4, form->Label1, form->Label9, form->Label15})
      QVERIFY(!hidden->isVisible());
    QCOMPARE(form->Label15->Caption(), u"пока&зать"_qs);
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Both);
    QCOMPARE(form->memo2->ScrollBars(), TScrollBars::Vertical);
    QCOMPARE(TextNoWrap, 1);
    QCOMPARE(CodeNoWrap, 0);
    QCOMPARE(StartDir, dir->FolderPath());
    // Menu: three submenus in order, no shortcuts.
    const auto menus = form->MainMenu1->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[0]->text(), u"Текст"_qs);
    QCOMPARE(menus[1]->text(), u"Код"_qs);
    QCOMPARE(menus[2]->text(), u"Справка"_qs);
    QStringList items;
    for (QAction* a : form->men2->actions()) items << a->text();
    QCOMPARE(items, QStringList({u"Открыть"_qs, u"Сохранить"_qs, u"Шрифт"_qs, u"Цвет"_qs, u"Перенос"_qs, QString(),
                                 u"Новый код"_qs}));
    QVERIFY(form->men2->actions()[5]->isSeparator());
    // Labels act as buttons without taking the focus.
    QCOMPARE(form->Label7->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form->Label7->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form->Label5->toolTip(), u"Перетаскивание файла, Левая кн."_qs);
    // Centred, and no smaller than designed.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(qAbs(form->frameGeometry().center().x() - screen.center().x()) <= 2,
             qPrintable(u"%1 vs %2"_qs.arg(form->frameGeometry().center().x()).arg(screen.center().x())));
    form->resize(100, 100);
    QCOMPARE(form->centralWidget()->size(), QSize(644, 412));
  }

  void fieldKeepsEveryCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("crlf") << u"a\r\nb\r\n"_qs << u"a\r\nb\r\n"_qs;
    QTest::newRow("no-break space and tab") << u"a\u00A0b\tc"_qs << u"a\u00A0b\tc"_qs;
    QTest::newRow("lone surrogate") << (u"x"_qs + QChar(0xD800) + u"y"_qs) << (u"x"_qs + QChar(0xD800) + u"y"_qs);
    QTest::newRow("lone lf") << u"a\nb"_qs << u"a\nb"_qs;
  }

  void fieldKeepsEveryCharacter() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TMemo field;
    field.SetText(text);
    QCOMPARE(field.Text(), shown);
    QVERIFY(!field.Modified());
  }

  // A decrypted text is saved, encrypted again and copied unit for unit as
  // decryption gave it.
  void decryptedTextStaysExact_data() { AddUnusualCharacters(); }

  void decryptedTextStaysExact() {
    QFETCH(QString, text);
    Start();
    const QString code = u"код"_qs;
    form->Memo1->SetText(EngineDigits(text, code));
    form->memo2->SetText(code);
    form->Model().CodeEdited();
    Click(form->Label8);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(form->Memo1->Text(), text);
    CheckSavedEncryptedAndCopiedAs(text, code);
  }

  // So is a text opened from a file, as the file reader gives it (which makes
  // every lone CR and LF CR LF); a code opened from a file derives its key
  // from the units the file gave.
  void openedTextStaysExact_data() { AddUnusualCharacters(); }

  void openedTextStaysExact() {
    QFETCH(QString, text);
    Start();
    const QString path = dir->Put(u"opened.txt"_qs, Utf16File(text));
    const QString read = test::FromU16(core::TTextFileStore().Read(path.toStdU16String()).Text.value());
    dialogs->files = {path, path};
    Click(form->Label5);
    Click(form->Label13);
    QCOMPARE(form->Memo1->Text(), read);
    QCOMPARE(form->memo2->Text(), read);
    CheckSavedEncryptedAndCopiedAs(read, read);
  }

  // A character the field would otherwise draw like another (a lone CR like
  // CR LF, U+0085 like a space) is drawn differently, its text unchanged.
  void unusualCharactersAreShown_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lookalike");
    QTest::newRow("lone CR") << u"one\rtwo"_qs << u"one\r\ntwo"_qs;
    QTest::newRow("lone LF") << u"one\ntwo"_qs << u"one\r\ntwo"_qs;
    QTest::newRow("LF, CR") << u"one\ntwo"_qs << u"one\rtwo"_qs;
    QTest::newRow("U+2029") << u"one\u2029two"_qs << u"one\r\ntwo"_qs;
    QTest::newRow("U+FDD0") << u"one\uFDD0two"_qs << u"one\r\ntwo"_qs;
    QTest::newRow("U+FDD0, U+FDD1") << u"one\uFDD0two"_qs << u"one\uFDD1two"_qs;
    QTest::newRow("U+0085") << u"one\u0085two"_qs << u"one two"_qs;
    QTest::newRow("lone surrogate") << (u"one"_qs + QChar(0xDC00) + u"two"_qs) << u"one two"_qs;
  }

  void unusualCharactersAreShown() {
    QFETCH(QString, text);
    QFETCH(QString, lookalike);
    auto drawn = [](const QString& content) {
      TMemo field;
      field.resize(300, 120);
      field.SetText(content);
      field.show();
      return field.viewport()->grab().toImage();
    };
    QVERIFY(drawn(text) != drawn(lookalike));
    TMemo field;
    field.SetText(text);
    field.show();
    field.viewport()->grab();
    QCOMPARE(field.Text(), text);
    QVERIFY(!field.Modified());
  }

  // Once edited, the field holds what it shows: its paragraphs end in CR LF.
  // Undoing every edit brings the text it was given back.
  void editedFieldHoldsWhatItShows() {
    Start();
    TMemo* field = form->Memo1;
    const QString given = u"one\rtwo\u2029three\n"_qs + QChar(0xD800);
    field->SetText(given);
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    Press(field, Qt::Key_X);
    QCOMPARE(field->Text(), u"one\r\ntwo\r\nthree\r\n"_qs + QChar(0xD800) + u"x"_qs);
    QVERIFY(field->Modified());
    Press(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->Text(), given);
  }

  // Word wrapping is slow on a long unbroken digit run; such a text wraps
  // anywhere, and ordinary text goes back to wrapping at words.
  void wrapModeFollowsTheText() {
    TMemo field;
    field.SetText(u"ordinary words"_qs);
    QCOMPARE(field.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    field.SetText(QString(5000, u'7'));
    QCOMPARE(field.wordWrapMode(), QTextOption::WrapAnywhere);
    field.selectAll();
    field.insertPlainText(u"typed over"_qs);  // a user edit that removes the run
    QCOMPARE(field.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    field.insertPlainText(QString(3000, u'5'));  // a paste that brings one
    QCOMPARE(field.wordWrapMode(), QTextOption::WrapAnywhere);
    QVERIFY(field.Modified());
  }

  // A digit line of 240,000 units with words around it, as decryption would read it.
  static QString LongDigitText() {
    QString digits(240000, Qt::Uninitialized);
    for (qsizetype i = 0; i < digits.size(); ++i) digits[i] = QChar(char16_t(u'1' + (i * 7 + i / 9) % 9));
    return u"слова до\r\n"_qs + digits + u"\r\nпосле"_qs;
  }

  static void Press(TMemo* field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(field, key, modifiers);
  }

  // Puts the cursor on the first unit of the field's third paragraph: the
  // second piece of the digit line, just after a soft join.
  static qsizetype CursorAfterFirstJoin(TMemo* field) {
    QTextCursor cursor(field->document()->findBlockByNumber(2));
    field->setTextCursor(cursor);
    // "слова до" CR LF, then the first piece.
    return 10 + field->document()->findBlockByNumber(1).length() - 1;
  }

  // A long line is held in pieces, yet the field reads, copies and edits as
  // one line: in both wrap states, at the joins, through undo and redo.
  void longLineEditsAsOneLine_data() {
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("wrapped") << true;
    QTest::newRow("not wrapped") << false;
  }

  void longLineEditsAsOneLine() {
    QFETCH(bool, wrapped);
    Start();
    TMemo* field = form->Memo1;
    field->SetScrollBars(wrapped ? TScrollBars::Vertical : TScrollBars::Both);
    const QString text = LongDigitText();
    field->SetText(text);
    QVERIFY2(field->document()->blockCount() > 10, "the line is not cut into pieces");
    QCOMPARE(field->Text(), text);

    // Copy gives the line unbroken.
    field->setFocus();
    Press(field, Qt::Key_A, Qt::ControlModifier);
    Press(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    // Deleting on either side of a join takes one unit of the text.
    QString expected = text;
    qsizetype at = CursorAfterFirstJoin(field);
    Press(field, Qt::Key_Backspace);
    expected.remove(at - 1, 1);
    QCOMPARE(field->Text(), expected);
    at = CursorAfterFirstJoin(field);
    field->moveCursor(QTextCursor::PreviousCharacter);  // the other side of the join
    Press(field, Qt::Key_Delete);
    expected.remove(at, 1);
    QCOMPARE(field->Text(), expected);
    // An arrow key crosses a join in one step.
    at = CursorAfterFirstJoin(field);
    Press(field, Qt::Key_Left);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, u"x"_qs);
    QCoreApplication::sendEvent(field, &x);
    expected.insert(at - 1, u'x');
    QCOMPARE(field->Text(), expected);
    // A line break typed into a piece is a real one, also after undo and redo.
    CursorAfterFirstJoin(field);
    field->moveCursor(QTextCursor::NextCharacter);
    at = CursorAfterFirstJoin(field) + 1;
    field->moveCursor(QTextCursor::NextCharacter);
    Press(field, Qt::Key_Return);
    QString broken = expected;
    broken.insert(at, u"\r\n"_qs);
    QCOMPARE(field->Text(), broken);
    Press(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->Text(), expected);
    Press(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->Text(), broken);
    QVERIFY(field->Modified());
  }

  // Wrapped pieces end where the unbroken line would wrap, also after the
  // field's width changes; a long line pasted into a field is cut as well.
  void wrappedPiecesEndOnWholeLines() {
    Start();
    TMemo* field = form->memo2;
    auto piecesEndOnWholeLines = [field] {
      const QTextBlock last = field->document()->lastBlock().previous();
      for (QTextBlock block = field->document()->findBlockByNumber(1); block != last; block = block.next()) {
        field->document()->documentLayout()->blockBoundingRect(block);  // lays the piece out
        const QTextLayout* layout = block.layout();
        if (layout->lineCount() < 2 ||
            layout->lineAt(layout->lineCount() - 1).textLength() != layout->lineAt(0).textLength())
          return false;
      }
      return true;
    };
    const QString text = LongDigitText();
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    Press(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->Text(), text);
    QVERIFY(field->Modified());
    QVERIFY(field->document()->blockCount() > 10);
    // The scroll bar spans every wrapped line of the digit line before any piece is laid out.
    const QTextBlock firstPiece = field->document()->findBlockByNumber(1);
    const int laidOutLines = field->document()->documentLayout()->blockBoundingRect(firstPiece).isValid() ? 1 : 0;
    const int perLine = qMax(1, firstPiece.layout()->lineAt(0).textLength());
    QVERIFY2(field->verticalScrollBar()->maximum() > 240000 / perLine - 20 * laidOutLines,
             qPrintable(QString::number(field->verticalScrollBar()->maximum())));
    QVERIFY(piecesEndOnWholeLines());
    const int width = field->width();
    form->resize(form->width() + 100, form->height());
    QTRY_COMPARE(field->width(), width + 100);
    QTRY_VERIFY(piecesEndOnWholeLines());
    QCOMPARE(field->Text(), text);
    QVERIFY(field->Modified());
  }

  // A digit text in groups of five is one line of millions of units with a
  // space every six: it is held in pieces as a digit run is, each wrapped row
  // holds whole groups, and a join never shows (no row ends short, none
  // begins with a space or inside a group). Held whole, that line drew as one
  // row of overlapping glyphs and took seconds to show.
  void groupedDigitLineShowsInPieces_data() {
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("wrapped") << true;
    QTest::newRow("not wrapped") << false;
  }

  void groupedDigitLineShowsInPieces() {
    QFETCH(bool, wrapped);
    Start();
    Type(form->memo2, u"ключ"_qs);
    Click(form->CheckBox2);
    QVERIFY(form->CheckBox2->isChecked());
    TMemo* field = form->Memo1;
    field->SetScrollBars(wrapped ? TScrollBars::Vertical : TScrollBars::Both);
    const QString plain = QString::fromStdU16String(test::MixedWords(40000));
    field->SetText(plain);
    Click(form->Label7);
    QVERIFY(dialogs->messages.isEmpty());
    const QString digits = field->Text();
    QVERIFY(digits.startsWith(u"\r\n"_qs) && digits.size() > 380000 && !digits.mid(2).contains(u'\r'));
    QCOMPARE(digits.mid(2, 12).count(u' '), 2);
    QTextDocument* document = field->document();
    QVERIFY2(document->blockCount() > 100, qPrintable(QString::number(document->blockCount())));
    // The row length of the pieces: every row alike, whole groups (0 when not wrapped).
    auto checkPieces = [&]() -> int {
      int rowLength = 0;
      for (QTextBlock block = document->findBlockByNumber(1); block.isValid(); block = block.next()) {
        const QString piece = block.text();
        // Every piece starts a group: the join falls just after a space.
        if (piece.size() > LongestWholeLine || !piece[0].isDigit() ||
            (block.blockNumber() > 1 && !block.previous().text().endsWith(u' ')))
          return -1;
        if (!wrapped || !block.next().isValid()) continue;
        document->documentLayout()->blockBoundingRect(block);  // lays the piece out
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
          const QTextLine row = layout->lineAt(i);
          if (rowLength == 0) rowLength = row.textLength();
          if (row.textLength() != rowLength || row.naturalTextWidth() > field->viewport()->width()) return -1;
        }
      }
      return rowLength;
    };
    const int rowLength = checkPieces();
    QVERIFY2(rowLength >= 0, "a piece does not end on a whole row of groups");
    if (wrapped) QVERIFY(rowLength > 0 && rowLength % 6 == 0);
    // A new width cuts the pieces again, to the new rows.
    form->resize(form->width() + 100, form->height());
    if (wrapped) QTRY_VERIFY(checkPieces() > rowLength);
    QVERIFY(checkPieces() >= 0);
    QCOMPARE(field->Text(), digits);
    // The text reads, copies and decrypts as the one line it is.
    field->setFocus();
    Press(field, Qt::Key_A, Qt::ControlModifier);
    Press(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), digits);
    Click(form->Label8);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(field->Text(), plain);
  }

  // A digit text in lines of 70 has a hundred thousand lines and more: the
  // field holds many of them to a paragraph (a paragraph each took seconds to
  // build), yet reads, copies, scrolls, selects, edits and undoes line by line.
  void manyDigitLinesReadAsLines_data() {
    QTest::addColumn<bool>("groups");
    QTest::addColumn<bool>("check");
    QTest::newRow("Строки") << false << false;
    QTest::newRow("Строки, Группы, Контроль") << true << true;
  }

  void manyDigitLinesReadAsLines() {
    QFETCH(bool, groups);
    QFETCH(bool, check);
    Start();
    Type(form->memo2, u"ключ"_qs);
    Click(form->CheckBox1);
    if (groups) Click(form->CheckBox2);
    if (check) Click(form->CheckBox3);
    TMemo* field = form->Memo1;
    const QString plain = QString::fromStdU16String(test::MixedWords(100000));
    field->SetText(plain);
    Click(form->Label7);
    QVERIFY(dialogs->messages.isEmpty());
    TCodeKey key;
    QCOMPARE(BuildCodeKey(u"ключ", key), TDerivation::Derived);
    const QString digits = QString::fromLatin1(LayoutDigitText(EncryptBody(plain.toStdU16String(), key), {true, groups, check}));
    QCOMPARE(field->Text(), digits);
    const QStringList lines = digits.split(u"\r\n"_qs);
    QVERIFY(lines.size() > 10000);
    QVERIFY2(field->document()->blockCount() < lines.size() / 10, qPrintable(QString::number(field->document()->blockCount())));
    // The scroll bar reaches the last line before it has been shown.
    QVERIFY2(field->verticalScrollBar()->maximum() > lines.size() - 100,
             qPrintable(QString::number(field->verticalScrollBar()->maximum())));
    field->setFocus();
    Press(field, Qt::Key_A, Qt::ControlModifier);
    Press(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), digits);
    // A line far down, selected by its units, is that line alone.
    const qsizetype start = digits.indexOf(lines[7001] + u"\r\n"_qs + lines[7002]);
    QVERIFY(field->SelectUnits(start, lines[7001].size()));
    QCOMPARE(field->textCursor().selectedText(), lines[7001]);
    // An edit: every line break reads as CR LF, and undo brings the text back.
    field->moveCursor(QTextCursor::End);
    Press(field, Qt::Key_Return);
    TypeHere(u"5"_qs);
    QCOMPARE(field->Text(), digits + u"\r\n5"_qs);
    QVERIFY(field->Modified());
    Press(field, Qt::Key_Z, Qt::ControlModifier);
    Press(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->Text(), digits);
    Click(form->Label8);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(field->Text(), plain);
  }

  // A long line of words is held in pieces too, and is cut between words.
  void longLineOfWordsIsCutBetweenWords() {
    Start();
    QString words;
    while (words.size() < 30000) words += u"слово word "_qs;
    words.chop(1);
    form->memo2->SetText(words);
    QTextDocument* document = form->memo2->document();
    QVERIFY(document->blockCount() > 5);
    for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next())
      QVERIFY2(block.previous().text().endsWith(u' '), qPrintable(block.previous().text().right(12)));
    QCOMPARE(form->memo2->Text(), words);
  }

  // A digit line held in pieces, between line breaks other than CR LF, is
  // given back as it was set, also after a new width cuts it again.
  void piecedLineKeepsUnusualBreaksWhenCutAgain() {
    Start();
    TMemo* field = form->memo2;
    QString text = LongDigitText().replace(u"\r\n"_qs, u"\n"_qs);
    text.insert(text.size() / 2, u'\r');
    text.append(u"\u2029"_qs);
    field->SetText(text);
    QVERIFY(field->document()->blockCount() > 10);
    QCOMPARE(field->Text(), text);
    const int pieceLength = field->document()->findBlockByNumber(1).length();
    form->resize(form->width() + 100, form->height());
    QTRY_VERIFY(field->document()->findBlockByNumber(1).length() != pieceLength);
    QCOMPARE(field->Text(), text);
    QVERIFY(!field->Modified());
    field->setFocus();
    Press(field, Qt::Key_A, Qt::ControlModifier);
    Press(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
  }

  void growingWindowGrowsTheTextFieldOnly() {
    Start();
    const QRect text = form->Memo1->geometry(), code = form->memo2->geometry(), panel = form->Panel2->geometry();
    form->resize(form->width() + 100, form->height() + 60);
    QCOMPARE(form->Memo1->geometry(), QRect(text.x(), text.y(), text.width() + 100, text.height() + 60));
    QCOMPARE(form->memo2->geometry(), QRect(code.x(), code.y() + 60, code.width() + 100, code.height()));
    QCOMPARE(form->Panel2->geometry(), QRect(panel.x() + 100, panel.y(), panel.width(), panel.height() + 60));
    QCOMPARE(form->Label18->y(), 373 + 60);  // lower command group follows the bottom edge
    QCOMPARE(form->Label7->y(), 74);
  }

  void encryptThenDecryptThroughTheFields() {
    Start();
    Type(form->Memo1, u"Первая строка\nsecond line"_qs);
    Type(form->memo2, u"ключ"_qs);
    QVERIFY(form->Model().CodeModified());
    const QString plain = form->Memo1->Text();
    QCOMPARE(plain, u"Первая строка\r\nsecond line"_qs);
    for (bool lines : {false, true}) {
      form->CheckBox1->setChecked(lines);
      Click(form->Label7);
      QVERIFY(dialogs->messages.isEmpty());
      QVERIFY(!form->Model().CodeModified());
      const QString digits = form->Memo1->Text();
      QVERIFY(digits.startsWith(u"\r\n"_qs));
      QCOMPARE(qsizetype(ExtractDigits(test::AsView(digits)).size()), 8 * plain.size());
      QCOMPARE(digits.count(u"\r\n"_qs) > 1, lines);
      Click(form->Label8);
      QVERIFY(dialogs->messages.isEmpty());
      QCOMPARE(form->Memo1->Text(), plain);
    }
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void modifiedFlagDecidesWhenTheKeyIsDerived() {
    Start();
    Type(form->Memo1, u"text"_qs);
    Type(form->memo2, u"first"_qs);
    Click(form->Label7);
    const QString withFirst = form->Memo1->Text();

    // "очистить" empties the code but keeps its key in force.
    Click(form->Label17);
    QVERIFY(!form->Model().CodeModified());
    form->Memo1->SetText(u"text"_qs);
    Click(form->Label7);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(form->Memo1->Text(), withFirst);

    // Hiding and showing keep the flag: a typed code is derived afterwards.
    Type(form->memo2, u"second"_qs);
    Click(form->Label16);
    Click(form->Label15);
    QVERIFY(form->Model().CodeModified());
    form->Memo1->SetText(u"text"_qs);
    Click(form->Label7);
    QVERIFY(form->Memo1->Text() != withFirst);

    // Emptied by deleting: modified, so the next command meets the empty code.
    Click(form->Label25);  // "выделить"
    Key(Qt::Key_Delete);
    QVERIFY(form->Model().CodeModified());
    form->Memo1->SetText(u"text"_qs);
    Click(form->Label7);
    QCOMPARE(dialogs->messages, QStringList({u"Нет кода"_qs}));
    QCOMPARE(form->Memo1->Text(), u"text"_qs);
    QVERIFY(form->Model().CodeModified());
  }

  void everyMessageBox_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("message");
    QTest::newRow("no code") << u"text"_qs << QString() << true << u"Нет кода"_qs;
    QTest::newRow("no digits") << u"слова 000"_qs << u"code"_qs << false << u"Нет зашифрованного текста"_qs;
    QTest::newRow("seven digits") << u"1234567"_qs << u"code"_qs << false << u"Мало символов зашифрованного текста."_qs;
    QTest::newRow("wrong code") << u"123456781234567812345678"_qs << u"code"_qs << false
                                << u"С этим кодом текст не дешифруется"_qs;
    QTest::newRow("empty text") << QString() << u"code"_qs << true << QString();
  }

  void everyMessageBox() {
    QFETCH(QString, field);
    QFETCH(QString, code);
    QFETCH(bool, encrypt);
    QFETCH(QString, message);
    Start();
    form->Memo1->SetText(field);
    Type(form->memo2, code);
    Click(encrypt ? form->Label7 : form->Label8);
    QCOMPARE(dialogs->messages, message.isEmpty() ? QStringList() : QStringList({message}));
    QCOMPARE(form->Memo1->Text(), field);  // nothing changed
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!dialogs->busyAtBox);
  }

  void hideAndShowSwapCaptionsAndLabels() {
    Start();
    Type(form->Memo1, u"hidden text"_qs);
    Type(form->memo2, u"code"_qs);
    Click(form->Label10);
    QVERIFY(!form->Memo1->isVisible() && !form->Label3->isVisible() && !form->Label10->isVisible());
    QVERIFY(form->Label4->isVisible() && form->Label9->isVisible());
    // Commands still act on the hidden text.
    Click(form->Label7);
    QVERIFY(form->Memo1->Text().startsWith(u"\r\n"_qs));
    Click(form->Label9);
    QVERIFY(form->Memo1->isVisible() && form->Label3->isVisible() && form->Label10->isVisible());
    QVERIFY(!form->Label4->isVisible() && !form->Label9->isVisible());

    Click(form->Label16);
    QVERIFY(!form->memo2->isVisible() && !form->Label2->isVisible() && !form->Label16->isVisible());
    QVERIFY(form->Label1->isVisible() && form->Label15->isVisible());
    QCOMPARE(form->memo2->Text(), u"code"_qs);
  }

  void selectAllOnAHiddenFieldGivesTheErrorBox() {
    Start();
    Type(form->Memo1, u"abc"_qs);
    Click(form->Label23);
    QVERIFY(form->Memo1->hasFocus());
    QCOMPARE(form->Memo1->textCursor().selectedText(), u"abc"_qs);
    form->Memo1->moveCursor(QTextCursor::End);
    Click(form->Label10);
    Click(form->Label23);
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY(!form->Memo1->textCursor().hasSelection());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The program runs on.
    Click(form->Label9);
    Click(form->Label23);
    QCOMPARE(dialogs->errors.size(), 1);
  }

  void clicksDuringALongEncryptionAreRefused() {
    Start();
    const QString text(3 * 6144 + 5, u'ж');
    form->Memo1->SetText(text);
    Type(form->memo2, u"code"_qs);
    bool sawRun = false;
    // Arrives while the encryption lets events through between its chunks.
    QTimer::singleShot(0, form.get(), [&] {
      sawRun = form->CipherRunning();
      Click(form->Label8);  // a second cipher run
      Click(form->Label7);
      Click(form->Label17);        // would empty the code
      Type(form->memo2, u"X"_qs);  // an edit made now must not be forgotten
      form->close();               // closes once the run has ended
    });
    Click(form->Label7);
    QVERIFY(sawRun);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(form->memo2->Text(), u"codeX"_qs);
    QVERIFY(form->Model().CodeModified());
    form->memo2->SetText(u"code"_qs);
    form->Model().CodeEdited();
    const QString digits = form->Memo1->Text();
    QCOMPARE(qsizetype(ExtractDigits(test::AsView(digits)).size()), 8 * text.size());
    QTRY_VERIFY(!form->isVisible());
    form->show();
    Click(form->Label8);
    QCOMPARE(form->Memo1->Text(), text);
  }

  // People double-click labels out of habit: a double click is one click.
  void doubleClickIsOneClick() {
    Start();
    Type(form->Memo1, u"двойной щелчок"_qs);
    Type(form->memo2, u"code"_qs);
    DoubleClick(form->Label7);  // "шифровать"
    QVERIFY(form->Memo1->Text().startsWith(u"\r\n"_qs));
    Click(form->Label8);  // one decryption undoes exactly one encryption
    QCOMPARE(form->Memo1->Text(), u"двойной щелчок"_qs);

    DoubleClick(form->Label10);  // "скрыть": after the first click "показать" lies under the pointer
    QVERIFY(!form->Memo1->isVisible());
    QVERIFY(form->Label9->isVisible());

    DoubleClick(form->Label5);  // "открыть"
    QCOMPARE(dialogs->fileDialogs.size(), 1);
  }

  void tabMovesTheFocusAndInsertsNothing() {
    Start();
    Type(form->Memo1, u"text"_qs);
    QList<QWidget*> visited;
    for (int i = 0; i < 6; ++i) {
      Key(Qt::Key_Tab);
      visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, (QList<QWidget*>{form->memo2, form->CheckBox1, form->CheckBox2, form->CheckBox3, form->CheckBox4,
                                       form->Memo1}));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form->CheckBox4);
    QCOMPARE(form->Memo1->Text(), u"text"_qs);
    QCOMPARE(form->memo2->Text(), QString());
    QVERIFY(!form->Model().CodeModified());
  }

  // Shift+Enter would give U+2028, which looks like a line break and changes a code.
  void shiftEnterIsAnOrdinaryLineBreak() {
    Start();
    for (TMemo* field : {form->Memo1, form->memo2}) {
      Type(field, u"a"_qs);
      Key(Qt::Key_Return, Qt::ShiftModifier);
      Key(Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
      Type(field, u"b"_qs);
      QCOMPARE(field->Text(), u"a\r\n\r\nb"_qs);
    }
  }

  void cipherKeysWorkWhereverTheFocusIs_data() {
    QTest::addColumn<int>("focus");
    QTest::newRow("text field") << 0;
    QTest::newRow("code field") << 1;
    QTest::newRow("check box") << 2;
  }

  void cipherKeysWorkWhereverTheFocusIs() {
    QFETCH(int, focus);
    Start();
    Type(form->Memo1, u"клавиши"_qs);
    Type(form->memo2, u"code"_qs);
    QWidget* const focusable[] = {form->Memo1, form->memo2, form->CheckBox1};
    Click(focusable[focus]);
    Key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(qsizetype(ExtractDigits(test::AsView(form->Memo1->Text())).size()), 8 * 7);
    Key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(form->Memo1->Text(), u"клавиши"_qs);
    QCOMPARE(form->memo2->Text(), u"code"_qs);
    QVERIFY(dialogs->messages.isEmpty());
  }

  void commandLabelsAreButtonsForScreenReaders() {
    Start();
    const auto labels = form->findChildren<TLabelButton*>();
    QCOMPARE(labels.size(), 15);
    for (TLabelButton* label : labels) {
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(label);
      QVERIFY(button && button->actionInterface());
      QCOMPARE(button->role(), QAccessible::Button);
      QCOMPARE(button->text(QAccessible::Name), QString(label->Caption()).remove(u'&'));
      QCOMPARE(button->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(form->Label15)->text(QAccessible::Name), u"показать"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(form->Memo1)->text(QAccessible::Name), u"Текст"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(form->memo2)->text(QAccessible::Name), u"Код"_qs);

    const auto press = [](QWidget* label) {
      QAccessible::queryAccessibleInterface(label)->actionInterface()->doAction(
          QAccessibleActionInterface::pressAction());
    };
    Type(form->Memo1, u"screen reader"_qs);
    Type(form->memo2, u"code"_qs);
    press(form->Label7);
    QTRY_VERIFY(form->Memo1->Text().startsWith(u"\r\n"_qs));
    press(form->Label9);  // "показать" is hidden while the field is shown: nothing to press
    QCoreApplication::processEvents();
    QVERIFY(form->Memo1->isVisible() && !form->Label9->isVisible());
    press(form->Label10);
    QTRY_VERIFY(!form->Memo1->isVisible());
  }

  // Qt's file dialog as the window opens it, on a system whose locale is not
  // Russian (C.UTF-8): its words and the file types are Russian too, not
  // "Folder". (Its dates follow the system's locale: Qt reads them from it.)
  void qtFileDialogIsRussianWhateverTheLocale() {
    const QLocale system;
    QLocale::setDefault(QLocale::c());
    QVERIFY(InstallQtRussian(*qApp));
    Start();
    QDir(dir->FolderPath()).mkdir(u"папка"_qs);
    dir->Put(u"письмо.txt"_qs, "text");
    QFileDialog dialog(form.get(), QString(), dir->FolderPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    const QModelIndex folder = model->index(dir->Path(u"папка"_qs));
    QTRY_VERIFY(model->data(folder.siblingAtColumn(2)).toString().size() > 0);
    const QRegularExpression latin(u"[A-Za-z]"_qs);
    const QModelIndex file = model->index(dir->Path(u"письмо.txt"_qs));
    for (const QModelIndex& type : {folder.siblingAtColumn(2), file.siblingAtColumn(2)}) {
      const QString shown = model->data(type).toString();
      QVERIFY2(!shown.contains(latin) && shown.contains(QRegularExpression(u"[А-Яа-я]"_qs)), qPrintable(shown));
    }
    QStringList captions;
    for (const QWidget* widget : dialog.findChildren<QWidget*>())
      if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->isVisible()) captions << label->text();
    QVERIFY(!captions.isEmpty());
    for (const QString& caption : captions) QVERIFY2(!caption.contains(latin), qPrintable(caption));
    QLocale::setDefault(system);
  }

  void qtOwnTextsAreRussian() {
    QVERIFY2(InstallQtRussian(*qApp), "Qt's Russian translations are not installed (qt6-translations-l10n)");
    Start();
    const std::unique_ptr<QMenu> menu(form->Memo1->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) texts << action->text();
    QVERIFY(texts.size() >= 5);
    for (const QString& text : texts)
      QVERIFY2(text.contains(QRegularExpression(u"[А-Яа-яЁё]"_qs)), qPrintable(text));
  }

  // Arabic letters join only when the text is shaped: the glyphs drawn are
  // then contextual forms, not the letters' own glyphs.
  void scriptsThatNeedShapingAreShaped() {
    Start();
    const QString arabic = u"سلام عليكم"_qs;
    for (TMemo* field : {form->Memo1, form->memo2}) {
      Type(field, arabic);
      QVERIFY2(JoinedForms(field, arabic), "typed into an empty field");
      field->SetText(QString(5000, u'7'));  // a long digit run, drawn the fast way
      Click(field == form->Memo1 ? form->Label23 : form->Label25);  // "выделить"
      TypeHere(arabic);                                             // typed over the digits
      QCOMPARE(field->Text(), arabic);
      QVERIFY2(JoinedForms(field, arabic), "typed over a digit text");
    }
  }

  // Every caption shows all of its letters: nothing is cut off by the label
  // or by the panel it stands on, at any scale (the suite also runs doubled).
  void captionsAreDrawnWhole() {
    Start();
    CheckCaptionsWhole();
    Click(form->Label10);  // hidden fields bring the other captions out
    Click(form->Label16);
    CheckCaptionsWhole();
  }

  // Esc pressed while a long run shows its progress stops it: both fields,
  // the code's modified flag and the key stay as they were.
  // Out of memory while the key is derived, or after it was derived: the
  // next command must derive the key of the code in the field, never go on
  // with the previous code's key.
  void outOfMemoryKeepsTheKeyAndTheCodeFlagTogether_data() {
    QTest::addColumn<bool>("deriving");
    QTest::newRow("while deriving") << true;
    QTest::newRow("after deriving") << false;
  }

  void outOfMemoryKeepsTheKeyAndTheCodeFlagTogether() {
    QFETCH(bool, deriving);
    Start();
    // Several chunks, so that the encryption lets events through once the key
    // is derived; its digits then take far more memory than anything the
    // window's own events ask for.
    // The run works on a copy of the text: while deriving, the copy stays
    // below the key's buffers, so that the derivation is what fails.
    const QString text(deriving ? 2 * 6144 + 5 : 20 * 6144 + 5, u'ж');
    form->Memo1->SetText(text);
    Type(form->memo2, u"first"_qs);
    Click(form->Label7);
    const TCodeKey first = form->CurrentKey();
    Type(form->memo2, u"2"_qs);
    TCodeKey second;
    QCOMPARE(BuildCodeKey(form->memo2->Text().toStdU16String(), second), TDerivation::Derived);
    QVERIFY(second.Digits != first.Digits);
    form->Memo1->SetText(text);

    // The key's buffers take over 100 KB; the digit text alone about 1 MB.
    const std::size_t Large = deriving ? 100 * 1024 : 512 * 1024;
    // Below the digits, every buffer of the command is smaller than the key's,
    // and the key's are smaller than the digits': the size chooses the step.
    failAllocationOf = Large;
    Click(form->Label7);
    const bool injected = failAllocationOf == 0;
    failAllocationOf = 0;
    QVERIFY(injected);
    QCOMPARE(form->Memo1->Text(), text);
    if (deriving)  // the derivation reports its own failure
      QCOMPARE(dialogs->messages, QStringList({QString::fromUtf8(test::MsgCodeTooLong.data(), test::MsgCodeTooLong.size())}));
    else
      QCOMPARE(dialogs->errors, QStringList({u"Не хватает памяти: команда не выполнена."_qs}));
    QVERIFY(form->Model().CodeModified());
    QVERIFY(form->CurrentKey().Digits == first.Digits);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The next command derives the key of the code shown.
    dialogs->errors.clear();
    dialogs->messages.clear();
    Click(form->Label7);
    QVERIFY(dialogs->errors.isEmpty() && dialogs->messages.isEmpty());
    QVERIFY(!form->Model().CodeModified());
    QVERIFY(form->CurrentKey().Digits == second.Digits);
  }

  void escapeStopsALongRun_data() {
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("encryption") << true;
    QTest::newRow("decryption") << false;
  }

  // A long code: its key alone takes longer than half a second to derive.
  static QString LongCode() {
    QString code(16'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < code.size(); ++i) code[i] = QChar(char16_t(u'а' + (i * 7 + i / 31) % 32));
    return code;
  }

  // The key is derived on the run's thread: the window goes on taking events
  // (no gap between two of them as long as the derivation) and shows the bar,
  // and Esc stops the run.
  void escapeStopsALongRun() {
    QFETCH(bool, encrypt);
    Start();
    const QString text(3 * 6144 + 5, u'ж');
    form->Memo1->SetText(text);
    form->memo2->SetText(LongCode());
    Type(form->memo2, u"1"_qs);
    if (!encrypt) {
      Click(form->Label7);
      Type(form->memo2, u"2"_qs);  // a new code the stopped run must not leave in force
    }
    const QString field = form->Memo1->Text(), code = form->memo2->Text();
    const TCodeKey key = form->CurrentKey();
    bool sawBar = false, sawBusy = false;
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    QTimer during;
    during.setInterval(10);
    connect(&during, &QTimer::timeout, form.get(), [&] {
      if (!form->CipherRunning()) return;
      longestGap = qMax(longestGap, clock.elapsed() - last);
      last = clock.elapsed();
      sawBusy = QGuiApplication::overrideCursor() != nullptr;
      const auto* bar = form->Panel2->findChild<QProgressBar*>();
      if (sawBar || !bar || !bar->isVisible()) return;
      sawBar = true;
      QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
    });
    during.start();
    clock.start();
    Click(encrypt ? form->Label7 : form->Label8);
    const qint64 took = clock.elapsed();
    QVERIFY2(took > 600, qPrintable(QString::number(took)));  // long enough for the bar
    QVERIFY2(longestGap < took / 3, qPrintable(u"%1 ms without an event in a run of %2 ms"_qs.arg(longestGap).arg(took)));
    QVERIFY(sawBar);
    QVERIFY(sawBusy);
    QCOMPARE(form->Memo1->Text(), field);
    QCOMPARE(form->memo2->Text(), code);
    QVERIFY(form->Model().CodeModified());
    QVERIFY(form->CurrentKey().Digits == key.Digits && form->CurrentKey().Params == key.Params);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(form->Panel2->findChild<QProgressBar*>(), nullptr);
    // Run again without Esc: it completes.
    during.stop();
    if (!encrypt) QTest::keyClick(form->memo2, Qt::Key_Backspace);  // back to the code it was made with
    Click(encrypt ? form->Label7 : form->Label8);
    QVERIFY(dialogs->messages.isEmpty());
    QVERIFY(form->Memo1->Text() != field);
  }

  void closeEndsTheWindow() {
    Start();
    Click(form->Label18);
    QVERIFY(!form->isVisible());
  }

  // ---- files ----

  void savedCodeOpensBackAndDecrypts_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("no final break") << u"мой код"_qs;
    QTest::newRow("final break") << u"мой код\n"_qs;
  }

  void savedCodeOpensBackAndDecrypts() {
    QFETCH(QString, code);
    Start();
    Type(form->Memo1, u"secret text"_qs);
    Type(form->memo2, code);
    Click(form->Label7);
    const QString digits = form->Memo1->Text();
    dialogs->files.push_back(Path(u"code.txt"_qs));
    Click(form->Label14);
    QCOMPARE(dialogs->fileDialogs.last().filter, u"Текстовые файлы|*.txt|Текстовые файлы|*.TXT"_qs);
    QCOMPARE(dialogs->fileDialogs.last().defaultExt, u"txt"_qs);
    QVERIFY(dialogs->fileDialogs.last().fileName.isEmpty());

    Restart();
    form->Memo1->SetText(digits);
    dialogs->files.push_back(Path(u"code.txt"_qs));
    Click(form->Label13);
    QVERIFY(form->Model().CodeModified());
    QCOMPARE(form->memo2->Text(), QString(code).replace(u"\n"_qs, u"\r\n"_qs));
    Click(form->Label8);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(form->Memo1->Text(), u"secret text"_qs);
    // The open dialog offers the last name again.
    Click(form->Label13);
    QCOMPARE(dialogs->fileDialogs.last().fileName, Path(u"code.txt"_qs));
  }

  void openingTheSameCodeDerivesAgainAndTextLeavesCodeAlone() {
    Start();
    dir->Put(u"code.txt"_qs, "alpha");
    dir->Put(u"text.txt"_qs, "line one\nline two\n");
    dialogs->files = {Path(u"code.txt"_qs), Path(u"text.txt"_qs), Path(u"code.txt"_qs)};
    Click(form->Label13);
    Click(form->Label5);
    QCOMPARE(form->Memo1->Text(), u"line one\r\nline two\r\n"_qs);
    QCOMPARE(form->memo2->Text(), u"alpha"_qs);  // the text's file leaves the code alone
    QVERIFY(form->Model().CodeModified());
    Click(form->Label7);
    QVERIFY(!form->Model().CodeModified());
    Click(form->Label13);  // the same code again
    QVERIFY(form->Model().CodeModified());
    QVERIFY(dialogs->messages.isEmpty());
  }

  void savingNeverReplacesAFile() {
    Start();
    dir->Put(u"text.txt"_qs, "old");
    dialogs->files = {Path(u"text.txt"_qs), Path(u"text.txt"_qs), Path(u"empty.txt"_qs)};
    Click(form->Label5);  // opened ...
    Click(form->Label6);  // ... and saved under the same name: refused
    QCOMPARE(dialogs->messages, QStringList({u"Файл с таким именем  уже существует. Замените имя файла"_qs}));
    QCOMPARE(test::Contents(Path(u"text.txt"_qs)), QByteArray("old"));
    form->Memo1->Clear();
    Click(form->Label6);
    QCOMPARE(test::Contents(Path(u"empty.txt"_qs)), QByteArray("\xFF\xFE"));
  }

  void unreadableOrUnwritableFilesGiveTheErrorBox() {
    Start();
    Type(form->Memo1, u"keep"_qs);
    Type(form->memo2, u"code"_qs);
    QDir(dir->FolderPath()).mkdir(u"folder.txt"_qs);
    dialogs->files = {Path(u"missing.txt"_qs), Path(u"folder.txt"_qs), Path(u"no/such/dir/out.txt"_qs)};
    Click(form->Label5);
    Click(form->Label13);
    QCOMPARE(dialogs->errors.size(), 2);
    QVERIFY(dialogs->errors[0].contains(u"missing.txt"_qs));
    QCOMPARE(form->Memo1->Text(), u"keep"_qs);
    QVERIFY(form->Model().CodeModified());
    QCOMPARE(form->memo2->Text(), u"code"_qs);
    Click(form->Label6);
    QCOMPARE(dialogs->errors.size(), 3);
    QVERIFY(dialogs->errors[2].contains(u"out.txt"_qs));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void droppedFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("upper case") << u"NOTES.TXT"_qs << true;
    QTest::newRow("txt") << u"notes.txt"_qs << true;
    QTest::newRow("bak") << u"notes.txt.bak"_qs << false;
    QTest::newRow("none") << u"notes"_qs << false;
    QTest::newRow("doc") << u"notes.doc"_qs << false;
  }

  void droppedFiles() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    Start();
    dir->Put(name, "dropped");
    Drop({Path(name)}, false);
    QCOMPARE(form->Memo1->Text(), accepted ? u"dropped"_qs : QString());
    QCOMPARE(dialogs->messages, accepted ? QStringList() : QStringList({u"Этот не текстовый файл."_qs}));
  }

  void dropWithCtrlGoesToTheCodeFieldAndTakesTheFirstFile() {
    Start();
    dir->Put(u"a.txt"_qs, "first");
    dir->Put(u"b.txt"_qs, "second");
    dir->Put(u"c.txt"_qs, "third");
    Click(form->Label16);  // into a hidden field too
    Drop({Path(u"a.txt"_qs), Path(u"b.txt"_qs), Path(u"c.txt"_qs)}, true);
    QCOMPARE(form->memo2->Text(), u"first"_qs);
    QVERIFY(form->Model().CodeModified());
    QCOMPARE(form->Memo1->Text(), QString());
  }

  // A file dropped anywhere on the window opens by the window's rules: the
  // fields do not take it as text, Ctrl alone decides the field, and the drop
  // is a copy even with Shift, which proposes a move.
  void dropsAnywhereOpenTheFile_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("shift");
    QTest::newRow("text field") << u"text field"_qs << false << false;
    QTest::newRow("text field, Shift") << u"text field"_qs << false << true;
    QTest::newRow("text field, Ctrl") << u"text field"_qs << true << false;
    QTest::newRow("code field") << u"code field"_qs << false << false;
    QTest::newRow("code field, Ctrl") << u"code field"_qs << true << false;
    QTest::newRow("code field, Ctrl+Shift") << u"code field"_qs << true << true;
    QTest::newRow("command label") << u"command label"_qs << false << false;
    QTest::newRow("caption, Ctrl") << u"caption"_qs << true << false;
  }

  void dropsAnywhereOpenTheFile() {
    QFETCH(QString, place);
    QFETCH(bool, ctrl);
    QFETCH(bool, shift);
    Start();
    Type(form->Memo1, u"typed text"_qs);
    Type(form->memo2, u"typed code"_qs);
    Click(form->Label7);  // the code's key is derived: only the drop can set Modified again
    const QString digits = form->Memo1->Text();
    dir->Put(u"letter.txt"_qs, "dropped");
    const QMap<QString, QWidget*> places{{u"text field"_qs, form->Memo1},
                                         {u"code field"_qs, form->memo2},
                                         {u"command label"_qs, form->Label6},
                                         {u"caption"_qs, form->Label3}};
    const Qt::DropAction action = DropAt(CentreOf(places[place]), {Path(u"letter.txt"_qs)}, ctrl,
                                         shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(action, Qt::CopyAction);
    QCOMPARE(form->Memo1->Text(), ctrl ? digits : u"dropped"_qs);
    QCOMPARE(form->memo2->Text(), ctrl ? u"dropped"_qs : u"typed code"_qs);
    QCOMPARE(form->Model().CodeModified(), ctrl);
    QVERIFY(QFile::exists(Path(u"letter.txt"_qs)));
  }

  // "Open with Lumetra": the first file named on the command line, by the rules of a drop.
  void fileNamedOnTheCommandLine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    // Chosen with "Open with" or typed: opened whatever the name ends with.
    QTest::newRow("text file") << u"START.TXT"_qs << u"from the command line"_qs << QString();
    QTest::newRow("another extension") << u"notes.md"_qs << u"from the command line"_qs << QString();
    QTest::newRow("no extension") << u"README"_qs << u"from the command line"_qs << QString();
  }

  void fileNamedOnTheCommandLine() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    Start();
    dir->Put(name, "from the command line");
    form->OpenStartFile(Path(name));
    QCOMPARE(form->Memo1->Text(), shown);
    QCOMPARE(dialogs->messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(form->memo2->Text(), QString());
    QVERIFY(!form->Model().CodeModified());
    form->OpenStartFile(Path(u"missing.txt"_qs));
    QCOMPARE(dialogs->errors.size(), 1);
  }

  // A FIFO (or a device) named like a text file is refused at once with the
  // error box, however it comes: the window never waits on it.
  void aFifoIsRefusedAtOnce_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("text open") << u"text open"_qs;
    QTest::newRow("code open") << u"code open"_qs;
    QTest::newRow("drop") << u"drop"_qs;
    QTest::newRow("drop with Ctrl") << u"drop with Ctrl"_qs;
    QTest::newRow("command line") << u"command line"_qs;
  }

  void aFifoIsRefusedAtOnce() {
    QFETCH(QString, way);
    Start();
    Type(form->Memo1, u"text"_qs);
    Type(form->memo2, u"code"_qs);
    Click(form->Label7);  // derived: only a load may set the code's flag again
    const QString digits = form->Memo1->Text();
    const test::TFifoWatch fifo(Path(u"pipe.txt"_qs));
    dialogs->files = {Path(u"pipe.txt"_qs)};
    if (way == u"text open") Click(form->Label5);
    if (way == u"code open") Click(form->Label13);
    if (way == u"drop" || way == u"drop with Ctrl") Drop({Path(u"pipe.txt"_qs)}, way == u"drop with Ctrl");
    if (way == u"command line") form->OpenStartFile(Path(u"pipe.txt"_qs));
    QVERIFY2(!fifo.Released(), "the window waited on the FIFO");
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY2(dialogs->errors[0].contains(u"«"_qs + Path(u"pipe.txt"_qs)) &&
                 dialogs->errors[0].contains(u"не обычный файл"_qs),
             qPrintable(dialogs->errors[0]));
    QCOMPARE(form->Memo1->Text(), digits);
    QCOMPARE(form->memo2->Text(), u"code"_qs);
    QVERIFY(!form->Model().CodeModified());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  // A FIFO under the settings file's name: the window opens with its designed
  // look, and a setting is refused with the error box instead of waiting.
  void aFifoAsTheSettingsFile() {
    Start();
    const QString ini = Path(u"Lumetra шрифт.ini"_qs);
    const test::TFifoWatch fifo(ini);
    Restart();
    QVERIFY(form->isVisible());
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Both);
    ClickUnderPointer(form->CheckBox2);
    dialogs->color = QColor(0, 0, 255);
    form->met4->trigger();
    QVERIFY2(!fifo.Released(), "the window waited on the FIFO");
    QCOMPARE(dialogs->errors.size(), 2);
    for (const QString& error : dialogs->errors) QVERIFY2(error.contains(u"Lumetra шрифт.ini"_qs), qPrintable(error));
    QCOMPARE(form->Memo1->BackgroundColor(), QColor(Qt::white));
    QVERIFY(fifo.StillAFifo());
  }

  // ---- display settings ----

  void wrapCommandsWithAndWithoutAFile() {
    Start();
    Type(form->memo2, u"typed"_qs);
    form->met5->trigger();
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Vertical);
    QCOMPARE(TextNoWrap, 0);
    QCOMPARE(test::Contents(Path(u"Lumetra шрифт.ini"_qs)), QByteArray("[fon1]\nab6=0\n"));
    form->met5->trigger();
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Both);
    form->met10->trigger();
    QCOMPARE(form->memo2->ScrollBars(), TScrollBars::Both);
    QCOMPARE(CodeNoWrap, 1);
    QVERIFY(form->Model().CodeModified());  // wrapping is no edit
  }

  void fileWithOnlyAb6GivesDefaultsToEverythingElse() {
    Start();
    dir->Put(u"Lumetra шрифт.ini"_qs, "[fon1]\r\nab6=0\r\n");
    Restart();
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Vertical);
    QCOMPARE(form->memo2->ScrollBars(), TScrollBars::Vertical);
    QCOMPARE(TextNoWrap, 0);
    for (TMemo* field : {form->Memo1, form->memo2}) {
      QCOMPARE(field->TextColor(), QColor(Qt::black));
      QCOMPARE(field->BackgroundColor(), QColor(Qt::white));
      QCOMPARE(field->font().pointSize(), QFont().pointSize());
    }
  }

  void handEditedFile() {
    Start();
    dir->Put(u"Lumetra шрифт.ini"_qs,
             "; mine\n[Other]\nAB5=1\n[FON1]\nAB5=$FF\nkab5=0x00FF00\nab1=nonsense\nab4=7\nkab4=17\nab6=2\n"
             "kab1=99999999999\n[tail]\nx=1\n");
    Restart();
    QCOMPARE(form->Memo1->BackgroundColor(), QColor(255, 0, 0));
    QCOMPARE(form->memo2->BackgroundColor(), QColor(0, 255, 0));
    QVERIFY(form->Memo1->font().bold() && form->Memo1->font().italic());
    QVERIFY(!form->memo2->font().bold());
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Both);  // 2 leaves the designed state
    QCOMPARE(TextNoWrap, 1);
    form->met5->trigger();
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Vertical);
    const QByteArray written = test::Contents(Path(u"Lumetra шрифт.ini"_qs));
    QVERIFY(written.contains("ab6=0\n"));
    QVERIFY(!written.contains("ab6=2"));
    QVERIFY(written.startsWith("; mine\n[Other]\nAB5=1\n"));
    QVERIFY(written.endsWith("[tail]\nx=1\n"));
  }

  void styleCodesOutsideTheTableLeaveTheStyle_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("0") << QByteArray("[fon1]\nab4=0\n");
    QTest::newRow("17") << QByteArray("[fon1]\nab4=17\n");
  }

  void styleCodesOutsideTheTableLeaveTheStyle() {
    QFETCH(QByteArray, file);
    Start();
    dir->Put(u"Lumetra шрифт.ini"_qs, file);
    Restart();
    const QFont font = form->Memo1->font();
    QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
  }

  // ---- groups and check letters ----

  void groupsAndCheckBoxesLookLikeLinesAndAreRemembered() {
    Start();
    for (QCheckBox* box : {form->CheckBox2, form->CheckBox3}) {
      QVERIFY(!box->isChecked());
      QVERIFY(box->isVisible());
      QCOMPARE(box->font(), form->CheckBox1->font());
      QCOMPARE(box->geometry().top(), form->CheckBox1->geometry().top());
      QVERIFY(box->geometry().left() > form->CheckBox1->geometry().right());
    }
    QCOMPARE(form->CheckBox2->text(), u"Группы"_qs);
    QCOMPARE(form->CheckBox3->text(), u"Контроль"_qs);
    QVERIFY(form->CheckBox3->geometry().left() > form->CheckBox2->geometry().right());

    ClickUnderPointer(form->CheckBox2);
    QVERIFY(form->CheckBox2->isChecked());
    const QByteArray created = test::Contents(Path(u"Lumetra шрифт.ini"_qs));
    QVERIFY2(created.startsWith("[fon1]\nab1=") && created.endsWith("\nkab6=0\nab7=1\n"), created.constData());
    ClickUnderPointer(form->CheckBox3);
    QCOMPARE(test::Contents(Path(u"Lumetra шрифт.ini"_qs)), created + "ab8=1\n");
    Restart();
    QVERIFY(form->CheckBox2->isChecked());
    QVERIFY(form->CheckBox3->isChecked());
    QVERIFY(!form->CheckBox1->isChecked());  // "Строки" is not remembered
    ClickUnderPointer(form->CheckBox2);
    QVERIFY(!form->CheckBox2->isChecked());
    Restart();
    QVERIFY(!form->CheckBox2->isChecked());
    QVERIFY(form->CheckBox3->isChecked());
    // Values other than 1, in any letter case, leave the box unchecked.
    dir->Put(u"Lumetra шрифт.ini"_qs, "[FON1]\nAB7=1\nab8=2\n");
    Restart();
    QVERIFY(form->CheckBox2->isChecked());
    QVERIFY(!form->CheckBox3->isChecked());
  }

  // "Стойкий" stands in the row of boxes, looks like them, follows the
  // bottom edge, and is remembered as ab9.
  void strongBoxLooksLikeTheOthersAndIsRemembered() {
    Start();
    QCheckBox* strong = form->CheckBox4;
    QCOMPARE(strong->text(), u"Стойкий"_qs);
    QVERIFY(strong->isVisible() && !strong->isChecked());
    QCOMPARE(strong->font(), form->CheckBox1->font());
    QCOMPARE(strong->geometry().top(), form->CheckBox1->geometry().top());
    QVERIFY(strong->geometry().left() > form->CheckBox3->geometry().right());
    QVERIFY(strong->geometry().right() <= form->Memo1->geometry().right());
    QVERIFY(strong->sizeHint().width() <= strong->width());  // the caption is not cut
    const QRect at = strong->geometry();
    form->resize(form->width() + 100, form->height() + 60);
    QCOMPARE(strong->geometry(), at.translated(0, 60));
    form->resize(form->width() - 100, form->height() - 60);

    ClickUnderPointer(strong);
    QVERIFY(strong->isChecked());
    QVERIFY(form->Model().Strong());
    const QByteArray created = test::Contents(Path(u"Lumetra шрифт.ini"_qs));
    QVERIFY2(created.startsWith("[fon1]\nab1=") && created.endsWith("\nkab6=0\nab9=1\n"), created.constData());
    Restart();
    QVERIFY(form->CheckBox4->isChecked());
    QVERIFY(form->Model().Strong());
    QVERIFY(!form->CheckBox2->isChecked() && !form->CheckBox3->isChecked());
    ClickUnderPointer(form->CheckBox4);
    QCOMPARE(test::Contents(Path(u"Lumetra шрифт.ini"_qs)), QByteArray(created).replace("ab9=1", "ab9=0"));
    Restart();
    QVERIFY(!form->CheckBox4->isChecked());
    QVERIFY(!form->Model().Strong());
  }

  // A check box that creates the settings file must not change the look at
  // the next start: the file would otherwise give every look key its default.
  void checkBoxKeepsTheLookAtTheNextStart_data() {
    QTest::addColumn<bool>("changed");
    QTest::newRow("designed look") << false;
    QTest::newRow("look chosen, file since removed") << true;
  }

  void checkBoxKeepsTheLookAtTheNextStart() {
    QFETCH(bool, changed);
    Start();
    if (changed) {
      QFont font = form->memo2->font();
      font.setItalic(true);
      font.setPointSize(15);
      dialogs->font = TFontChoice{font, QColor(128, 0, 0)};
      form->met8->trigger();
      dialogs->color = QColor(255, 255, 0);
      form->met4->trigger();
      form->met5->trigger();
      form->met10->trigger();
      QVERIFY(QFile::remove(Path(u"Lumetra шрифт.ini"_qs)));
    }
    struct TLook {
      QFont font;
      QColor text, background;
      TScrollBars bars;
    };
    auto lookOf = [](const TMemo* field) {
      return TLook{field->font(), field->TextColor(), field->BackgroundColor(), field->ScrollBars()};
    };
    const TLook before[] = {lookOf(form->Memo1), lookOf(form->memo2)};
    ClickUnderPointer(form->CheckBox3);
    Restart();
    QVERIFY(form->CheckBox3->isChecked());
    const TMemo* fields[] = {form->Memo1, form->memo2};
    for (int i = 0; i < 2; ++i) {
      const TLook after = lookOf(fields[i]);
      QCOMPARE(after.font, before[i].font);
      QCOMPARE(QFontInfo(after.font).pixelSize(), QFontInfo(before[i].font).pixelSize());
      QCOMPARE(after.text, before[i].text);
      QCOMPARE(after.background, before[i].background);
      QCOMPARE(after.bars, before[i].bars);
    }
    QCOMPARE(TextNoWrap, changed ? 0 : 1);
    QCOMPARE(CodeNoWrap, changed ? 1 : 0);
  }

  // ---- the strong format ----

  static std::string DigitsOf(const QString& field) { return ExtractDigits(test::AsView(field)); }
  static bool IsStrong(const QString& field) {
    return field.startsWith(u"\r\n"_qs) && DigitsOf(field).starts_with(strong::Marker);
  }

  void strongBoxEncryptsAndDecryptionRecognisesIt() {
    Start();
    Type(form->Memo1, u"Встреча в пятницу\nу входа."_qs);
    Type(form->memo2, u"ключ"_qs);
    const QString plain = form->Memo1->Text();
    ClickUnderPointer(form->CheckBox4);
    ClickUnderPointer(form->CheckBox2);  // groups of five lay out strong digits too
    Click(form->Label7);
    QVERIFY(dialogs->messages.isEmpty());
    const QString first = form->Memo1->Text();
    QVERIFY2(IsStrong(first), qPrintable(first.left(40)));
    QVERIFY(first.mid(2, 6) == u"19191 "_qs);
    QVERIFY(!form->Model().CodeModified());
    ClickUnderPointer(form->CheckBox4);  // decryption needs no box
    Click(form->Label8);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(form->Memo1->Text(), plain);
    ClickUnderPointer(form->CheckBox4);
    Click(form->Label7);
    QVERIFY(IsStrong(form->Memo1->Text()));
    QVERIFY(form->Memo1->Text() != first);  // new at every encryption
  }

  // The key derivation lets no event through, so the run goes to a worker:
  // the window answers meanwhile, and Esc stops the run once it returns.
  void strongRunLetsTheWindowAnswer_data() {
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("stop");
    QTest::newRow("encrypt") << true << false;
    QTest::newRow("encrypt, Esc") << true << true;
    QTest::newRow("decrypt") << false << false;
    QTest::newRow("decrypt, Esc") << false << true;
  }

  void strongRunLetsTheWindowAnswer() {
    QFETCH(bool, encrypt);
    QFETCH(bool, stop);
    Start();
    Type(form->Memo1, u"Встреча в пятницу"_qs);
    Type(form->memo2, u"ключ"_qs);
    ClickUnderPointer(form->CheckBox4);
    if (!encrypt) {
      Click(form->Label7);
      Type(form->memo2, u"2"_qs);  // a code the stopped run must not leave in force
      QTest::keyClick(form->memo2, Qt::Key_Backspace);
    }
    const QString field = form->Memo1->Text();
    // A window held up by the derivation would see a tick or two as it
    // reports progress; one that answers sees them every 10 ms of its 0.2 s.
    int ticks = 0;
    QTimer ticking;
    ticking.setInterval(10);
    connect(&ticking, &QTimer::timeout, form.get(), [&] {
      if (!form->CipherRunning()) return;
      if (++ticks == 5 && stop) QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
    });
    ticking.start();
    Click(encrypt ? form->Label7 : form->Label8);
    ticking.stop();
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QVERIFY(!form->CipherRunning());
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    if (stop) {
      QCOMPARE(form->Memo1->Text(), field);
      QVERIFY(form->Model().CodeModified());
    } else {
      QCOMPARE(IsStrong(form->Memo1->Text()), encrypt);
      if (!encrypt) QCOMPARE(form->Memo1->Text(), u"Встреча в пятницу"_qs);
    }
  }

  // "Код" → "Новый код", chosen with the mouse: the code field gets a code
  // of the generator's form, the box says its strength, and the next command
  // derives its key.
  void newCodeFromTheMenu() {
    Start();
    Type(form->Memo1, u"Встреча в пятницу"_qs);
    Type(form->memo2, u"старый код"_qs);
    Click(form->Label7);
    QVERIFY(!form->Model().CodeModified());
    QStringList codes;
    for (int i = 0; i < 2; ++i) {
      const QPoint menu = form->MainMenu1->actionGeometry(form->men2->menuAction()).center();
      QTest::mouseClick(form->MainMenu1, Qt::LeftButton, {}, menu);
      QTRY_VERIFY(form->men2->isVisible());
      QTest::mouseClick(form->men2, Qt::LeftButton, {}, form->men2->actionGeometry(form->met11).center());
      QTRY_VERIFY(!form->men2->isVisible());
      codes << form->memo2->Text();
    }
    const QRegularExpression shape(u"^[2-9a-hjkmnp-z]{4}( [2-9a-hjkmnp-z]{4}){4}$"_qs);
    for (const QString& code : codes) QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
    QVERIFY(codes[0] != codes[1]);
    QCOMPARE(dialogs->messages.size(), 2);
    QVERIFY2(dialogs->messages[0].contains(u"99 бит"_qs), qPrintable(dialogs->messages[0]));
    QVERIFY(form->Model().CodeModified());
    Click(form->Label8);  // the digits were made with the old code: the new one does not open them
    QCOMPARE(dialogs->messages.size(), 3);
  }

  // One changed digit: one message, and the text field as it was. With check
  // letters the line is named, as for the window cipher's digits.
  void damagedStrongTextGivesOneMessage_data() {
    QTest::addColumn<bool>("check");
    QTest::newRow("lines") << false;
    QTest::newRow("check letters") << true;
  }

  void damagedStrongTextGivesOneMessage() {
    QFETCH(bool, check);
    Start();
    Type(form->Memo1, u"Встречаемся в четверг у старого моста, в семь вечера, не опаздывай."_qs);
    Type(form->memo2, u"ключ"_qs);
    ClickUnderPointer(form->CheckBox4);
    ClickUnderPointer(check ? form->CheckBox3 : form->CheckBox1);
    Click(form->Label7);
    const QStringList lines = form->Memo1->Text().split(u"\r\n"_qs);
    QVERIFY(lines.size() > 4);
    QString damaged = form->Memo1->Text();
    const qsizetype at = damaged.indexOf(lines[3]) + 7;
    damaged[at] = damaged[at] == u'9' ? u'1' : QChar(damaged[at].unicode() + 1);
    form->Memo1->SetText(damaged);
    Click(form->Label8);
    QCOMPARE(dialogs->messages.size(), 1);
    if (check)
      QVERIFY2(dialogs->messages[0].startsWith(u"Строка 4"_qs), qPrintable(dialogs->messages[0]));
    else
      QCOMPARE(dialogs->messages[0],
               QString::fromStdU16String(core::WindowSentence({core::TOutcome::StrongWrongOrDamaged})));
    QCOMPARE(form->Memo1->Text(), damaged);
  }

  void groupedCheckedDigitTextDecryptsAndNamesADamagedLine() {
    Start();
    Type(form->Memo1, u"Встречаемся в четверг у старого моста, в семь вечера."_qs);
    Type(form->memo2, u"ключ"_qs);
    const QString plain = form->Memo1->Text();
    ClickUnderPointer(form->CheckBox2);
    ClickUnderPointer(form->CheckBox3);
    Click(form->Label7);
    const QString checked = form->Memo1->Text();
    const QStringList lines = checked.split(u"\r\n"_qs);
    // "\r\n", then 6 lines of 70 digits in 14 groups and one shorter line, each with two letters.
    QCOMPARE(lines.size(), 9);
    const QRegularExpression full(u"^(\\d{5} ){14}[AEFKMRTUWX]{2}$"_qs);
    for (int i = 1; i <= 6; ++i) QVERIFY2(full.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    const std::string lastLetters = CheckLetters(ExtractDigits(test::AsView(lines[7])));
    QVERIFY(lines[7].endsWith(u' ' + QString::fromStdString(lastLetters)));
    // Exactly the digits of the plain layout.
    const std::string digits = ExtractDigits(test::AsView(checked));
    ClickUnderPointer(form->CheckBox2);
    ClickUnderPointer(form->CheckBox3);
    form->Memo1->SetText(plain);
    Click(form->Label7);
    QCOMPARE(ExtractDigits(test::AsView(form->Memo1->Text())), digits);

    // A misheard digit on line 4, saved and opened again: named, and both fields stay.
    QString damaged = checked;
    const qsizetype at = checked.indexOf(lines[3]) + 7;
    damaged[at] = damaged[at] == u'9' ? u'1' : QChar(damaged[at].unicode() + 1);
    form->Memo1->SetText(damaged);
    dialogs->files.push_back(Path(u"damaged.txt"_qs));
    Click(form->Label6);
    form->Memo1->SetText(QString());
    dialogs->files.push_back(Path(u"damaged.txt"_qs));
    Click(form->Label5);
    QCOMPARE(form->Memo1->Text(), damaged);
    Click(form->Label8);
    QCOMPARE(dialogs->messages,
             QStringList({u"Строка 4 (считая первую, пустую строку): цифры не сходятся с контрольными буквами. "
                          u"Проверьте цифры этой строки."_qs}));
    QCOMPARE(form->Memo1->Text(), damaged);
    QCOMPARE(form->memo2->Text(), u"ключ"_qs);

    dialogs->messages.clear();
    form->Memo1->SetText(checked);
    Click(form->Label8);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(form->Memo1->Text(), plain);
  }

  // The line a message names is selected and scrolled into view, counted as
  // the field shows its lines; the text itself stays as it was.
  void namedLineIsSelectedAndShown() {
    Start();
    Type(form->memo2, u"ключ"_qs);
    form->CheckBox2->setChecked(true);
    form->CheckBox3->setChecked(true);
    form->Memo1->SetText(u"Встречаемся в четверг у старого моста, в семь вечера."_qs);
    Click(form->Label7);
    const QString checked = form->Memo1->Text();
    QString notes;
    for (int i = 0; i < 80; ++i) notes += u"заметка без цифр\r\n"_qs;
    QStringList misheard = (notes + checked).split(u"\r\n"_qs);
    QString& line = misheard[83];  // 80 notes, the blank line, then the third line of digits
    line[3] = line[3] == u'9' ? u'1' : QChar(line[3].unicode() + 1);
    const QString run(1500, u'7');  // a long run: the field cuts it into pieces
    QStringList withRun = checked.split(u"\r\n"_qs);
    withRun.insert(2, run);
    struct Case {
      const char* name;
      QString field;
      int number;
      QString selected;
      QString message;
    };
    const Case cases[] = {
        {"a misheard digit far down", misheard.join(u"\r\n"_qs), 84, misheard[83],
         u"Строка 84: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки."_qs},
        {"a long line without letters", withRun.join(u"\r\n"_qs), 3, run,
         u"Строка 3 (считая первую, пустую строку): нет контрольных букв, хотя у других строк цифр они есть. "
         u"Допишите их или проверьте цифры этой строки."_qs},
    };
    for (const auto& c : cases) {
      dialogs->messages.clear();
      form->Memo1->SetText(c.field);
      form->Memo1->moveCursor(QTextCursor::Start);
      Click(form->Label8);
      QCOMPARE(dialogs->messages, QStringList{c.message});
      QCOMPARE(form->Memo1->Text(), c.field);
      QVERIFY(!form->Memo1->Modified());
      const QTextCursor cursor = form->Memo1->textCursor();
      QCOMPARE(cursor.selectedText().remove(QChar::ParagraphSeparator), c.selected);
      QVERIFY2(form->Memo1->viewport()->rect().intersects(form->Memo1->cursorRect()), c.name);
      QCOMPARE(QApplication::focusWidget(), form->Memo1);
    }
  }

  // A note above the digits, opened from a file, holds a character the field
  // shows as a line break though the text has none there: the line the
  // message names is still the one selected.
  void namedLineAfterAnUnusualBreak_data() {
    QTest::addColumn<QString>("odd");
    QTest::newRow("U+2029") << u"\u2029"_qs;
    QTest::newRow("U+FDD0") << u"\uFDD0"_qs;
    QTest::newRow("U+FDD1") << u"\uFDD1"_qs;
  }

  void namedLineAfterAnUnusualBreak() {
    QFETCH(QString, odd);
    Start();
    Type(form->memo2, u"ключ"_qs);
    Click(form->CheckBox3);
    form->Memo1->SetText(u"Встречаемся в четверг у старого моста, в семь вечера."_qs);
    Click(form->Label7);
    QStringList lines = (u"заметка"_qs + odd + u"ещё\r\n"_qs + form->Memo1->Text()).split(u"\r\n"_qs);
    QString& damaged = lines[3];  // the note, the blank line, then the second line of digits
    damaged[1] = damaged[1] == u'9' ? u'1' : QChar(damaged[1].unicode() + 1);
    const QString text = lines.join(u"\r\n"_qs);
    dir->Put(u"note.txt"_qs, text.toUtf8());
    dialogs->files.push_back(Path(u"note.txt"_qs));
    Click(form->Label5);
    QCOMPARE(form->Memo1->Text(), text);
    form->Memo1->moveCursor(QTextCursor::Start);
    Click(form->Label8);
    QCOMPARE(dialogs->messages,
             QStringList{u"Строка 4: цифры не сходятся с контрольными буквами. Проверьте цифры этой строки."_qs});
    QCOMPARE(form->Memo1->textCursor().selectedText(), damaged);
    QCOMPARE(form->Memo1->Text(), text);
    QCOMPARE(QApplication::focusWidget(), form->Memo1);
  }

  void binaryFileStillOpensTheWindow() {
    Start();
    QByteArray junk;
    for (int i = 0; i < 5000; ++i) junk.append(char(i * 37 % 256));
    dir->Put(u"Lumetra шрифт.ini"_qs, junk);
    Restart();
    QVERIFY(form->isVisible());
    QCOMPARE(form->Memo1->BackgroundColor(), QColor(Qt::white));
  }

  void fontAndColourAreStored() {
    Start();
    QFont font = form->Memo1->font();
    font.setBold(true);
    font.setItalic(true);
    font.setPointSize(14);
    dialogs->font = TFontChoice{font, QColor(255, 0, 0)};
    form->met3->trigger();
    dialogs->color = QColor(0, 0, 255);
    form->met9->trigger();
    const QString ini = Path(u"Lumetra шрифт.ini"_qs);
    const QByteArray written = test::Contents(ini);
    QVERIFY(written.contains("ab1=14\n"));
    QVERIFY(written.contains("ab2=255\n"));
    QVERIFY(written.contains("ab4=7\n"));
    QVERIFY(written.contains("kab5=16711680\n"));
    QVERIFY(form->Memo1->font().bold());
    QCOMPARE(form->memo2->BackgroundColor(), QColor(0, 0, 255));
    font.setBold(false);
    font.setItalic(false);
    dialogs->font = TFontChoice{font, QColor(0, 0, 0)};
    form->met3->trigger();
    QVERIFY(test::Contents(ini).contains("ab4=1\n"));
  }

  // The desktop's font dialog offers the font colour too, in Russian, and
  // the colour chosen there is the one written.
  void fontDialogOffersTheColour_data() {
    QTest::addColumn<QColor>("initial");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a standard colour") << QColor(0, 0, 128) << 16 << u"Тёмно-синий"_qs;
    QTest::newRow("a colour of its own") << QColor(1, 2, 3) << 17 << u"Текущий"_qs;
  }

  void fontDialogOffersTheColour() {
    QFETCH(QColor, initial);
    QFETCH(int, entries);
    QFETCH(QString, shown);
    QVERIFY(InstallQtRussian(*qApp));
    QFont font = DesignFont(13);
    font.setBold(true);
    {
      TFontColorDialog dialog(nullptr, {font, initial});
      dialog.show();
      QCOMPARE(dialog.windowTitle(), u"Шрифт"_qs);
      QCOMPARE(dialog.ColorList()->count(), entries);
      QCOMPARE(dialog.ColorList()->currentText(), shown);
      QCOMPARE(dialog.Choice().color, initial);
      QCOMPARE(dialog.Choice().font.family(), font.family());
      // Preloaded with the field's styles, although Qt names them in Russian here.
      QVERIFY(dialog.Choice().font.bold() && !dialog.Choice().font.italic());
      QStringList texts;
      for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisible()) texts << button->text();
      for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty() && label->buddy()) texts << label->text();
      for (const QGroupBox* box : dialog.findChildren<QGroupBox*>())
        if (box->isVisible()) texts << box->title();
      QVERIFY(texts.contains(u"&Цвет:"_qs));
      QVERIFY(texts.contains(u"ОК"_qs) && texts.contains(u"Отмена"_qs));
      for (const QString& text : texts)
        QVERIFY2(text.contains(QRegularExpression(u"[А-Яа-яЁё]"_qs)), qPrintable(texts.join(u" | "_qs)));
      for (const QString& name : {u"Чёрный"_qs, u"Красный"_qs, u"Синий"_qs, u"Белый"_qs})
        QVERIFY(dialog.ColorList()->findText(name) >= 0);
    }

    // Chosen in the real dialog of the window, and written as the field's font colour.
    Start();
    TQtDialogs desktop;
    TForm1 window(desktop);
    window.Memo1->SetTextColor(initial);
    bool answered = false;
    QTimer person;
    person.setInterval(20);
    connect(&person, &QTimer::timeout, this, [&] {
      auto* dialog = dynamic_cast<TFontColorDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      dialog->ColorList()->setCurrentIndex(dialog->ColorList()->findText(u"Красный"_qs));
      answered = true;
      person.stop();
      dialog->accept();
    });
    person.start();
    window.met3->trigger();
    QVERIFY(answered);
    QCOMPARE(window.Memo1->TextColor(), QColor(255, 0, 0));
    QVERIFY(test::Contents(Path(u"Lumetra шрифт.ini"_qs)).contains("\nab2=255\n"));
  }

  // Settings files as other programs save them: the window applies their
  // values, and a choice writes the file back in its own encoding, mark and
  // line breaks, every other line kept.
  void settingsFromOtherProgramsKeepTheirForm_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("Notepad's UTF-16LE with CR LF")
        << Utf16File(u"; мои\r\n[fon1]\r\nab5=255\r\nab6=1\r\n"_qs)
        << Utf16File(u"; мои\r\n[fon1]\r\nab5=255\r\nab6=0\r\n"_qs);
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF; мои\r\n[fon1]\r\nab5=255\r\nab6=1\r\n")
                                       << QByteArray("\xEF\xBB\xBF; мои\r\n[fon1]\r\nab5=255\r\nab6=0\r\n");
    QTest::newRow("windows-1251") << QByteArray("; \xEC\xEE\xE8\n[fon1]\nab5=255\nab6=1\n")
                                  << QByteArray("; \xEC\xEE\xE8\n[fon1]\nab5=255\nab6=0\n");
  }

  void settingsFromOtherProgramsKeepTheirForm() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Start();
    dir->Put(u"Lumetra шрифт.ini"_qs, before);
    Restart();
    QCOMPARE(form->Memo1->BackgroundColor(), QColor(255, 0, 0));
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Both);
    form->met5->trigger();
    QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join(u'\n')));
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Vertical);
    QCOMPARE(test::Contents(Path(u"Lumetra шрифт.ini"_qs)).toHex(' '), after.toHex(' '));
  }

  void settingsThatCannotBeReadAreLeftAndNamed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("locked");
    QTest::newRow("UTF-16 with an odd number of bytes") << Utf16File(u"[fon1]\r\nab5=255\r\n"_qs) + 'x' << false;
    QTest::newRow("not UTF-8 after a UTF-8 mark") << QByteArray("\xEF\xBB\xBF[fon1]\nab5=255\nab3=\xD8\n") << false;
    QTest::newRow("larger than 1 MiB") << QByteArray("[fon1]\nab5=255\n") + QByteArray(1 << 20, ';') << false;
    QTest::newRow("not readable") << QByteArray("[fon1]\nab5=255\n") << true;
  }

  // Read as no file (the designed look, not the defaults of an empty one),
  // and every choice shows the error box naming it; the file stays as it was.
  void settingsThatCannotBeReadAreLeftAndNamed() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, locked);
    if (locked && ::geteuid() == 0) QSKIP("root reads every file");
    Start();
    const QString ini = dir->Put(u"Lumetra шрифт.ini"_qs, bytes);
    if (locked) QVERIFY(QFile::setPermissions(ini, QFileDevice::WriteOwner));
    Restart();
    QCOMPARE(form->Memo1->ScrollBars(), TScrollBars::Both);  // designed: not wrapped
    QCOMPARE(form->memo2->ScrollBars(), TScrollBars::Vertical);
    QVERIFY(form->Memo1->BackgroundColor() != QColor(255, 0, 0));
    form->met5->trigger();
    dialogs->color = QColor(0, 0, 255);
    form->met9->trigger();
    QCOMPARE(dialogs->errors.size(), 2);
    for (const QString& error : dialogs->errors)
      QVERIFY2(error.contains(u"«"_qs + ini + u"»"_qs), qPrintable(error));
    QVERIFY(form->memo2->BackgroundColor() != QColor(0, 0, 255));
    QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(test::Contents(ini) == bytes);
  }

  // A UTF-16 text or code file whose last byte is half a unit: the error box
  // names the file and the byte, and the field keeps what it had.
  void halfAUtf16UnitIsRefusedWithTheErrorBox() {
    Start();
    Type(form->Memo1, u"keep"_qs);
    const QString odd = dir->Put(u"odd.txt"_qs, QByteArray("\xFF\xFEh\0i", 5));
    dialogs->files = {odd, odd};
    Click(form->Label5);
    Click(form->Label13);
    QCOMPARE(dialogs->errors.size(), 2);
    for (const QString& error : dialogs->errors)
      QVERIFY2(error.contains(u"«"_qs + odd + u"»"_qs) && error.contains(u"(байт 4)"_qs), qPrintable(error));
    QCOMPARE(form->Memo1->Text(), u"keep"_qs);
    QCOMPARE(form->memo2->Text(), QString());
  }

  void unwritableSettingsLeaveTheFieldAsItWas_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << u"folder"_qs;
    QTest::newRow("symlink") << u"symlink"_qs;
    QTest::newRow("read-only file") << u"readonly"_qs;
  }

  // The file, or the link and what it points to, stay exactly as they were.
  void unwritableSettingsLeaveTheFieldAsItWas() {
    QFETCH(QString, kind);
    Start();
    const QString ini = Path(u"Lumetra шрифт.ini"_qs);
    const QString outside = dir->Put(u"elsewhere.ini"_qs, "[fon1]\r\nab5=1\r\n");
    if (kind == u"folder") StartDir = Path(u"gone"_qs);
    if (kind == u"symlink") QVERIFY(QFile::link(outside, ini));
    if (kind == u"readonly") {
      dir->Put(u"Lumetra шрифт.ini"_qs, "[fon1]\nab5=1\n");
      QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    const QByteArray iniBefore = test::Contents(ini);
    dialogs->color = QColor(0, 0, 255);
    const QColor before = form->Memo1->BackgroundColor();
    form->met4->trigger();
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY2(dialogs->errors[0].contains(u"Lumetra шрифт.ini"_qs), qPrintable(dialogs->errors[0]));
    QCOMPARE(form->Memo1->BackgroundColor(), before);
    QCOMPARE(test::Contents(ini), iniBefore);
    QCOMPARE(test::Contents(outside), QByteArray("[fon1]\r\nab5=1\r\n"));
    QCOMPARE(QFileInfo(ini).isSymLink(), kind == u"symlink");
    if (kind == u"readonly") QVERIFY(!(QFileInfo(ini).permissions() & QFileDevice::WriteOwner));
  }

  // ---- help ----

  void helpWindow() {
    Start();
    TForm2 help(form.get());
    form->SetHelpWindow(&help);
    const QStringList lines = HelpLines();
    QVERIFY(lines.size() > 35);
    QCOMPARE(lines[0], u"Программа Lumetra надёжно шифрует текст, изменение любого "_qs);
    QCOMPARE(lines[14], u"Если включить флажок \"строки\", который расположен в левом"_qs);
    QCOMPARE(lines[21], u"щёлкнуть  по кнопке скрыть. "_qs);
    QCOMPARE(lines[26], QString());
    QVERIFY(lines[34].contains(u"Ctrl+E — шифровать"_qs) && lines[34].contains(u"Ctrl+D — дешифровать"_qs));
    QCOMPARE(help.Memo1->toPlainText().split(u'\n'), lines);
    QCOMPARE(help.size(), QSize(491, 380));
    QCOMPARE(help.minimumSize(), help.maximumSize());
    QCOMPARE(help.Memo1->geometry(), QRect(10, 10, 473, 358));
    QVERIFY(help.Memo1->isReadOnly());
    QCOMPARE(help.windowTitle(), u"справка"_qs);
    form->men4->trigger();
    QCOMPARE(dialogs->modals, 1);
    form->men5->trigger();
    QCOMPARE(dialogs->urls, QList<QUrl>({QUrl(QString::fromStdU16String(std::u16string(core::WebPage)))}));
  }
};

QTEST_MAIN(TUiTests)
#include "ui_test.moc"
