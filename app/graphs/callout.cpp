/*
 * Implements the call-out editor and installs it, with the pen dialog, as the hooks the plots
 * call. The constructor loads the caller's CR LF buffer into a memo that is capped at MAX_TEXT
 * characters. When the dialog ends, done runs FormClose. FormClose writes the memo back as CR LF
 * lines cut to fit the buffer, trims the trailing blanks and posts UPDATE_GRAPHS to the notify
 * window.
 */
#include "app/graphs/callout.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "app/graphs/pencolorstylewidth.h"
#include "model/mainformbase.h"
#include "plot/plothooks.h"

namespace trevum {

namespace {
// The memo holds plain lines; the buffer separates them with CR LF.
QString toMemo(const char* text) {
  QString t = QString::fromUtf8(text);
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  return t;
}

// Cuts at most `limit` bytes without splitting a UTF-8 character.
std::size_t cutAt(const std::string& s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a character's first
  // byte. For example, with "abcdé" plus "x" and a limit of 5, s[5] is the second byte of "é", so
  // n drops to 4 and "é" is dropped whole.
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}
}  // namespace

// The size is clamped to 1..MAX_TEXT+1. This keeps FormClose's byte limit of size_-1 between 0 and
// MAX_TEXT, so the terminator always fits.
TCallOut::TCallOut(QWidget* owner, HWND notifyWindow, char* text, int size)
    : QDialog(owner, Qt::Tool), notifyWindow(notifyWindow), text(text), size_(std::clamp(size, 1, MAX_TEXT + 1)) {
  setObjectName("CallOut");
  setWindowTitle("Callout text");
  setModal(true);
  memo = new QPlainTextEdit(this);
  memo->setObjectName("memo");
  memo->setToolTip("Write text and click outside box when done");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo);
  resize(361, 255);
  if (text) memo->setPlainText(toMemo(text));
  // The memo takes at most MAX_TEXT characters.
  connect(memo, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = memo->toPlainText();
    if (t.size() <= MAX_TEXT) return;
    // The blocker stops setPlainText from firing textChanged again and re-entering this lambda.
    QSignalBlocker block(memo);
    memo->setPlainText(t.left(MAX_TEXT));
    memo->moveCursor(QTextCursor::End);
  });
}

void TCallOut::FormClose() {
  // closed_ makes the write-back happen once, even when FormClose is called directly and then
  // again through done.
  if (closed_) return;
  closed_ = true;
  if (text) {
    std::string all;
    for (const QString& line : memo->toPlainText().split('\n')) all += line.toStdString() + "\r\n";
    // The limit leaves one byte for the terminator: a size of 10 keeps at most 9 bytes. The memo
    // counts characters but this cut counts bytes, so multi-byte text or added CRs can end it
    // earlier. The last line's own CR LF is removed by trimTrailing.
    const std::size_t n = cutAt(all, std::size_t(std::min(size_ - 1, MAX_TEXT)));
    std::memcpy(text, all.data(), n);
    text[n] = 0;
    trimTrailing(text);
  }
  postMessage(notifyWindow, WM_VALUE_CHANGED, UPDATE_GRAPHS, 0);
}

void TCallOut::trimTrailing(char* t) {
  for (std::size_t n = std::strlen(t); n > 0; --n) {
    const char c = t[n - 1];
    if (c != ' ' && c != '\r' && c != '\n') break;
    t[n - 1] = 0;
  }
}

void TCallOut::done(int result) {
  FormClose();
  QDialog::done(result);
}

void registerPlotDialogs() {
  auto widget = [](QObject* o) { return qobject_cast<QWidget*>(o); };
  setPenDialogHook([widget](const TPlotDialogRequest& r) {
    if (!r.pen) return false;
    TPenColorStyleWidth d(widget(r.owner), r.notifyWindow, r.pen);
    d.exec();
    return true;
  });
  setCallOutHook([widget](const TPlotDialogRequest& r) {
    if (!r.text || r.textSize <= 0) return false;
    TCallOut d(widget(r.owner), r.notifyWindow, r.text, r.textSize);
    d.exec();
    return true;
  });
}

}  // namespace trevum
