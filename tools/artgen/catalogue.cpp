/*
 * Loads a .po file into a map from context and English text to translation, then swaps a set of
 * texts through that map. While the library parses, its callbacks add faults to a list that Read
 * lends them through a global pointer, so only one read may run at a time. Read accepts a file
 * only when that list is empty and the header declares UTF-8. Translate then looks up each text
 * and notes the ones it misses.
 */
#include "catalogue.h"

#include <gettext-po.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace mv::artgen {
namespace {

// libgettextpo reports through plain C callbacks; the faults of the one read
// in progress are gathered here.
std::vector<std::string>* g_faults = nullptr;

// A line of size_t(-1) is the library's mark for no known line, and then the file name stands
// alone.
std::string Place(const char* filename, size_t line) {
  std::string place = filename ? filename : "";
  if (line != size_t(-1)) place += ":" + std::to_string(line);
  return place;
}

void Fault(int severity, const std::string& text) {
  if (g_faults) g_faults->push_back(text);
  // A fatal report must not return to the library.
  if (severity == PO_SEVERITY_FATAL_ERROR) {
    // Exiting here means Read never gets to report the gathered list, so the text is printed at
    // once.
    std::fprintf(stderr, "artgen: %s\n", text.c_str());
    std::exit(1);
  }
}

void OnError(int severity, po_message_t, const char* filename, size_t line, size_t, int,
             const char* text) {
  if (severity == PO_SEVERITY_WARNING) return;
  Fault(severity, Place(filename, line) + ": " + (text ? text : ""));
}

// Called for a fault that involves two messages. Only the first one's place is given, but both
// texts are kept.
void OnError2(int severity, po_message_t, const char* filename1, size_t line1, size_t, int,
              const char* text1, po_message_t, const char*, size_t, size_t, int,
              const char* text2) {
  if (severity == PO_SEVERITY_WARNING) return;
  Fault(severity,
        Place(filename1, line1) + ": " + (text1 ? text1 : "") + " " + (text2 ? text2 : ""));
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// po_file_t is itself a pointer, hence the remove_pointer_t where the unique_ptr is declared.
struct PoFileDeleter {
  void operator()(po_file_t file) const { po_file_free(file); }
};

}  // namespace

Catalogue Catalogue::Read(const std::string& path) {
  std::vector<std::string> faults;
  g_faults = &faults;
  const po_xerror_handler handler{OnError, OnError2};
  std::unique_ptr<std::remove_pointer_t<po_file_t>, PoFileDeleter> file(
      po_file_read(path.c_str(), &handler));
  // Reset before either throw below, so the global never points at a list that has gone out of
  // scope.
  g_faults = nullptr;
  if (!file) throw std::runtime_error("cannot read the catalogue " + path);
  if (!faults.empty()) {
    std::string message = "the catalogue " + path + " is not well formed:";
    for (const std::string& fault : faults) message += "\n  " + fault;
    throw std::runtime_error(message);
  }

  // The fonts are set from UTF-8, so that is what a catalogue must hold.
  // Both the header and its field come freshly allocated, though the header
  // is declared const.
  std::string charset;
  if (const char* header = po_file_domain_header(file.get(), nullptr)) {
    if (char* content_type = po_header_field(header, "Content-Type")) {
      const std::string field = Lower(content_type);
      std::free(content_type);
      // "text/plain; charset=UTF-8" is in lower case by now; the match is at 12, so the text from
      // 20 on, "utf-8", is kept. With no header or no such field the charset stays empty and the
      // check below fails.
      const size_t at = field.find("charset=");
      if (at != std::string::npos) charset = field.substr(at + 8);
    }
    std::free(const_cast<char*>(header));
  }
  charset.erase(std::remove_if(charset.begin(), charset.end(),
                               [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                charset.end());
  if (charset != "utf-8")
    throw std::runtime_error("the catalogue " + path + " must declare charset=UTF-8, not \"" +
                             charset + "\"");

  Catalogue catalogue;
  po_message_iterator_t iterator = po_message_iterator(file.get(), nullptr);
  while (po_message_t message = po_next_message(iterator)) {
    const char* id = po_message_msgid(message);
    const char* text = po_message_msgstr(message);
    // The header entry has an empty id, and an empty text means not yet translated; neither may
    // enter the map.
    if (!id || !*id || !text || !*text) continue;
    if (po_message_is_obsolete(message) || po_message_is_fuzzy(message)) continue;
    const char* context = po_message_msgctxt(message);
    // A message without a context is stored under "", so Find must be given "" to reach it.
    catalogue.messages_[{context ? context : "", id}] = text;
  }
  po_message_iterator_free(iterator);
  return catalogue;
}

// The pointer leads into the map, so it is good only while the catalogue lives.
const std::string* Catalogue::Find(const std::string& context, const std::string& id) const {
  const auto found = messages_.find({context, id});
  return found == messages_.end() ? nullptr : &found->second;
}

Texts Translate(const Texts& english, const std::string& language, const Catalogue& catalogue,
                std::vector<MessageKey>& untranslated) {
  Texts texts = english;
  texts.language = language;
  texts.source_of.clear();
  ForEachText(texts, [&](std::string& text, const char* context) {
    // The key copies the English text before the next lines overwrite it, since source_of needs it
    // afterwards.
    const MessageKey key{context, text};
    if (const std::string* translation = catalogue.Find(key.context, key.id)) {
      text = *translation;
    } else if (std::find(untranslated.begin(), untranslated.end(), key) == untranslated.end()) {
      // The list is added to, not cleared, so calls that share one list also share the check for
      // repeats.
      untranslated.push_back(key);
    }
    texts.source_of.emplace(text, key.id);
  });
  return texts;
}

}  // namespace mv::artgen
