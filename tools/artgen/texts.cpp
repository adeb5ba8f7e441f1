#include "texts.h"

namespace mv::artgen {
namespace {

// Marks a message for xgettext; the catalogue translates it when a set is drawn.
#define N_(text) text
// Both macros expand to the text alone. The context serves extraction only; in the running program
// ForEachText supplies it through kBoardLabelContext, so that constant and the literals passed
// here have to stay equal. The text has to be a string literal, because xgettext reads the source
// and not the program's values. Adjacent literals in one call join into a single message, so a
// piece that is followed by another needs its own trailing space.
#define NC_(context, text) text

}  // namespace

Texts EnglishTexts() {
  Texts t;
  // TRANSLATORS: the lesson's name, on the title picture in letters 32 pixels
  // wide (19 letters at most), and the window's title.
  t.lesson_name = N_("The Living Pond");
  t.lesson_subtitle = N_("a lesson about the pond community");
  // TRANSLATORS: one line of at most 79 letters; so are the board's title and
  // hint below. A no-break space (U+00A0) keeps a dash with the word before it.
  t.title_instruction =
      N_("Choose seven of the ten and put them into the pond. Will the pond live?");
  // TRANSLATORS: button labels: Start at most 9 letters, the others 10.
  t.start = N_("Start");
  t.exit = N_("Exit");
  t.board_title = N_("Choose seven of the ten for your pond");
  // Take and Help do nothing until an item is chosen: the hint says so first.
  t.board_hint = N_("First click an item, then Take (into the pond) or Help (about it).");
  t.take = N_("Take");
  t.help = N_("Help");
  t.back = N_("Back");
  t.help_return = N_("Return");
  t.help_labels = {N_("What it is"), N_("What it eats"), N_("Who eats it"),
                   N_("Why the pond needs it")};
  // TRANSLATORS: the pond's two steps in order: first the item is carried and
  // let go with a click, then one more click keeps it or takes it back.
  t.pond_carry = N_("Move the item into its place, then click to let go of it.");
  t.pond_leave = {N_("Then left button"), N_("keep it here")};
  t.pond_take_back = {N_("or right button"), N_("back to the board")};
  t.items = {{
      {N_("Pike"), N_("A big predatory fish. It hides among the plants and waits for its prey."),
       N_("Other fish: roach, crucian carp, small perch. Frogs too."),
       N_("Grown pike have no enemies in the pond. Young ones are eaten by perch and herons."),
       N_("It catches weak and sick fish, so the others stay healthy and do not get too many.")},
      {N_("Perch"),
       N_("A striped predatory fish with a spiny fin on its back. Perch swim in groups."),
       N_("Fry, small fish, insect larvae and worms."), N_("Pike and fish-eating birds."),
       N_("It hunts small fish and keeps their number in check.")},
      {N_("Crucian carp"),
       N_("A peaceful, round, golden fish. It lives near the muddy bottom and is very hardy."),
       N_("Small animals (daphnia, larvae, worms) and soft parts of plants."),
       N_("Pike, perch and herons."),
       N_("It eats small animals and is food for the predators: a link of the food chain.")},
      {N_("Roach"), N_("A peaceful silver fish with red eyes and red fins. It swims in shoals."),
       N_("Algae, water plants, daphnia and insect larvae."), N_("Pike, perch and water birds."),
       N_("It is the main food of the predatory fish.")},
      {N_("Daphnia"),
       N_("Tiny crustaceans, as small as a grain of rice. They hop in the water, so they are "
          "called water fleas."),
       N_("Green algae and bacteria, which they strain out of the water."),
       N_("Fry (young fish), crucian carp and roach."),
       N_("They keep the water clear and feed the young fish.")},
      {N_("Crayfish"),
       N_("An animal in a hard shell, with two big claws. It lives in burrows at the bottom."),
       N_("Dead fish and plants, snails and worms."), N_("Pike, perch and otters."),
       N_("It cleans the bottom of dead remains, so the water does not rot.")},
      {N_("Reeds"), N_("A tall plant with a hard stem. It grows in thick beds along the shore."),
       N_("Like every green plant, it makes its own food from sunlight, water and air."),
       N_("Water voles and insects. Birds build their nests in it."),
       N_("It gives shelter to fish and birds and adds oxygen to the water.")},
      {N_("Water lily"),
       N_("A plant with big floating leaves and white flowers. Its roots are in the mud."),
       N_("It makes its own food from sunlight, water and air."),
       N_("Snails and insect larvae nibble its leaves."),
       N_("It gives oxygen and shade. Fish lay their eggs among its stems.")},
      {N_("Green algae"), N_("The smallest plants of the pond: green threads and single cells."),
       N_("They make their own food from sunlight, water and air."),
       N_("Daphnia, snails, roach and fry."),
       N_("They are the start of the food chain: all the animals of the pond depend on them.")},
      {N_("Barrel of chemicals"),
       N_("An old barrel of chemicals that someone threw into the water. It is leaking."),
       N_("Nothing. It is not alive."),
       N_("Nobody. But its poison gets into everyone who lives in the water."),
       N_("The pond does not need it! The poison kills fish, plants and tiny animals.")},
  }};
  // TRANSLATORS: the items' names on the board, each in the room beside its
  // picture: Pike, Perch and Roach at most 7 letters, Crucian carp 14, Daphnia
  // and Water lily 10, Crayfish 15, Reeds 13, Green algae 11 on a line (two
  // lines allowed), the barrel 13.
  t.board_labels = {
      NC_("board label", "Pike"),         NC_("board label", "Perch"),
      NC_("board label", "Crucian carp"), NC_("board label", "Roach"),
      NC_("board label", "Daphnia"),      NC_("board label", "Crayfish"),
      NC_("board label", "Reeds"),        NC_("board label", "Water lily"),
      NC_("board label", "Green algae"),  NC_("board label", "Chemicals"),
  };
  t.captions = {
      {"d10.pcx", Tone::kTrouble, N_("Too few plants"),
       N_("Without water plants there is little oxygen. The fish gasp for air and have nowhere "
          "to lay their eggs.")},
      {"d11.pcx", Tone::kTrouble, N_("Too few plants"),
       N_("Daphnia need oxygen and a place to hide. Without plants they choke or are all eaten.")},
      {"d12.pcx", Tone::kTrouble, N_("Too few plants"),
       N_("Crayfish need clean water rich in oxygen. Without plants the water goes stale and "
          "they die.")},
      {"d20.pcx", Tone::kTrouble, N_("No crayfish"),
       N_("Nobody cleans the bottom. Dead remains rot, the water spoils and the fish fall ill.")},
      {"d30.pcx", Tone::kTrouble, N_("No peaceful fish"),
       N_("The pike has nobody to hunt. It grows thin and dies of hunger.")},
      {"d31.pcx", Tone::kTrouble, N_("No peaceful fish"),
       N_("The perch finds no small fish to eat. It goes hungry and dies.")},
      {"d40.pcx", Tone::kTrouble, N_("No daphnia"),
       N_("The fry have nothing to eat and die. Soon the predators have no young fish to hunt.")},
      {"d41.pcx", Tone::kTrouble, N_("No daphnia"),
       N_("Without daphnia the young fish starve. No new fish grow up in the pond.")},
      {"d50.pcx", Tone::kTrouble, N_("No algae"),
       N_("The food chain has no start. Daphnia have nothing to eat, and then all the others go "
          "hungry.")},
      {"d60.pcx", Tone::kTrouble, N_("No predators"),
       N_("Nobody hunts the fish. They multiply, eat all the food and fall ill from crowding.")},
      {"d90.pcx", Tone::kBalance, N_("Peaceful fish"),
       N_("They eat small animals and plants, and they are food for the predators.")},
      {"d91.pcx", Tone::kBalance, N_("The predator"),
       N_("It catches sick and weak fish, so the others stay healthy and not too many.")},
      {"d92.pcx", Tone::kBalance, N_("Daphnia"),
       N_("They eat algae and keep the water clear. The young fish feed on them.")},
      {"d150.pcx", Tone::kPoison, N_("Poison!"),
       N_("The chemicals from the barrel got into the water. The fish were poisoned and died.")},
  };
  t.verdicts = {
      {"res1.pcx", Tone::kBalance, N_("The pond lives!"),
       N_("Everyone has a place here. Plants give oxygen, algae feed the daphnia, daphnia feed "
          "the young fish, and the predator keeps the fish healthy.")},
      {"res2.pcx", Tone::kTrouble, N_("The pond will not survive"),
       N_("A link of the food chain is missing. Without it the community falls apart, and the "
          "pond slowly dies. Try another choice!")},
      {"res.pcx", Tone::kPoison, N_("The pond is poisoned!"),
       N_("The chemicals from the barrel killed the fish, the plants and the tiny animals. Never "
          "throw poison into water!")},
  };
  t.strips = {
      {"esk.pcx",
       N_("All seven are in!"),
       {N_("Left button or Enter"), N_("see what becomes of the pond")},
       // TRANSLATORS: declining ends this attempt: the title comes back and
       // the seven are put back on the board.
       {N_("Right button or another key"), N_("start anew at the title")}},
      {"esk1.pcx",
       N_("What happens?"),
       {N_("Left button or Enter"), N_("the next scene or the verdict")},
       {N_("Right button or Esc"), N_("straight to the verdict")}},
      {"esk2.pcx",
       N_("What next?"),
       {N_("Left button or Enter"), N_("choose seven again")},
       // TRANSLATORS: one click here ends the lesson and closes its window.
       {N_("Right button or Esc"), N_("end the lesson and close it")}},
  };
  t.spoken = EnglishSpokenTexts();
  ForEachText(t, [&](std::string& text, const char*) { t.source_of.emplace(text, text); });
  return t;
}

}  // namespace mv::artgen
