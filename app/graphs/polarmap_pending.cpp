// The polar-map page until its own implementation is merged: an empty page.
// Weak, so the real definitions win; delete this file when they arrive.
#include "app/graphs/polarmap.h"

namespace trevum {

#define PENDING __attribute__((weak))

PENDING TPolarMapPage::TPolarMapPage(TMainFormBase* mainForm, QWidget* parent)
    : QTabWidget(parent), mainForm_(mainForm), planes_{nullptr, nullptr} {}
PENDING TPolarMapPage::~TPolarMapPage() {}
PENDING bool TPolarMapPage::horizontalActive() const { return currentIndex() <= 0; }
PENDING void TPolarMapPage::drawActive() {}
PENDING bool TPolarMapPage::drawActiveInto(QImage&) { return false; }

}  // namespace trevum
