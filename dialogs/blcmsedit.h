#pragma once
// The Bl(x) and Cms(x) tables of a unit's nonlinear model, typed as text:
// "Validate" hands a table to the model, which keeps the lines it accepts,
// and shows them back; "Compute" has the project recomputed with them. The
// check boxes only change how the tables are shown and typed. Opened
// modally from the Thiele/Small editor.
#include <QWidget>
#include <QPointer>
#include <cstdint>

#include "platform/messages.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace trevum {

class TICheckBox;
class TTSDriverEdit;
class TTSSpeaker;

class TBlCmsEdit : public QWidget, public MessageReceiver {
 public:
  // Opens 100 pixels right of and below (left, top), the editor's corner.
  TBlCmsEdit(QWidget* owner, int top, int left, TTSDriverEdit* editor);

  void onValueChanged(std::uint32_t code);
  void showBlTable();
  void showCmsTable();
  void validateBlBtnClick();
  void validateCmsBtnClick();
  void computeBtnClick();

  std::intptr_t handleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

  QGroupBox *blGroup = nullptr, *cmsGroup = nullptr;
  QPlainTextEdit *blMemo = nullptr, *cmsMemo = nullptr;
  TICheckBox *relBl = nullptr, *relCms = nullptr, *invCms = nullptr;
  QPushButton *validateBl = nullptr, *validateCms = nullptr, *computeBtn = nullptr;

 protected:
  bool event(QEvent* e) override;

 private:
  // The unit edited, null once the editor has let go of it.
  TTSSpeaker* unit() const;
  QPointer<TTSDriverEdit> editor_;
};

}  // namespace trevum
