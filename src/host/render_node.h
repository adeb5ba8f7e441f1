#pragma once
// Whether the host has a GPU that a hardware renderer could draw with: a DRM
// render node (/dev/dri/renderD*). Without one, an OpenGL renderer is a
// rasterizer on the CPU.
namespace mv {

bool HostHasRenderNode();

}  // namespace mv
