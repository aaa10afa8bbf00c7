#pragma once
// The modal popup that gives a component the name by which its group finds
// it. "OK" takes the text (cut to what the name holds); any other way out
// leaves the name as it was.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace trevum {

class TComponentBase;

class TGNameEdit : public QDialog {
 public:
  // Characters the name keeps.
  static constexpr int MAX_CHARS = 19;

  TGNameEdit(QWidget* owner, int top, int left, TComponentBase* component);

  void OKBtnClick();

  QLineEdit* gname = nullptr;
  QPushButton* OKBtn = nullptr;

 private:
  TComponentBase* component_;
};

}  // namespace trevum
