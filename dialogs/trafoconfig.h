#pragma once
// The windows of the two- and three-winding transformers: the nickname and
// the turns of each winding beside a picture of the symbol. The turns enter
// the network's solution directly, so nothing is recomputed here.
#include <QPixmap>
#include <array>

#include "dialogs/componentdialog.h"

namespace trevum {

class TTrafoComponent;
class TTrafo3Component;

class TTrafoWindow : public TComponentDialog {
 public:
  void onValueChanged(std::uint32_t code) override;
  void FormDeactivate() override;

  TEditNum *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;
  QLabel* picture = nullptr;

 protected:
  // windings: 2 or 3; the turns are bound to `turns` (N1, N2 and N3).
  TTrafoWindow(QWidget* owner, int top, int left, TComponentBase* trafo, std::array<double*, 3> turns, int windings);
};

class TTrafoConfig : public TTrafoWindow {
 public:
  TTrafoConfig(QWidget* owner, int top, int left, TTrafoComponent* trafo);
};

class TTrafo3Config : public TTrafoWindow {
 public:
  TTrafo3Config(QWidget* owner, int top, int left, TTrafo3Component* trafo);
};

// The symbol: coils on a laminated core, a dot at each winding's start.
QPixmap transformerPicture(int windings);

}  // namespace trevum
