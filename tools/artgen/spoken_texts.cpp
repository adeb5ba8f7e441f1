// The words that no picture shows: a screen reader reads them in the
// described screen beside the picture, and hears them as announcements.
#include "texts.h"

namespace mv::artgen {
namespace {

#define N_(text) text

}  // namespace

std::vector<SpokenText> EnglishSpokenTexts() {
  return {
      // TRANSLATORS: the nine places in the pond where an item can be dropped
      // without a mouse, a 3 x 3 grid read row by row. They fill {place} in
      // "{item} is at the {place} of the pond" below. Read aloud, never drawn.
      {"place1", N_("top left")},
      {"place2", N_("top middle")},
      {"place3", N_("top right")},
      {"place4", N_("middle left")},
      {"place5", N_("centre")},
      {"place6", N_("middle right")},
      {"place7", N_("bottom left")},
      {"place8", N_("bottom middle")},
      {"place9", N_("bottom right")},
      // TRANSLATORS: an item's state in the list of the ten items read to a
      // screen reader user. {n} is the item's number in the order the items
      // were put into the pond, 1 to 7.
      {"state-board", N_("on the board")},
      {"state-selected", N_("selected")},
      {"state-in-hand", N_("in your hand")},
      {"state-pond", N_("in the pond ({n} of 7)")},
      // TRANSLATORS: the heading read while an item is carried into the pond;
      // {item} is the item's name, as on its help page.
      {"pond-heading", N_("The pond: where shall {item} go?")},
      {"places-hint", N_("Choose a place in the pond for the item.")},
      // TRANSLATORS: a result scene; {n} is its number, {total} how many there are.
      {"scene", N_("Scene {n}")},
      {"scene-of", N_("Scene {n} of {total}")},
      // TRANSLATORS: announced when a scene is shown: {scene} is "Scene 2 of 3",
      // {caption} the title of the scene's caption, such as "Too few plants".
      {"say-scene", N_("{scene}: {caption}")},
      // TRANSLATORS: announcements a screen reader speaks once each, as they
      // happen. {item} is an item's name, {n} its number among the seven put
      // into the pond, {place} one of the nine places above.
      {"say-selected", N_("{item} selected")},
      {"say-help", N_("Help about {item}")},
      {"say-taken", N_("{item} is in your hand: choose a place in the pond")},
      {"say-dropped-at", N_("{item} is at the {place} of the pond: keep it there, or put it back")},
      {"say-dropped", N_("{item} is in the pond: keep it there, or put it back")},
      {"say-kept", N_("{item} is in the pond ({n} of 7)")},
      {"say-put-back", N_("{item} is back on the board")},
      // TRANSLATORS: the computer beeped, as it does when the lesson stops on
      // an error or on Ctrl+Break.
      {"say-beep", N_("Beep: the lesson has stopped")},
      // TRANSLATORS: the names of two parts of the described screen: the list
      // of the ten items, and the buttons of the screen shown.
      {"items-heading", N_("The ten items")},
      {"controls-heading", N_("What you can do")},
      // TRANSLATORS: said and shown when the lesson has ended and the page
      // no longer listens.
      {"ended", N_("The lesson has ended. Reload the page to start again.")},
  };
}

}  // namespace mv::artgen
