#include "acoustics/drivercomponent.h"

#include "model/componentarray.h"
#include "model/curve.h"

namespace trevum {

TDriverComponent::TDriverComponent(int s, TGenFilter* p) : TComponentBase(COMP_DRIVER, 2, s, p) {}
TDriverComponent::~TDriverComponent() = default;

void TDriverComponent::reloadFiles() { TComponentBase::reloadFiles(); }
void TDriverComponent::layout() { TComponentBase::layout(); }
void TDriverComponent::setDriverIndex(int) {}
bool TDriverComponent::nonLinActive() const { return false; }
void TDriverComponent::draw(TCanvas& c, bool editMode) { TComponentBase::draw(c, editMode); }
bool TDriverComponent::leftClick(QObject*, int, int) { return false; }
bool TDriverComponent::rightClick(QObject*, int, int) { return false; }
void TDriverComponent::report() {}
void TDriverComponent::save(TextFile& f) { TComponentBase::save(f); }
void TDriverComponent::load(TextFile& f) { TComponentBase::load(f); }
void TDriverComponent::compute(const cplx*) {}
void TDriverComponent::takeSolution(const cplx*, int) {}
void TDriverComponent::computeOffAxis(double, double, int) {}
TCurve* TDriverComponent::graphCurve(TGraphCurve, int) const { return nullptr; }
TComponentBase* TDriverComponent::radiateForTotals(double, double, int, int) { return nullptr; }
void TDriverComponent::stamp(TAdmittanceMatrix&, int, int) {}
void TDriverComponent::baffleMarks(const TBaffleComponent&, std::vector<TBaffleMark>&) const {}
void TDriverComponent::initArrays() {}
const std::string& TDriverComponent::selectDriver() { return nickName; }
void TDriverComponent::updateCurveNames() {}
void TDriverComponent::calcProtNetFactor() {}
void TDriverComponent::unitResponse(TSpeaker&, const cplx*, double, double, int) {}
int TDriverComponent::driverCount() const { return 0; }
TDriver* TDriverComponent::driverAt(int) const { return nullptr; }
TDriver* TDriverComponent::appendDriver() { return nullptr; }
int TDriverComponent::unitsInUse() const { return 1; }
TSpeaker* TDriverComponent::unitAt(int) const { return nullptr; }
TBaffleComponent* TDriverComponent::findBaffle(TDriver&) const { return nullptr; }
double TDriverComponent::unitPower() const { return 0; }
void TDriverComponent::clearDrivers() {}

TComponentBase* makeDriverComponent(int, TGenFilter* project) { return new TDriverComponent(COMPONENT_SCALE, project); }

void registerDriverKind() {}

}  // namespace trevum
