#include "transcript/story_card.h"

#include <algorithm>
#include <map>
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

}  // namespace

void ItemCard(Out& out, const std::string& lead, const Json& rows, const Json& info) {
  std::string heading = lead;
  if (const Json* type = MemberOf(info, "type")) {
    std::uint64_t code = type->value("value", Json(0)).get<std::uint64_t>();
    heading += std::string(": ") + KindOfType(code) + " (type " + std::to_string(code) + ")";
  }
  if (const Json* formId = MemberOf(info, "formID"))
    heading += ", form " + Hex(formId->value("value", Json(0)).get<std::uint64_t>(), 8);
  out.Step(heading);
  std::vector<std::vector<std::string>> table = {{"row", "key", "value", "also"}};
  std::size_t number = 0;
  for (const Json& row : rows["elements"]) {
    std::string key, value, also;
    for (const Json& member : row.value("members", Json::array())) {
      std::string name = member.value("name", Json("")).get<std::string>();
      if (name == "key")
        key = Short(member);
      else if (name == "value")
        value = Short(member);
      else if (name == "damageType")
        key = "damage type " + Short(member);
      else if (member.value("kind", Json("")) == "Bool")
        also += (also.empty() ? "" : ", ") +
                std::string(member.value("value", false) ? "" : "not ") + name;
      else
        also += (also.empty() ? "" : ", ") + name + " " + Short(member);
    }
    table.push_back({std::to_string(++number), key, value, also});
  }
  std::vector<std::size_t> widths(4, 0);
  for (const auto& row : table)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  for (const auto& row : table) {
    std::string line = "      ";
    for (std::size_t i = 0; i < row.size(); ++i)
      line += (i ? " | " : "") + (i + 1 < row.size() ? Pad(row[i], widths[i]) : row[i]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.Line(line);
  }
  if (const Json* brief = MemberOf(info, "briefItemInfo")) {
    std::string parts;
    for (const Json& member : brief->value("members", Json::array()))
      parts += (parts.empty() ? "" : ", ") + member.value("name", Json("")).get<std::string>() +
               " " + Short(member);
    out.Line("      brief item information: " + parts);
  }
}

}  // namespace sim::story
