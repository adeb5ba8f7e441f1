#pragma once
// Frames presented through the window's own buffer (what the window system
// shows without a renderer in between), the picture scaled into it by the
// program, and only the part that changed handed on. Where there is no GPU
// this costs a small part of what a software renderer's convert and stretch
// of every pixel does. Included by the window front-end only.
#include <SDL.h>

#include "frontend/window/frame_scaler.h"
#include "frontend/window/picture_geometry.h"

namespace mv::interactive {

class WindowSurface {
 public:
  explicit WindowSurface(SDL_Window* window) : window_(window) {}

  // Whether the window's buffer is one this can draw in (32 bits a pixel,
  // 8 bits a channel).
  bool open() { return fetch(); }

  // After the window's size changed: its buffer is a new one.
  void refresh(const Rect& picture) {
    picture_ = picture;
    if (fetch()) scaler_.set_geometry(surface_->w, surface_->h, picture_, layout_);
  }

  // Draws the part of the frame that changed since the last present and
  // hands it to the window system. After a present that failed, the next
  // draws the frame whole.
  bool present(const uint8_t* rgb, const ScreenPart& changed, bool whole) {
    const bool shown = draw(rgb, changed, whole || unshown_);
    unshown_ = !shown;
    return shown;
  }

 private:
  bool draw(const uint8_t* rgb, const ScreenPart& changed, bool whole) {
    if (!surface_ && !fetch()) return false;
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
    const FrameScaler::Rows rows =
        scaler_.draw(rgb, changed, static_cast<uint8_t*>(surface_->pixels), surface_->pitch, whole);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (rows.empty()) return true;
    const SDL_Rect band{rows.left, rows.first, rows.right - rows.left, rows.end - rows.first};
    return SDL_UpdateWindowSurfaceRects(window_, &band, 1) == 0;
  }

  bool fetch() {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return false;
    const SDL_PixelFormat* f = surface_->format;
    auto shift_of = [](Uint32 mask) {
      int shift = 0;
      while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
      }
      return mask == 0xFF ? shift : -1;
    };
    layout_.red_shift = shift_of(f->Rmask);
    layout_.green_shift = shift_of(f->Gmask);
    layout_.blue_shift = shift_of(f->Bmask);
    layout_.fixed = f->Amask;
    if (f->BytesPerPixel != 4 || layout_.red_shift < 0 || layout_.green_shift < 0 ||
        layout_.blue_shift < 0) {
      surface_ = nullptr;
      return false;
    }
    scaler_.set_geometry(surface_->w, surface_->h, picture_, layout_);
    return true;
  }

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  Rect picture_;
  PixelLayout layout_;
  FrameScaler scaler_;
  bool unshown_ = false;  // a frame that failed to reach the window
};

}  // namespace mv::interactive
