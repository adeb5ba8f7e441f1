#pragma once
// The program's own messages (a dialog of the window, a sentence of the
// page), in the language of the picture set shown. They come from the
// catalogues in po/messages, made into a table by the build.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace mv {

using MessageField = std::pair<std::string_view, std::string_view>;

// The message named id in lang, English when lang has none, each "{name}"
// of fields filled in; the id itself when no such message exists.
std::string Message(std::string_view lang, std::string_view id,
                    std::initializer_list<MessageField> fields = {});

}  // namespace mv
