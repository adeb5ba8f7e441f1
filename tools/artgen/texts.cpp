#include "texts.h"

namespace mv::artgen {
namespace {

// U+00A0 keeps a dash on the line of the word before it.
Texts English() {
  Texts t;
  t.lesson_name = "The Living Pond";
  t.lesson_subtitle = "a lesson about the pond community";
  t.title_instruction = "Choose seven of the ten and put them into the pond. Will the pond live?";
  t.start = "Start";
  t.exit = "Exit";
  t.board_title = "Choose seven of the ten for your pond";
  t.board_hint = "Click an item. Take puts it into the pond, Help tells about it.";
  t.take = "Take";
  t.help = "Help";
  t.back = "Back";
  t.help_return = "Return";
  t.help_labels = {"What it is", "What it eats", "Who eats it", "Why the pond needs it"};
  t.pond_carry = "Move the mouse to carry the item into its place.";
  t.pond_leave = {"Left button", "leave the item here"};
  t.pond_take_back = {"Right button", "take it back to the board"};
  t.items = {{
      {"Pike", "A big predatory fish. It hides among the plants and waits for its prey.",
       "Other fish: roach, crucian carp, small perch. Frogs too.",
       "Grown pike have no enemies in the pond. Young ones are eaten by perch and herons.",
       "It catches weak and sick fish, so the others stay healthy and do not get too many."},
      {"Perch", "A striped predatory fish with a spiny fin on its back. Perch swim in groups.",
       "Fry, small fish, insect larvae and worms.", "Pike and fish-eating birds.",
       "It hunts small fish and keeps their number in check."},
      {"Crucian carp",
       "A peaceful, round, golden fish. It lives near the muddy bottom and is very hardy.",
       "Small animals (daphnia, larvae, worms) and soft parts of plants.",
       "Pike, perch and herons.",
       "It eats small animals and is food for the predators: a link of the food chain."},
      {"Roach", "A peaceful silver fish with red eyes and red fins. It swims in shoals.",
       "Algae, water plants, daphnia and insect larvae.", "Pike, perch and water birds.",
       "It is the main food of the predatory fish."},
      {"Daphnia",
       "Tiny crustaceans, as small as a grain of rice. They hop in the water, so they are "
       "called water fleas.",
       "Green algae and bacteria, which they strain out of the water.",
       "Fry (young fish), crucian carp and roach.",
       "They keep the water clear and feed the young fish."},
      {"Crayfish",
       "An animal in a hard shell, with two big claws. It lives in burrows at the bottom.",
       "Dead fish and plants, snails and worms.", "Pike, perch and otters.",
       "It cleans the bottom of dead remains, so the water does not rot."},
      {"Reeds", "A tall plant with a hard stem. It grows in thick beds along the shore.",
       "Like every green plant, it makes its own food from sunlight, water and air.",
       "Water voles and insects. Birds build their nests in it.",
       "It gives shelter to fish and birds and adds oxygen to the water."},
      {"Water lily",
       "A plant with big floating leaves and white flowers. Its roots are in the mud.",
       "It makes its own food from sunlight, water and air.",
       "Snails and insect larvae nibble its leaves.",
       "It gives oxygen and shade. Fish lay their eggs among its stems."},
      {"Green algae", "The smallest plants of the pond: green threads and single cells.",
       "They make their own food from sunlight, water and air.", "Daphnia, snails, roach and fry.",
       "They are the start of the food chain: all the animals of the pond depend on them."},
      {"Barrel of chemicals",
       "An old barrel of chemicals that someone threw into the water. It is leaking.",
       "Nothing. It is not alive.",
       "Nobody. But its poison gets into everyone who lives in the water.",
       "The pond does not need it! The poison kills fish, plants and tiny animals."},
  }};
  t.captions = {
      {"d10.pcx", Tone::kTrouble, "Too few plants",
       "Without water plants there is little oxygen. The fish gasp for air and have nowhere "
       "to lay their eggs."},
      {"d11.pcx", Tone::kTrouble, "Too few plants",
       "Daphnia need oxygen and a place to hide. Without plants they choke or are all eaten."},
      {"d12.pcx", Tone::kTrouble, "Too few plants",
       "Crayfish need clean water rich in oxygen. Without plants the water goes stale and "
       "they die."},
      {"d20.pcx", Tone::kTrouble, "No crayfish",
       "Nobody cleans the bottom. Dead remains rot, the water spoils and the fish fall ill."},
      {"d30.pcx", Tone::kTrouble, "No peaceful fish",
       "The pike has nobody to hunt. It grows thin and dies of hunger."},
      {"d31.pcx", Tone::kTrouble, "No peaceful fish",
       "The perch finds no small fish to eat. It goes hungry and dies."},
      {"d40.pcx", Tone::kTrouble, "No daphnia",
       "The fry have nothing to eat and die. Soon the predators have no young fish to hunt."},
      {"d41.pcx", Tone::kTrouble, "No daphnia",
       "Without daphnia the young fish starve. No new fish grow up in the pond."},
      {"d50.pcx", Tone::kTrouble, "No algae",
       "The food chain has no start. Daphnia have nothing to eat, and then all the others go "
       "hungry."},
      {"d60.pcx", Tone::kTrouble, "No predators",
       "Nobody hunts the fish. They multiply, eat all the food and fall ill from crowding."},
      {"d90.pcx", Tone::kBalance, "Peaceful fish",
       "They eat small animals and plants, and they are food for the predators."},
      {"d91.pcx", Tone::kBalance, "The predator",
       "It catches sick and weak fish, so the others stay healthy and not too many."},
      {"d92.pcx", Tone::kBalance, "Daphnia",
       "They eat algae and keep the water clear. The young fish feed on them."},
      {"d150.pcx", Tone::kPoison, "Poison!",
       "The chemicals from the barrel got into the water. The fish were poisoned and died."},
  };
  t.verdicts = {
      {"res1.pcx", Tone::kBalance, "The pond lives!",
       "Everyone has a place here. Plants give oxygen, algae feed the daphnia, daphnia feed "
       "the young fish, and the predator keeps the fish healthy."},
      {"res2.pcx", Tone::kTrouble, "The pond will not survive",
       "A link of the food chain is missing. Without it the community falls apart, and the "
       "pond slowly dies. Try another choice!"},
      {"res.pcx", Tone::kPoison, "The pond is poisoned!",
       "The chemicals from the barrel killed the fish, the plants and the tiny animals. Never "
       "throw poison into water!"},
  };
  t.strips = {
      {"esk.pcx",
       "All seven are in!",
       {"Left button or Enter", "see what becomes of the pond"},
       {"Right button or Esc", "choose again"}},
      {"esk1.pcx",
       "What happens?",
       {"Left button or Enter", "next"},
       {"Right button or Esc", "straight to the verdict"}},
      {"esk2.pcx",
       "What next?",
       {"Left button or Enter", "try again"},
       {"Right button or Esc", "leave the lesson"}},
  };
  return t;
}

Texts Russian() {
  Texts t;
  t.lesson_name = "Живой пруд";
  t.lesson_subtitle = "урок о сообществе пруда";
  t.title_instruction = "Выбери семь из десяти и посели их в пруд. Будет ли пруд жить?";
  t.start = "Начать";
  t.exit = "Выход";
  t.board_title = "Выбери семь из десяти для своего пруда";
  t.board_hint = "Щёлкни по предмету. «Взять»\u00A0— в пруд, «Справка»\u00A0— рассказ о нём.";
  t.take = "Взять";
  t.help = "Справка";
  t.back = "Назад";
  t.help_return = "Вернуться";
  t.help_labels = {"Что это", "Чем питается", "Кто это ест", "Роль в пруду"};
  t.pond_carry = "Веди предмет мышью на его место.";
  t.pond_leave = {"Левая кнопка", "оставить предмет здесь"};
  t.pond_take_back = {"Правая кнопка", "вернуть его на доску"};
  t.items = {{
      {"Щука", "Крупная хищная рыба. Она прячется в зарослях и подстерегает добычу.",
       "Другими рыбами: плотвой, карасями, мелкими окунями. Ловит и лягушек.",
       "У взрослой щуки в пруду врагов нет. Молодых щучек едят окуни и цапли.",
       "Ловит слабых и больных рыб, поэтому остальные здоровы и их не становится слишком "
       "много."},
      {"Окунь", "Полосатая хищная рыба с колючим плавником на спине. Окуни плавают стайками.",
       "Мальками, мелкой рыбой, личинками насекомых и червями.", "Щуки и рыбоядные птицы.",
       "Охотится на мелкую рыбу и не даёт ей слишком размножиться."},
      {"Карась", "Мирная рыба, круглая и золотистая. Живёт у илистого дна и очень вынослива.",
       "Мелкими животными (дафниями, личинками, червями) и мягкими частями растений.",
       "Щуки, окуни и цапли.",
       "Ест мелких животных и сам служит пищей хищникам: это звено цепи питания."},
      {"Плотва", "Мирная серебристая рыбка с красными глазами и плавниками. Держится стаями.",
       "Водорослями, водными растениями, дафниями и личинками насекомых.",
       "Щуки, окуни и водоплавающие птицы.", "Главная пища хищных рыб."},
      {"Дафнии",
       "Крошечные рачки размером с рисовое зёрнышко. Они прыгают в воде, поэтому их зовут "
       "водяными блохами.",
       "Зелёными водорослями и бактериями: дафнии процеживают воду.", "Мальки, караси и плотва.",
       "Очищают воду и кормят молодь рыб."},
      {"Речной рак", "Животное в твёрдом панцире, с двумя большими клешнями. Живёт в норах на дне.",
       "Мёртвыми рыбами и остатками растений, улитками и червями.", "Щуки, окуни и выдры.",
       "Очищает дно от мёртвых остатков, и вода не загнивает."},
      {"Тростник", "Высокое растение с твёрдым стеблем. Растёт густыми зарослями у берега.",
       "Как всякое зелёное растение, сам делает себе пищу из света, воды и воздуха.",
       "Водяные полёвки и насекомые. В зарослях гнездятся птицы.",
       "Даёт укрытие рыбам и птицам и насыщает воду кислородом."},
      {"Кувшинка", "Растение с большими плавающими листьями и белыми цветами. Корни сидят в иле.",
       "Сама делает себе пищу из света, воды и воздуха.",
       "Её листья грызут улитки и личинки насекомых.",
       "Даёт кислород и тень. Среди её стеблей рыбы мечут икру."},
      {"Зелёные водоросли", "Самые мелкие растения пруда: зелёные нити и одиночные клетки.",
       "Сами делают себе пищу из света, воды и воздуха.", "Дафнии, улитки, плотва и мальки.",
       "С них начинается цепь питания: от них зависят все животные пруда."},
      {"Бочка с ядохимикатами",
       "Старая бочка с ядохимикатами, которую кто-то бросил в воду. Она протекает.",
       "Ничем: она не живая.", "Никто. Но её яд попадает в каждого, кто живёт в воде.",
       "Пруду она не нужна! Яд убивает рыб, растения и мелких животных."},
  }};
  t.captions = {
      {"d10.pcx", Tone::kTrouble, "Мало растений",
       "Без водных растений в воде мало кислорода. Рыбам трудно дышать и негде метать икру."},
      {"d11.pcx", Tone::kTrouble, "Мало растений",
       "Дафниям нужны кислород и укрытие. Без растений они задыхаются или их всех съедают."},
      {"d12.pcx", Tone::kTrouble, "Мало растений",
       "Раку нужна чистая вода, богатая кислородом. Без растений вода портится, и раки "
       "гибнут."},
      {"d20.pcx", Tone::kTrouble, "Нет раков",
       "Некому чистить дно. Мёртвые остатки гниют, вода портится, и рыбы болеют."},
      {"d30.pcx", Tone::kTrouble, "Нет мирных рыб",
       "Щуке некого ловить. Она худеет и погибает от голода."},
      {"d31.pcx", Tone::kTrouble, "Нет мирных рыб",
       "Окуню нечего есть: мелкой рыбы нет. Он голодает и гибнет."},
      {"d40.pcx", Tone::kTrouble, "Нет дафний",
       "Малькам нечего есть, и они гибнут. Скоро хищникам некого будет ловить."},
      {"d41.pcx", Tone::kTrouble, "Нет дафний",
       "Без дафний мальки голодают. В пруду не подрастают новые рыбы."},
      {"d50.pcx", Tone::kTrouble, "Нет водорослей",
       "У цепи питания нет начала. Дафниям нечего есть, а за ними голодают и все остальные."},
      {"d60.pcx", Tone::kTrouble, "Нет хищников",
       "Рыб никто не ловит. Они размножаются, съедают всю пищу и болеют от тесноты."},
      {"d90.pcx", Tone::kBalance, "Мирные рыбы",
       "Едят мелких животных и растения и сами служат пищей хищникам."},
      {"d91.pcx", Tone::kBalance, "Хищник",
       "Ловит больных и слабых рыб. Остальные здоровы, и их не становится слишком много."},
      {"d92.pcx", Tone::kBalance, "Дафнии",
       "Едят водоросли, и вода остаётся чистой. Ими кормятся мальки."},
      {"d150.pcx", Tone::kPoison, "Яд!",
       "Ядохимикаты из бочки попали в воду. Рыбы отравились и погибли."},
  };
  t.verdicts = {
      {"res1.pcx", Tone::kBalance, "Пруд живёт!",
       "У каждого здесь своё место. Растения дают кислород, водоросли кормят дафний, дафнии\u00A0— "
       "мальков, а хищник следит, чтобы рыбы были здоровы."},
      {"res2.pcx", Tone::kTrouble, "Пруд не выживет",
       "В цепи питания не хватает звена. Без него сообщество распадается, и пруд постепенно "
       "гибнет. Попробуй выбрать иначе!"},
      {"res.pcx", Tone::kPoison, "Пруд отравлен!",
       "Ядохимикаты из бочки погубили рыб, растения и мелких животных. Никогда не бросай яд в "
       "воду!"},
  };
  t.strips = {
      {"esk.pcx",
       "Все семь в пруду!",
       {"Левая кнопка или Enter", "узнать, что станет с прудом"},
       {"Правая кнопка или Esc", "выбрать заново"}},
      {"esk1.pcx",
       "Что происходит?",
       {"Левая кнопка или Enter", "дальше"},
       {"Правая кнопка или Esc", "сразу к итогу"}},
      {"esk2.pcx",
       "Что дальше?",
       {"Левая кнопка или Enter", "попробовать ещё раз"},
       {"Правая кнопка или Esc", "выйти из урока"}},
  };
  return t;
}

}  // namespace

const Texts& TextsFor(Language language) {
  static const Texts english = English();
  static const Texts russian = Russian();
  return language == Language::kRussian ? russian : english;
}

}  // namespace mv::artgen
