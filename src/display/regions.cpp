#include "display/regions.h"

#include "display/planar_picture.h"
#include "display/soft_cursor.h"
#include "machine/machine.h"
#include "stand_ins/graph.h"

namespace mv {

void RegionsInit() {
  LoadIntoPage1 = false;
}

void ClearRegion(ScreenRegion& region) {
  region.Image = nullptr;
  region.FileName = "";
}

void FreeRegion(ScreenRegion& region) {
  if (region.Image) machine().heap.release(region.Image, region.ImageBytes);
  region.Image = nullptr;
  if (region.FileName.length() != 0) {
    const std::string_view name = region.FileName.view();
    // Only a file of the current directory is ours to delete.
    if (IsBareFileName(name)) machine().dos.remove(name);
    region.FileName = "";
  }
}

void RestoreRegion(int16_t x, int16_t y, ScreenRegion& region) {
  if (region.empty()) return;
  const bool cursor_was_drawn = HideSoftCursor();
  ViewPortType saved;
  GetViewSettings(saved);
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  if (region.Image) {
    PutImage(x, y, region.Image, gfx::kNormalPut);
    machine().heap.release(region.Image, region.ImageBytes);
    region.Image = nullptr;
  } else {
    bool loaded = false;
    LoadPlanarPicture(x, y, region.FileName.view(), true, loaded);
    region.FileName = "";
  }
  SetViewPort(saved.x1, saved.y1, saved.x2, saved.y2, saved.clip);
  if (cursor_was_drawn) ShowSoftCursor();
}

}  // namespace mv
