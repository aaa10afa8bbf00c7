/*
 * Binds each dialog class to the component type it edits, under a string name, so that a window
 * request naming that string builds the matching dialog. Most entries go through
 * registerComponentDialog. The name editor has its own handler, which runs it as a modal popup and
 * reports whether it was accepted. The high-pass/low-pass wizard runs modally over a wizard site
 * rather than a component. Several names share one component type, so the name in the request, not
 * the component, picks the window.
 */
#include "dialogs/register.h"

#include "acoustics/abr.h"
#include "acoustics/baffle.h"
#include "acoustics/box.h"
#include "acoustics/boxload.h"
#include "acoustics/drivercomponent.h"
#include "acoustics/horn.h"
#include "acoustics/port.h"
#include "acoustics/radiation.h"
#include "acoustics/tsdriver.h"
#include "dialogs/abrconfig.h"
#include "dialogs/advbox.h"
#include "dialogs/baffleconfig.h"
#include "dialogs/boxconfig.h"
#include "dialogs/boxlconfig.h"
#include "dialogs/complexzd.h"
#include "dialogs/componentdialog.h"
#include "dialogs/delayconfig.h"
#include "dialogs/driveredit.h"
#include "dialogs/gainconfig.h"
#include "dialogs/genconfig.h"
#include "dialogs/gnameedit.h"
#include "dialogs/groupedit.h"
#include "dialogs/groupeditl.h"
#include "dialogs/hornconfig.h"
#include "dialogs/opconfig.h"
#include "dialogs/passiveconfig.h"
#include "dialogs/passivehplpwizard.h"
#include "dialogs/portconfig.h"
#include "dialogs/qelwizard.h"
#include "dialogs/radconfig.h"
#include "dialogs/trafoconfig.h"
#include "dialogs/tsdriveredit.h"
#include "model/active.h"
#include "model/blocks.h"
#include "model/group.h"
#include "model/mainformbase.h"
#include "model/passive.h"
#include "model/trafo.h"
#include "model/windowregistry.h"
#include "widgets/wizardsite.h"

namespace trevum {

// In every entry here, the string given to a registration is the same as the dialog class's own
// name, and that string is what a window request uses.
void registerDialogWindows() {
  registerComponentDialog<TBoxConfig, TBoxComponent>("TBoxConfig");
  registerComponentDialog<TBoxLConfig, TBoxLoadComponent>("TBoxLConfig");
  registerComponentDialog<TPortConfig, TPortComponent>("TPortConfig");
  registerComponentDialog<TAbrConfig, TABRComponent>("TAbrConfig");
  registerComponentDialog<THornConfig, THornComponent>("THornConfig");
  registerComponentDialog<TBaffleConfig, TBaffleComponent>("TBaffleConfig");
  registerComponentDialog<TDriverEdit, TDriverComponent>("TDriverEdit");
  // Also modal, over the advanced box editor.
  registerComponentDialog<TRadConfig, TRadiationComponent>("TRadConfig");
  registerComponentDialog<TTSDriverEdit, TTSDriverComponent>("TTSDriverEdit");
  // A box-system group drawn as its icon.
  registerComponentDialog<TAdvBox, TComponentGroup>("TAdvBox");

  // These four dialogs all edit TPassiveComponent, so which of them opens depends only on the name
  // in the request.
  registerComponentDialog<TResConfig, TPassiveComponent>("TResConfig");
  registerComponentDialog<TIndConfig, TPassiveComponent>("TIndConfig");
  registerComponentDialog<TCapConfig, TPassiveComponent>("TCapConfig");
  registerComponentDialog<TComplexZd, TPassiveComponent>("TComplexZd");
  // The two transformer windows edit different component types: one with two windings and one with
  // three.
  registerComponentDialog<TTrafoConfig, TTrafoComponent>("TTrafoConfig");
  registerComponentDialog<TTrafo3Config, TTrafo3Component>("TTrafo3Config");
  registerComponentDialog<TGenConfig, TGeneratorComponent>("TGenConfig");
  registerComponentDialog<TOPConfig, TOPComponent>("TOPConfig");
  registerComponentDialog<TGainConfig, TGainComponent>("TGainConfig");
  registerComponentDialog<TDelayConfig, TDelayComponent>("TDelayConfig");

  // Modal, and not the one open component window: it leaves that window open.
  registerComponentWindow("TGNameEdit", [](const TWindowRequest& r) {
    // A request without a component is refused with false before any window is built.
    if (!r.component) return false;
    const QPoint at = requestPoint(r);
    TGNameEdit popup(requestOwner(r), at.y(), at.x(), r.component);
    // The popup lives in this stack frame, so the handler returns only after exec() ends, and it
    // returns true only when the user accepted.
    return popup.exec() == QDialog::Accepted;
  });

  // The wizard is built over a site rather than a component, and its exec() result is dropped.
  registerWizardWindow("TPassiveHPLPWizard", [](QWidget* owner, const TWizardSite& site) {
    TPassiveHPLPWizard wizard(owner, site);
    wizard.exec();
  });
  registerGroupWizardWindow();
  // These two group editors share TComponentGroup with TAdvBox above.
  registerComponentDialog<TGroupEdit, TComponentGroup>("TGroupEdit");
  registerComponentDialog<TGroupEditL, TComponentGroup>("TGroupEditL");
}

}  // namespace trevum
