/*
 * Borderless note editor. The constructor joins the note's lines with newlines into the text box,
 * records the shown length and connects limitLength to every text change. deactivate, run from
 * closeEvent, writes the text back only when it was modified, then drops the lines pointer so it
 * acts once.
 */
#include "app/schematic/memoform.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "model/grammar.h"
#include "model/mainformbase.h"

namespace trevum {

TMemoForm::TMemoForm(QWidget* owner, std::vector<std::string>& lines, const TRect& rect, TMainFormBase* mainForm)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      lines_(&lines),
      mainForm_(mainForm) {
  setObjectName("MemoForm");
  setAttribute(Qt::WA_DeleteOnClose);
  const QPoint corner = owner ? owner->mapToGlobal(QPoint(rect.left, rect.top)) : QPoint(rect.left, rect.top);
  setGeometry(corner.x(), corner.y(), std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
  memo = new QPlainTextEdit(this);
  memo->setObjectName("memo");
  memo->setToolTip("Write text and click outside box when done");
  memo->setGeometry(0, 0, width(), height());
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  memo->setPlainText(QString::fromStdString(text));
  memo->document()->setModified(false);
  // characterCount includes the document's closing paragraph separator, hence the minus one: "ab"
  // gives 3, so 2.
  shownLength_ = memo->document()->characterCount() - 1;
  connect(memo, &QPlainTextEdit::textChanged, this, [this] { limitLength(); });
  show();
  memo->setFocus();
}

void TMemoForm::limitLength() {
  // Typing and pasting stop at the limit; a longer note read from a file is
  // kept whole but cannot grow.
  const int length = memo->document()->characterCount() - 1;
  // The limit is 1000 or the loaded length if that is longer: a 1200-character note may stay at
  // 1200 but not grow.
  const int allowed = std::max(MAX_CHARS, shownLength_);
  if (length > allowed) {
    QTextCursor c = memo->textCursor();
    // The excess is cut just before the cursor, which is where the text just typed or pasted ends.
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, length - allowed);
    c.removeSelectedText();
    return;
  }
  shownLength_ = length;
}

void TMemoForm::deactivate() {
  if (!lines_) return;
  // Unchanged text goes back as it came, byte for byte.
  if (memo->document()->isModified()) {
    // Empty text gives no lines rather than one empty line.
    const std::string text = memo->toPlainText().toStdString();
    *lines_ = text.empty() ? std::vector<std::string>() : splitLines(text);
  }
  lines_ = nullptr;
  if (mainForm_ && mainForm_->openComponentDialog == this) mainForm_->openComponentDialog = nullptr;
}

void TMemoForm::closeEvent(QCloseEvent* e) {
  deactivate();
  QWidget::closeEvent(e);
}

}  // namespace trevum
