#pragma once
// The program's shipped templates: one group for each wizard type 1 to 13,
// drawn on the schematic pages of a project and designed by the group
// wizard's own Apply. The box systems stand beside a Thiele/Small driver
// whose unit file ships with the templates.
#include <string>

namespace trevum {

class TCanvas;
class TGenFilter;

// The templates' project file and the unit file of their driver, as they
// lie in the resources folder.
constexpr const char* TEMPLATES_PROJECT_FILE = "Trevum_templates.qel";
constexpr const char* TEMPLATE_WOOFER_FILE = "Trevum_template_woofer.unt";

// Draws every template into the empty project `p` (current on its main
// window) and designs it. The drivers' unit is named by TEMPLATE_WOOFER_FILE
// without a folder. False, with the reason in `error`, when a part could not
// be made or placed or a design was refused.
bool buildTemplates(TGenFilter& p, std::string& error);

// The schematic pages the templates use, from page 0.
int templatePages();
// Draws a page of the templates as the schematic shows it: parts, node
// numbers and, in simulate mode, the box systems' panels. The project's
// page and mode are kept.
void drawTemplatePage(TGenFilter& p, int page, bool editMode, TCanvas& cv);

// Builds the templates into a fresh project and writes the project and the
// driver's unit file into `folder` through the program's file writer; with a
// `pictures` folder also each page as the schematic shows it, to look at the
// layout. False, with the reason in `error`, when building or writing failed.
bool writeTemplates(const std::string& folder, std::string& error, const std::string& pictures = {});

}  // namespace trevum
