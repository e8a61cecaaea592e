/*
 * Turns records about data files, messages, resource streams, translator lookups and heap refusals
 * into sentences of the story. TellTranslation picks a branch by `kind`, reads the record's first
 * member as the subject, and returns false when no branch takes the record. Translation tables go
 * on to Translations, which words them by comparison with the table told before. Memory carries
 * that table and the counts of message 10 from call to call, so records have to be told in the
 * order they happened.
 */
#include "transcript/story_families.h"

namespace sim::story {
namespace {

// Only the message the plugin listens for has words; the others keep their number.
std::string MessageName(const Json& type) { return type == 10 ? "the game's data is ready" : ""; }

// A table this long is told in one line; a short one entry by entry.
constexpr std::size_t kListedEntries = 12;

// Chooses one of five wordings: unchanged after a repeated message, unchanged, long and changed,
// long and first, or short and listed in full.
void Translations(Out& out, Memory& memory, const Json& head) {
  const Json& entries = head.value("entries", Json::array());
  // Entries that are not pairs are left out and a repeated key keeps its last text here, so this
  // can be smaller than `entries`: [["A","x"],["A","y"],["B"]] has three entries but gives one
  // text, A = y.
  std::map<std::string, std::string> texts;
  for (const Json& entry : entries)
    if (entry.is_array() && entry.size() == 2) texts[Compact(entry[0])] = Compact(entry[1]);
  std::string shape = "capacity " + Text(head, "capacity") + ", " + Text(head, "free") + " free";
  bool first = !memory.table.has_value();
  // Compares the raw arrays, order included. The same pairs in another order therefore count as a
  // change, and a long table then reports 0 added, 0 replaced, 0 gone.
  bool same = !first && *memory.table == entries;
  // Taken and zeroed before the branches, so the next table starts counting afresh whichever
  // wording is used here.
  int messages = memory.dataReadySinceTable;
  memory.dataReadySinceTable = 0;

  // Must stand before the plain `same` branch, which would otherwise swallow it. It needs message
  // 10 since the last table and at least two in all, and the flag lets the explanation appear once
  // per Memory.
  if (same && messages > 0 && memory.dataReadyMessages >= 2 && !memory.secondMessageTold) {
    memory.secondMessageTold = true;
    out.Step("The translator's table is as it was, " + Count(texts.size(), "text") +
             ": the plugin read its file again, but every key was already in the table and a "
             "key keeps its first text, so the second message changes nothing.");
  } else if (same) {
    out.Step("The translator's table is as it was, " + Count(texts.size(), "text") + ".");
  } else if (!first && entries.size() > kListedEntries) {
    // What changed, so that a reading which changed the table shows it.
    std::size_t added = 0, replaced = 0, gone = 0;
    // From {A:1, B:2} to {A:1, B:3, C:4}, C is added and B replaced; the loop below finds keys
    // that exist only in the old table.
    for (const auto& [key, text] : texts) {
      auto before = memory.texts.find(key);
      if (before == memory.texts.end())
        ++added;
      else if (before->second != text)
        ++replaced;
    }
    for (const auto& [key, text] : memory.texts) gone += texts.count(key) == 0;
    out.Step("The translator's table changed: " + Count(added, "text") + " added, " +
             std::to_string(replaced) + " replaced, " + std::to_string(gone) + " gone; it holds " +
             Count(texts.size(), "text") + " (" + shape + ").");
  } else if (entries.size() > kListedEntries) {
    // Reached only by a first table, since a long changed one was taken above.
    out.Step("The translator's table now holds " + Count(texts.size(), "text") + " (" + shape +
             "); the item cards below show each key's text beside it.");
  } else {
    // A short table is listed whole even when it changed, without a comparison. The count covers
    // all entries, while the lines below skip those that are not pairs.
    out.Step("The translator's table has " + shape + ", and " +
             Count(static_cast<long long>(entries.size()), "entry") +
             (entries.empty() ? "." : ":"));
    for (const Json& entry : entries)
      if (entry.is_array() && entry.size() == 2)
        out.Line("      " + Compact(entry[0]) + " = \"" + Compact(entry[1]) + "\"");
  }
  // Stored last because the comparison above still needs the previous table; `texts` is moved from
  // and must not be read afterwards.
  memory.table = entries;
  memory.texts = std::move(texts);
}

}  // namespace

bool TellTranslation(Out& out, Memory& memory, const std::string& kind, const Json& record) {
  // Json keeps members in insertion order, so this is the member written first. The record must
  // have at least one member.
  const Json& head = record.begin().value();
  if (kind == "data-file") {
    std::string size = Count(record.value("bytes", Json(0)).get<long long>(), "byte");
    if (record.value("shipped", false))
      out.Step("The game's Data folder holds " + Compact(head) + " as the archive ships it (" +
               size + ").");
    else
      out.Step("The game's Data folder gets " + Compact(head) + " (" + size + ")" +
               (record.value("unreadable", false) ? ", which cannot be read." : "."));
  } else if (kind == "message") {
    std::string sender = Text(record, "sender", "F4SE");
    std::string name = MessageName(head);
    // Leaves before the counters, so messages without words do not affect how the next table is
    // told.
    if (name.empty()) {
      out.Step(sender + " sends message " + Compact(head) + ".");
      return true;
    }
    ++memory.dataReadySinceTable;
    // Only the second message gets the "again" wording; a third falls back to the plain sentence.
    // Unlike the counter above, this one is not reset by a table.
    if (++memory.dataReadyMessages == 2)
      out.Step(sender + " says again that " + name + " (message " + Compact(head) +
               "): F4SE sends this message twice, before the game's data loads and after.");
    else
      out.Step(sender + " says " + name + " (message " + Compact(head) + ").");
  } else if (kind == "resource-stream") {
    out.Step("The plugin opens " + Compact(head) + " in Data through the game's resource stream: " +
             (record.value("found", false) ? "found." : "it is not there."));
  } else if (kind == "translate") {
    if (record.contains("text"))
      out.Step("The translator reads " + Compact(head) + " as \"" + Text(record, "text") + "\".");
    else
      out.Step("The translator has no text for " + Compact(head) + ".");
  } else if (kind == "translations" && head.is_object()) {
    // The object check in the condition matters because reading "entries" from anything else would
    // throw; such a record falls through to `return false`.
    Translations(out, memory, head);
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
