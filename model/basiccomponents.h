#pragma once
// Three schematic kinds that take no part in the computation: a free text
// note, the ground symbol that ties its node to node 0, and the connector
// that joins every connector of the same number into one node. Also the
// helper that paints the symbol pictures these and other kinds draw.
#include <QImage>
#include <string>
#include <vector>

#include "model/componentbase.h"

namespace trevum {

// A symbol picture: polylines and filled dots in pixels around the symbol's
// centre, drawn for one rotation (0 to 3, as TComponentBase::rotatePoint
// turns offsets) on a white square of 2·half + 1 pixels whose centre pixel
// is the component's origin.
struct TSymbol {
  int half = 0;
  std::vector<std::vector<TPointD>> lines;
  std::vector<TPointD> dots;  // filled circles of radius 2
  QImage paint(int rot) const;
};
// Grid units (a sum of offsets) to pixels, held within +-1e9 for any
// coordinate a file may hold.
int gridToPixels(long long units, int scale);

// A semicircle of `bumps` equal loops from a to b (one winding of a coil),
// bulging to the left of the direction a -> b when `left`, else to the right.
std::vector<TPointD> coilLine(TPointD a, TPointD b, int bumps, bool left);

// Code 2: a rectangle of text from the origin to pin 1; the pin offset is
// its size in grid units and is never rotated.
class TUserNoteComponent : public TComponentBase {
 public:
  TUserNoteComponent(int scale, TGenFilter* project);

  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;

  std::vector<std::string> text;
  // What joins its lines in memory: CR LF (written CR CR LF) for a note typed
  // here, a bare LF for one read with plain CR LF lines (written so again).
  std::string lineBreak = "\r\n";

  // The note's rectangle in pixels, left/top not beyond right/bottom.
  TRect noteRect() const;

 private:
  bool click(QObject* control, int x, int y);
};

// Code 3: stands with rot 1 always, its pin 4 units above the origin.
class TGNDComponent : public TComponentBase {
 public:
  TGNDComponent(int scale, TGenFilter* project);

  void save(TextFile& f) override;
  void load(TextFile& f) override;
};

// Code 4: its `num` (1 to 1000) is the name by which connectors join.
class TConnectorComponent : public TComponentBase {
 public:
  TConnectorComponent(int scale, TGenFilter* project);

  void layout() override;
  void draw(TCanvas& c, bool editMode) override;
  bool leftClick(QObject* control, int x, int y) override;
  bool rightClick(QObject* control, int x, int y) override;
  void save(TextFile& f) override;
  void load(TextFile& f) override;
  // The number, 1 to 1000: it decides which pins are joined.
  bool quickValue(TQuickValue& q) override;
  bool quickValueEdited(bool typed, TQuickValue& q) override;

 private:
  bool click(QObject* control, int x, int y);
};

// Puts the three kinds into the factory.
void registerBasicKinds();

}  // namespace trevum
