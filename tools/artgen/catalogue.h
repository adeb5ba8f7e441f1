#pragma once
// A gettext message catalogue (a .po file), read with GNU gettext's own
// libgettextpo, and the lesson's texts translated through it.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "texts.h"

namespace mv::artgen {

class Catalogue {
 public:
  // Throws std::runtime_error naming the file (and the line of each fault)
  // when it cannot be read, is not well formed or is not in UTF-8.
  static Catalogue Read(const std::string& path);

  // The translation of (context, id); nullptr when the catalogue has none, or
  // only a fuzzy one.
  const std::string* Find(const std::string& context, const std::string& id) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string> messages_;
};

// A message as the catalogue names it.
struct MessageKey {
  std::string context;
  std::string id;
  bool operator==(const MessageKey&) const = default;
};

// The English texts in the catalogue's language. Each message the catalogue
// does not translate stays English and is listed in `untranslated`, once.
Texts Translate(const Texts& english, const std::string& language, const Catalogue& catalogue,
                std::vector<MessageKey>& untranslated);

}  // namespace mv::artgen
