#include "frontend/interactive/messages.h"

#include <cstddef>

namespace mv::messages {
struct Entry {
  const char* language;
  const char* id;
  const char* text;
};
// In the table the build makes from po/messages.
extern const Entry kEntries[];
extern const std::size_t kEntryCount;
}  // namespace mv::messages

namespace mv {

namespace {

const char* Find(std::string_view lang, std::string_view id) {
  for (std::size_t i = 0; i < messages::kEntryCount; ++i) {
    const messages::Entry& e = messages::kEntries[i];
    if (lang == e.language && id == e.id) return e.text;
  }
  return nullptr;
}

}  // namespace

std::string Message(std::string_view lang, std::string_view id,
                    std::initializer_list<MessageField> fields) {
  const char* found = Find(lang, id);
  if (!found) found = Find("en", id);
  std::string text = found ? found : std::string(id);
  for (const auto& [name, value] : fields) {
    const std::string field = "{" + std::string(name) + "}";
    for (size_t at = text.find(field); at != std::string::npos;
         at = text.find(field, at + value.size()))
      text.replace(at, field.size(), value);
  }
  return text;
}

}  // namespace mv
