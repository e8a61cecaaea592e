#pragma once
// A small Scaleform object model: values, objects (plain or of a class),
// arrays, display objects with their display list, and functions, either
// played by the simulator or calling a plugin's native function handler.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scaleform/gfx_record.h"

namespace sim {

class Movie;
struct Node;

// A value as the movie keeps it (in members, array elements, arguments).
struct Value {
  Kind kind = Kind::kUndefined;
  bool boolean = false;
  std::int32_t integer = 0;
  std::uint32_t unsignedInteger = 0;
  double number = 0;
  std::string text;
  bool plainString = false;  // handed out unmanaged: the data word is the text pointer
  Node* node = nullptr;      // objects, arrays, display objects, functions

  static Value Undefined() { return {}; }
  static Value Null();
  static Value Bool(bool b);
  static Value Int(std::int32_t i);
  static Value UInt(std::uint32_t u);
  static Value Number(double n);
  static Value String(std::string s);
  static Value Of(Node* node);
};

// Answers whether the call succeeded; leaves its result in `result`.
using NativeFunction =
    std::function<bool(Movie& movie, Node* self, const std::vector<Value>& args, Value* result)>;

struct Member {
  std::string name;
  Value value;
  bool builtin = false;  // the movie's own (methods, timeline children): not expanded
};

struct Node {
  enum class Type { kObject, kArray, kDisplayObject, kFunction };

  Type type = Type::kObject;
  std::string className;        // empty for a plain object
  std::vector<Member> members;  // in the order they were first set
  std::vector<Value> elements;  // arrays
  std::vector<Node*> children;  // display objects: the display list

  // Functions: played by the simulator, or a plugin's handler.
  std::string functionName;
  NativeFunction native;
  void* handler = nullptr;
  void* userData = nullptr;

  Kind ValueKind() const;
  Member* Find(const std::string& name);
  const Member* Find(const std::string& name) const;
  // Replaces the member in place, or appends it.
  void Set(const std::string& name, Value value, bool builtin = false);
};

}  // namespace sim
