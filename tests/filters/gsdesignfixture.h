#pragma once
// The transfer-function block with FFT plans on its main window, its
// coefficient-text, response-file and FIR sections at hand, and a private
// project folder for response files the tests write.
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "filters/firsection.h"
#include "filters/importedsection.h"
#include "filters/polysection.h"
#include "model/fft.h"
#include "tests/common/filterfixture.h"
#include "tests/filters/gsfixture.h"

namespace trevum::testing {

struct GsDesignFixture : GsFixture {
  QTemporaryDir dir;
  std::string folder;

  GsDesignFixture() : folder(dir.path().toStdString() + "/") {
    form().fft = &plans();
    project.p->folder = folder;
  }
  // Made once: the plans of every size take a while.
  static TFFT& plans() {
    static TFFT fft;
    return fft;
  }
  BAMatlab& poly() { return static_cast<BAMatlab&>(block->sectionAt(TGsComponent::SEC_BAMATLAB)); }
  TFuncImported& imported() {
    return static_cast<TFuncImported&>(block->sectionAt(TGsComponent::SEC_TFUNC_IMPORTED));
  }
  FIR& fir() { return static_cast<FIR&>(block->sectionAt(TGsComponent::SEC_FIR)); }

  // A file in the project's folder; its full name.
  std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = folder + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

}  // namespace trevum::testing
