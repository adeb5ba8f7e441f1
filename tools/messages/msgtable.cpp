// msgtable: the program's own messages (po/messages) turned into what the
// programs read: a C++ table for the native program and a JSON file for the
// page. English comes from the template, each language from its catalogue;
// a message a catalogue lacks, or has only fuzzy, stays English.
//
//   msgtable TEMPLATE.pot OUT.cpp OUT.json [LANG=CATALOGUE.po ...]
#include <gettext-po.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The gettext catalogue reader keeps each message's context until the
// process ends; a leak checker built in is told so, also during the build.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgettextpo.so\n";
}

namespace {

// id (the message's context) -> text
using Texts = std::map<std::string, std::string>;

std::vector<std::string> g_faults;

void OnError(int severity, po_message_t, const char* file, size_t line, size_t, int,
             const char* text) {
  if (severity == PO_SEVERITY_WARNING) return;
  g_faults.push_back(std::string(file ? file : "") + ":" + std::to_string(line) + ": " +
                     (text ? text : ""));
  if (severity == PO_SEVERITY_FATAL_ERROR) {
    std::fprintf(stderr, "msgtable: %s\n", g_faults.back().c_str());
    std::exit(1);
  }
}
void OnError2(int severity, po_message_t m, const char* file, size_t line, size_t c, int e,
              const char* text, po_message_t, const char*, size_t, size_t, int, const char*) {
  OnError(severity, m, file, line, c, e, text);
}

[[noreturn]] void Stop(const std::string& why) {
  std::fprintf(stderr, "msgtable: %s\n", why.c_str());
  std::exit(1);
}

// Every message of the file by its context: its msgid (english) or its
// translation (the catalogue's msgstr, when present and not fuzzy).
Texts Read(const std::string& path, bool english) {
  const po_xerror_handler handler{OnError, OnError2};
  g_faults.clear();
  std::unique_ptr<std::remove_pointer_t<po_file_t>, void (*)(po_file_t)> file(
      po_file_read(path.c_str(), &handler), po_file_free);
  if (!file) Stop("cannot read " + path);
  if (!g_faults.empty()) Stop(g_faults.front());
  Texts texts;
  po_message_iterator_t it = po_message_iterator(file.get(), nullptr);
  while (po_message_t m = po_next_message(it)) {
    const char* id = po_message_msgid(m);
    if (!id || !*id || po_message_is_obsolete(m)) continue;
    const char* context = po_message_msgctxt(m);
    if (!context || !*context) Stop(path + ": the message \"" + id + "\" has no msgctxt (its name)");
    const char* text = english ? id : po_message_msgstr(m);
    if (!english && (!text || !*text || po_message_is_fuzzy(m))) continue;
    texts[context] = text;
  }
  po_message_iterator_free(it);
  return texts;
}

std::set<std::string> Fields(const std::string& text) {
  static const std::regex field(R"(\{[a-z_]+\})");
  std::set<std::string> found;
  for (std::sregex_iterator i(text.begin(), text.end(), field), end; i != end; ++i)
    found.insert(i->str());
  return found;
}

std::string CString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {  // no trigraphs
      out += char(c);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
  }
  return out + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

void Write(const std::string& path, const std::string& content) {
  // Unchanged output keeps its time, so what depends on it is not rebuilt.
  std::ifstream old(path, std::ios::binary);
  std::stringstream was;
  was << old.rdbuf();
  if (old && was.str() == content) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out.flush()) Stop("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Stop("usage: msgtable TEMPLATE.pot OUT.cpp OUT.json [LANG=CATALOGUE.po ...]");
  std::map<std::string, Texts> languages;
  const Texts english = Read(argv[1], true);
  languages["en"] = english;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) Stop("not LANG=CATALOGUE: " + arg);
    const std::string lang = arg.substr(0, eq), path = arg.substr(eq + 1);
    Texts texts = Read(path, false);
    for (const auto& [id, text] : texts) {
      const auto source = english.find(id);
      if (source == english.end()) Stop(path + ": \"" + id + "\" is not a message of " + argv[1]);
      if (Fields(text) != Fields(source->second))
        Stop(path + ": \"" + id + "\" must keep the fields in braces of the English text");
    }
    for (const auto& [id, text] : english) texts.emplace(id, text);  // the rest stays English
    languages[lang] = std::move(texts);
  }

  std::string cpp =
      "// Made by msgtable from po/messages; edit the catalogues, not this file.\n"
      "#include <cstddef>\n\nnamespace mv::messages {\n\n"
      "struct Entry {\n  const char* language;\n  const char* id;\n  const char* text;\n};\n\n"
      "extern const Entry kEntries[];\nextern const std::size_t kEntryCount;\n\n"
      "const Entry kEntries[] = {\n";
  std::string json = "{\n";
  size_t count = 0;
  for (const auto& [lang, texts] : languages) {
    json += std::string(json.size() > 2 ? ",\n" : "") + "  " + JsonString(lang) + ": {\n";
    bool first = true;
    for (const auto& [id, text] : texts) {
      cpp += "    {" + CString(lang) + ", " + CString(id) + ", " + CString(text) + "},\n";
      json += std::string(first ? "" : ",\n") + "    " + JsonString(id) + ": " + JsonString(text);
      first = false;
      ++count;
    }
    json += "\n  }";
  }
  cpp += "};\nconst std::size_t kEntryCount = " + std::to_string(count) + ";\n\n}  // namespace mv::messages\n";
  json += "\n}\n";
  Write(argv[2], cpp);
  Write(argv[3], json);
  return 0;
}
