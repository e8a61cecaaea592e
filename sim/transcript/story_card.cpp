/*
 * Turns one item card, given as JSON, into a heading step, a padded table and up to two closing
 * lines. ItemCard first turns the rows into strings, then measures the columns and writes them,
 * since a width is known only once the last row is built. The translator's texts decide both
 * whether the table has its English column and whether the closing line quotes a special-item
 * label.
 */
#include "transcript/story_card.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace sim::story {
namespace {

const char* KindOfType(std::uint64_t type) {
  static const std::map<std::uint64_t, const char*> kTypes = {
      {29, "armor"},      {30, "book"}, {35, "misc item"}, {43, "weapon"},
      {44, "ammunition"}, {47, "key"},  {48, "aid item"},  {50, "note"}};
  auto found = kTypes.find(type);
  return found == kTypes.end() ? "item" : found->second;
}

// The label the widget gives a damage or resistance row (docs/widget.md): by
// damage type 0 to 5, any other the plain "Damage" / "Resistance".
std::string DamageLabel(std::uint64_t type, bool armor) {
  // The position in kNames is the damage type, so the order matters and the bound 6 has to match
  // the array's length. Type 4 with armor set gives $LW_RES_FIRE; type 9 without it gives
  // $LW_DMG_OTHER.
  static const char* const kNames[] = {"PHYSICAL", "ENERGY", "RADIATION", "POISON", "FIRE", "CRYO"};
  return std::string(armor ? "$LW_RES_" : "$LW_DMG_") + (type < 6 ? kNames[type] : "OTHER");
}

// What the player reads for a label: a "$" key's text from the translator
// (the key itself shows when it has none), any other name as it stands.
std::string InEnglish(const std::string& label, const std::map<std::string, std::string>& texts) {
  if (label.empty() || label[0] != '$') return label;
  auto found = texts.find(label);
  return found == texts.end() ? label + " (no text)" : found->second;
}

// The special-item label the widget puts beside the heading (docs/widget.md).
std::string SpecialLabel(bool quest, bool skillBook, bool read) {
  // The order is the precedence: a quest item that is also a read skill book is labelled as a
  // quest item. The empty string means no label, which ItemCard tests for.
  if (quest) return "$LW_QUEST_ITEM";
  if (skillBook) return read ? "$LW_SKILL_BOOK_READ" : "$LW_SKILL_BOOK_NEW";
  return read ? "$LW_BOOK_READ" : "";
}

}  // namespace

void ItemCard(Out& out, const std::string& lead, const Json& rows, const Json& info,
              const std::map<std::string, std::string>& texts) {
  std::string heading = lead;
  if (const Json* type = MemberOf(info, "type")) {
    std::uint64_t code = type->value("value", Json(0)).get<std::uint64_t>();
    heading += std::string(": ") + KindOfType(code) + " (type " + std::to_string(code) + ")";
  }
  if (const Json* formId = MemberOf(info, "formID"))
    heading += ", form " + Hex(formId->value("value", Json(0)).get<std::uint64_t>(), 8);
  out.Step(heading);
  bool english = !texts.empty();
  std::vector<std::vector<std::string>> table;
  if (english)
    table.push_back({"row", "key", "in English", "value", "also"});
  else
    table.push_back({"row", "key", "value", "also"});
  std::size_t number = 0;
  for (const Json& row : rows["elements"]) {
    std::string key, label, value, magnitude, also;
    bool hasValue = false, armor = false;
    // Optional, because damage type 0 is a real type and must not look like a row without one.
    std::optional<std::uint64_t> damageType;
    for (const Json& member : row.value("members", Json::array())) {
      std::string name = member.value("name", Json("")).get<std::string>();
      if (name == "key") {
        key = label = Short(member);
      } else if (name == "value") {
        value = Short(member);
        hasValue = true;
      } else if (name == "damageType") {
        damageType = member.value("value", Json(0)).get<std::uint64_t>();
      } else if (name == "magnitude") {
        // Held back until the row is complete: it fills the value column when the row has no value
        // member, and otherwise joins the last column, as in "magnitude 5".
        magnitude = Short(member);
      } else if (member.value("kind", Json("")) == "Bool") {
        bool on = member.value("value", false);
        armor = armor || (name == "isArmor" && on);
        also += (also.empty() ? "" : ", ") + std::string(on ? "" : "not ") + name;
      } else {
        also += (also.empty() ? "" : ", ") + name + " " + Short(member);
      }
    }
    // Done after the loop because isArmor may come later among the members than damageType, and
    // the label needs both. It replaces whatever a key member set.
    if (damageType) {
      key = "damage type " + std::to_string(*damageType);
      label = DamageLabel(*damageType, armor);
    }
    // An effect row has no value: its magnitude stands in that column.
    if (!hasValue && !magnitude.empty())
      value = magnitude;
    else if (!magnitude.empty())
      also += (also.empty() ? "" : ", ") + std::string("magnitude ") + magnitude;
    if (english)
      table.push_back({std::to_string(++number), key, InEnglish(label, texts), value, also});
    else
      table.push_back({std::to_string(++number), key, value, also});
  }
  // Sized from the heading row, so the other rows must have as many cells as it has; testing the
  // same english flag for both keeps that true. With no rows the heading is still printed.
  std::vector<std::size_t> widths(table[0].size(), 0);
  for (const auto& row : table)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  for (const auto& row : table) {
    // The last column is not padded, and trailing spaces are cut: a row whose last cell is empty
    // ends in " |".
    std::string line = "      ";
    for (std::size_t i = 0; i < row.size(); ++i)
      line += (i ? " | " : "") + (i + 1 < row.size() ? Pad(row[i], widths[i]) : row[i]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.Line(line);
  }
  // The card's other members: the special-item flags, the description.
  std::string more;
  bool quest = false, skillBook = false, read = false;
  for (const Json& member : info.value("members", Json::array())) {
    std::string name = member.value("name", Json("")).get<std::string>();
    if (name == "type" || name == "formID" || name == "briefItemInfo") continue;
    bool on = member.value("kind", Json("")) == "Bool" && member.value("value", false);
    quest = quest || (name == "isQuestItem" && on);
    skillBook = skillBook || (name == "isSkillBook" && on);
    read = read || (name == "isRead" && on);
    more += (more.empty() ? "" : ", ") + (member.value("kind", Json("")) == "Bool"
                                              ? std::string(on ? "" : "not ") + name
                                              : name + " \"" + Short(member) + "\"");
  }
  std::string special = SpecialLabel(quest, skillBook, read);
  // A label needs one of the three flags set, and a set flag has already put its name in more, so
  // the "; " never comes first.
  if (english && !special.empty())
    more += "; the special-item label reads \"" + InEnglish(special, texts) + "\"";
  if (!more.empty()) out.Line("      the card also says: " + more);
  if (const Json* brief = MemberOf(info, "briefItemInfo")) {
    std::string parts;
    for (const Json& member : brief->value("members", Json::array()))
      parts += (parts.empty() ? "" : ", ") + member.value("name", Json("")).get<std::string>() +
               " " + Short(member);
    out.Line("      brief item information: " + parts);
  }
}

}  // namespace sim::story
