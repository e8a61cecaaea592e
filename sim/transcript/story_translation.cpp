#include "transcript/story_families.h"

namespace sim::story {
namespace {

// Only the message the plugin listens for has words; the others keep their number.
std::string MessageName(const Json& type) { return type == 10 ? "the game's data is ready" : ""; }

}  // namespace

bool TellTranslation(Out& out, const std::string& kind, const Json& record) {
  const Json& head = record.begin().value();
  if (kind == "data-file") {
    out.Step("The game's Data folder gets " + Compact(head) + " (" +
             Count(record.value("bytes", Json(0)).get<long long>(), "byte") + ")" +
             (record.value("unreadable", false) ? ", which cannot be read." : "."));
  } else if (kind == "message") {
    std::string sender = Text(record, "sender", "F4SE");
    std::string name = MessageName(head);
    out.Step(name.empty() ? sender + " sends message " + Compact(head) + "."
                          : sender + " says " + name + " (message " + Compact(head) + ").");
  } else if (kind == "resource-stream") {
    out.Step("The plugin opens " + Compact(head) + " in Data through the game's resource stream: " +
             (record.value("found", false) ? "found." : "it is not there."));
  } else if (kind == "translate") {
    if (record.contains("text"))
      out.Step("The translator reads " + Compact(head) + " as \"" + Text(record, "text") + "\".");
    else
      out.Step("The translator has no text for " + Compact(head) + ".");
  } else if (kind == "translations" && head.is_object()) {
    const Json& entries = head.value("entries", Json::array());
    out.Step("The translator's table has capacity " + Text(head, "capacity") + ", " +
             Text(head, "free") + " free, and " +
             Count(static_cast<long long>(entries.size()), "entry") +
             (entries.empty() ? "." : ":"));
    for (const Json& entry : entries)
      if (entry.is_array() && entry.size() == 2)
        out.Line("      " + Compact(entry[0]) + " = \"" + Compact(entry[1]) + "\"");
  } else if (kind == "heap-refused") {
    out.Step("The game heap refuses " + Compact(head) + ".");
  } else if (kind == "refuse-allocation" && head.is_object()) {
    out.Step("The game heap will refuse the allocation after the next " + Text(head, "after", "0") +
             ".");
  } else if (kind == "translator" && head.is_object()) {
    out.Step("The game's translator is set up: " + (head.empty() ? "as usual" : Compact(head)) +
             ".");
  } else {
    return false;
  }
  return true;
}

}  // namespace sim::story
