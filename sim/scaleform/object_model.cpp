/*
 * Builds tagged values and keeps a node's members. A factory sets the kind and, where the kind has
 * one, the matching field, leaving the others at their defaults, so a reader must pick the field
 * by the kind.
 */
#include "scaleform/object_model.h"

#include <utility>

namespace sim {

Value Value::Null() {
  Value v;
  v.kind = Kind::kNull;
  return v;
}

Value Value::Bool(bool b) {
  Value v;
  v.kind = Kind::kBool;
  v.boolean = b;
  return v;
}

Value Value::Int(std::int32_t i) {
  Value v;
  v.kind = Kind::kInt;
  v.integer = i;
  return v;
}

Value Value::UInt(std::uint32_t u) {
  Value v;
  v.kind = Kind::kUInt;
  v.unsignedInteger = u;
  return v;
}

Value Value::Number(double n) {
  Value v;
  v.kind = Kind::kNumber;
  v.number = n;
  return v;
}

Value Value::String(std::string s) {
  Value v;
  v.kind = Kind::kString;
  v.text = std::move(s);
  return v;
}

Value Value::Of(Node* node) {
  Value v;
  v.kind = node->ValueKind();
  v.node = node;
  return v;
}

// Functions have no kind of their own: they answer kObject, so only the node's type tells them
// from objects.
Kind Node::ValueKind() const {
  switch (type) {
    case Type::kArray:
      return Kind::kArray;
    case Type::kDisplayObject:
      return Kind::kDisplayObject;
    case Type::kObject:
    case Type::kFunction:
      return Kind::kObject;
  }
  return Kind::kObject;
}

Member* Node::Find(const std::string& name) {
  for (Member& member : members)
    if (member.name == name) return &member;
  return nullptr;
}

const Member* Node::Find(const std::string& name) const {
  return const_cast<Node*>(this)->Find(name);
}

// Appending may move the list, so a Member pointer from an earlier Find must not be used after a
// new name is set.
void Node::Set(const std::string& name, Value value, bool builtin) {
  if (Member* member = Find(name)) {
    member->value = std::move(value);
    member->builtin = builtin;
    return;
  }
  members.push_back(Member{name, std::move(value), builtin});
}

}  // namespace sim
