/*
 * Turns movie values into JSON and JSON back into movie values. On the way out, Expand hands an
 * empty path to ExpandAt, which recurses with MembersOf through the node graph; the path holds the
 * nodes still being written, so loops and deep nesting end in a marker. On the way in,
 * ValueFromJson builds nodes that belong to the given movie and throws on kinds, texts and ranges
 * it refuses. The way back is narrower: functions are refused, and "cycle" and "truncated" marks
 * are ignored.
 */
#include "scaleform/expand.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "scaleform/movie.h"

namespace sim {
namespace {

// Thirty-two nested nodes are written in full. A node below them gets its kind, its class and
// "truncated", but no contents.
constexpr int kDepthLimit = 32;

// JSON has no literal for NaN or the infinities, so they travel as texts, which NumberFromJson
// turns back.
Json NumberJson(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
  return n;
}

Json ExpandAt(const Value& value, std::vector<const Node*>& path);

// Builtin members are skipped, so the functions a movie installs itself stay out of the
// transcript. Each entry is flat, such as {"name": "url", "kind": "String", "value": "a"}, and
// ValueFromJson reads that same shape.
Json MembersOf(const Node* node, std::vector<const Node*>& path) {
  Json members = Json::array();
  for (const Member& member : node->members) {
    if (member.builtin) continue;
    Json entry{{"name", member.name}};
    Json expanded = ExpandAt(member.value, path);
    for (auto it = expanded.begin(); it != expanded.end(); ++it) entry[it.key()] = it.value();
    members.push_back(entry);
  }
  return members;
}

// Plain kinds return at once. For the rest the node's own type decides what is written, because a
// function arrives with the same value kind as an object.
Json ExpandAt(const Value& value, std::vector<const Node*>& path) {
  switch (value.kind) {
    case Kind::kUndefined:
      return Json{{"kind", "Undefined"}};
    case Kind::kNull:
      return Json{{"kind", "Null"}};
    case Kind::kBool:
      return Json{{"kind", "Bool"}, {"value", value.boolean}};
    case Kind::kInt:
      return Json{{"kind", "Int"}, {"value", value.integer}};
    case Kind::kUInt:
      return Json{{"kind", "UInt"}, {"value", value.unsignedInteger}};
    case Kind::kNumber:
      return Json{{"kind", "Number"}, {"value", NumberJson(value.number)}};
    case Kind::kString:
      return Json{{"kind", "String"}, {"value", value.text}};
    default:
      break;
  }
  const Node* node = value.node;
  if (!node) return Json{{"kind", "Object"}};
  if (node->type == Node::Type::kFunction) {
    // A plugin function is shown by its handler's tag, since an address would differ from run to
    // run.
    if (node->handler)
      return Json{{"kind", "Function"}, {"handler", TheMovies().HandlerTag(node->handler)}};
    return Json{{"kind", "Function"}, {"native", node->functionName}};
  }
  Json out;
  out["kind"] = node->type == Node::Type::kArray           ? "Array"
                : node->type == Node::Type::kDisplayObject ? "DisplayObject"
                                                           : "Object";
  if (!node->className.empty()) out["class"] = node->className;
  // Only nodes open on the current path count as a cycle. A node that two members share is written
  // out twice.
  for (const Node* outer : path) {
    if (outer == node) {
      out["cycle"] = true;
      return out;
    }
  }
  if (static_cast<int>(path.size()) >= kDepthLimit) {
    out["truncated"] = true;
    return out;
  }
  // The path is shared by the whole recursion, so this push needs the pop below; without it a
  // sibling that repeats this node would be marked as a cycle.
  path.push_back(node);
  if (node->type == Node::Type::kArray) {
    Json elements = Json::array();
    for (const Value& element : node->elements) elements.push_back(ExpandAt(element, path));
    out["elements"] = elements;
  } else {
    Json members = MembersOf(node, path);
    // A plain object shows its members even when there are none, a display object only when it has
    // some. Children are not written.
    if (node->type == Node::Type::kObject || !members.empty()) out["members"] = members;
  }
  path.pop_back();
  return out;
}

// Reads 64 bits first, so 2147483648 throws instead of wrapping to a negative Int.
std::int32_t IntFromJson(const Json& json) {
  std::int64_t v = json.get<std::int64_t>();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error("Int out of range: " + json.dump());
  return static_cast<std::int32_t>(v);
}

// 4294967295 passes; 4294967296 and -1 throw.
std::uint32_t UIntFromJson(const Json& json) {
  std::int64_t v = json.get<std::int64_t>();
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("UInt out of range: " + json.dump());
  return static_cast<std::uint32_t>(v);
}

double NumberFromJson(const Json& json) {
  if (json.is_string()) {
    std::string text = json.get<std::string>();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    throw std::runtime_error("not a Number: " + json.dump());
  }
  return json.get<double>();
}

}  // namespace

Json Expand(const Value& value) {
  std::vector<const Node*> path;
  return ExpandAt(value, path);
}

Value ValueFromJson(Movie& movie, const Json& json) {
  if (json.is_null()) return Value::Null();
  if (json.is_boolean()) return Value::Bool(json.get<bool>());
  // Must come before is_number(), which is also true for integers: 12 becomes an Int, 12.0 a
  // Number.
  if (json.is_number_integer()) return Value::Int(IntFromJson(json));
  if (json.is_number()) return Value::Number(json.get<double>());
  if (json.is_string()) return Value::String(json.get<std::string>());
  if (json.is_array()) {
    Node* array = movie.NewNode(Node::Type::kArray);
    for (const Json& element : json) array->elements.push_back(ValueFromJson(movie, element));
    return Value::Of(array);
  }
  // The presence of "kind" separates the two object forms, so a plain object with a member of that
  // name is read as the tagged form.
  if (!json.contains("kind")) {
    Node* object = movie.NewNode(Node::Type::kObject);
    for (auto it = json.begin(); it != json.end(); ++it)
      object->Set(it.key(), ValueFromJson(movie, it.value()));
    return Value::Of(object);
  }
  std::string kind = json["kind"].get<std::string>();
  const Json none;
  // A missing "value" reads as null, which the typed get calls below refuse by throwing.
  const Json& value = json.contains("value") ? json["value"] : none;
  if (kind == "Undefined") return Value::Undefined();
  if (kind == "Null") return Value::Null();
  if (kind == "Bool") return Value::Bool(value.get<bool>());
  if (kind == "Int") return Value::Int(IntFromJson(value));
  if (kind == "UInt") return Value::UInt(UIntFromJson(value));
  if (kind == "Number") return Value::Number(NumberFromJson(value));
  if (kind == "String") {
    Value v = Value::String(value.get<std::string>());
    v.plainString = json.contains("managed") && !json["managed"].get<bool>();
    return v;
  }
  if (kind == "Array") {
    Node* array = movie.NewNode(Node::Type::kArray);
    if (json.contains("elements"))
      for (const Json& element : json["elements"])
        array->elements.push_back(ValueFromJson(movie, element));
    return Value::Of(array);
  }
  if (kind == "Object" || kind == "DisplayObject") {
    Node* object =
        movie.NewNode(kind == "Object" ? Node::Type::kObject : Node::Type::kDisplayObject,
                      json.value("class", std::string()));
    if (json.contains("members")) {
      for (const Json& member : json["members"]) {
        Json inner = member;
        // Without "name" the entry is a value in the tagged form again, ready for the recursion.
        inner.erase("name");
        object->Set(member["name"].get<std::string>(), ValueFromJson(movie, inner));
      }
    }
    return Value::Of(object);
  }
  throw std::runtime_error("unknown value kind \"" + kind + "\"");
}

}  // namespace sim
