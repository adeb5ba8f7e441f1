#pragma once
// Screen regions: an area of the screen put aside to be put back later,
// either as an image block in the GetImage layout or as a planar picture
// file (display/planar_picture.h). A region owns both and releases them.
#include <cstdint>

#include "machine/types.h"

namespace mv {

struct ScreenRegion {
  void* Image = nullptr;    // heap block in the GetImage layout, or none
  uint16_t ImageBytes = 0;  // the block's size as it was taken from the heap
  PString FileName;         // a planar picture file holding the area; empty: none

  bool empty() const { return !Image && FileName.length() == 0; }
};

// Start-up of the region and planar picture services.
void RegionsInit();

// Forgets what the region holds without releasing it (for contents it does not own).
void ClearRegion(ScreenRegion& region);
// Releases the image block and deletes the file (its errors are ignored).
void FreeRegion(ScreenRegion& region);
// Puts the area back with its upper-left corner at screen point (x, y), the
// software cursor taken away meanwhile: the image if there is one (released;
// the file name stays), otherwise the file (drawn, deleted and forgotten,
// forgotten also when it cannot be opened).
void RestoreRegion(int16_t x, int16_t y, ScreenRegion& region);

}  // namespace mv
