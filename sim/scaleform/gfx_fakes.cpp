/*
 * Carries out the plugin's calls on the simulated movie. Each entry point runs its body inside
 * Guarded, finds the movie from the pointer it was given, checks the other arguments, works on the
 * node graph and writes any result into the plugin's record. Where there is an answer it starts
 * false and is set only at the end, so an early return means failure. Misuse of the interface is
 * reported as a fault, while an ordinary miss, such as an absent member, just answers false.
 */
#include "scaleform/gfx_fakes.h"

#include <optional>
#include <vector>

#include "engine/report.h"
#include "engine/text.h"
#include "scaleform/expand.h"
#include "scaleform/movie.h"
#include "scaleform/value_io.h"

namespace sim {
namespace {

// Arguments beyond this are a broken count, not a call.
constexpr std::uint32_t kArgumentLimit = 256;

// The movie and object behind an object interface call; null (reported) when
// the plugin passed something the movie does not know.
Node* ObjectOf(void* objectInterface, void* data, const char* where, Movie** movie) {
  *movie = TheMovies().ByInterface(objectInterface);
  // The movie is settled before the node, so a non-null node means *movie is set too. Callers rely
  // on this and test only the node.
  if (!*movie) {
    ReportFault(std::string(where) + " on an object interface that belongs to no movie");
    return nullptr;
  }
  // The data word is looked up, not dereferenced, so a stale pointer or a node of another movie
  // ends in a report rather than a bad read.
  Node* node = (*movie)->NodeAt(data);
  if (!node) {
    ReportFault(std::string(where) + " on a data word that is no object of " + (*movie)->Name());
    return nullptr;
  }
  return node;
}

// The flag has to agree with the node in both directions: a display object without it is refused,
// and so is an array with it.
bool CheckDisplayFlag(const Node* node, bool isDisplayObject, const std::string& where) {
  bool display = node->type == Node::Type::kDisplayObject;
  if (display == isDisplayObject) return true;
  ReportFault(where + (display ? " on a display object without the display-object flag"
                               : " with the display-object flag on an object that is none"));
  return false;
}

Movie* MovieOfRoot(void* root, const char* where) {
  Movie* movie = TheMovies().ByRoot(root);
  if (!movie) ReportFault(std::string(where) + " on an object that is no movie root");
  return movie;
}

// Stops at the first argument that cannot be read, leaving the earlier ones in `out`; callers then
// drop the whole list. A count of 0 succeeds even with a null array.
bool ReadArguments(Movie& movie, const GFxValueRecord* args, std::uint32_t count,
                   const std::string& where, std::vector<Value>* out) {
  // Checked before the loop, so a garbage count cannot walk far past the plugin's array. 256
  // arguments pass, 257 do not.
  if (count > kArgumentLimit) {
    ReportFault(where + ": " + std::to_string(count) + " arguments");
    return false;
  }
  if (count > 0 && !args) {
    ReportFault(where + ": " + std::to_string(count) + " arguments but no argument array");
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    Value value;
    // Arguments are numbered from 0 in the message, as in Invoke("root.f"), argument 0.
    if (!ReadRecord(movie, &args[i], &value, where + ", argument " + std::to_string(i)))
      return false;
    out->push_back(value);
  }
  return true;
}

// Calls member `name` of `self`; `path` names it in the records.
bool CallMember(Movie& movie, Node* self, const std::string& name, const std::string& path,
                GFxValueRecord* result, const std::vector<Value>& args, const std::string& where) {
  // `self` may be null: FakeRootInvoke passes null when the owner's path leads nowhere, and that
  // counts as a missing member.
  const Member* member = self ? self->Find(name) : nullptr;
  Node* function = member ? member->value.node : nullptr;
  // A member that exists but is no function is treated like a missing one. The result record stays
  // untouched in both cases.
  if (!function || function->type != Node::Type::kFunction) {
    if (movie.Options().recordMissingCalls)
      AddRecord(Json{{"movie-call", path}, {"answer", false}});
    return false;
  }
  Value answer;
  bool ok = movie.Call(function, self, args, &answer);
  // A failed call writes Undefined, so nothing a function left in `answer` before failing reaches
  // the plugin.
  if (result) WriteRecord(movie, result, ok ? answer : Value::Undefined(), Owner::kPlugin, where);
  return ok;
}

// Only two targets leave a record: the movie's root node and the objects registered for plugins.
// Members set on other nodes are stored silently.
void RecordMemberSet(Movie& movie, Node* node, const std::string& name, const Value& value) {
  if (node == movie.RootNode()) {
    AddRecord(
        Json{{"movie", movie.Name()}, {"set-member", "root." + name}, {"value", Expand(value)}});
  } else if (movie.IsPluginObject(node)) {
    if (value.node && value.node->type == Node::Type::kFunction && value.node->handler) {
      // CreateFunction makes the node without a name, so it takes the member's name here. Setting
      // the same function under a second name replaces the first.
      value.node->functionName = name;
      AddRecord(Json{{"movie", movie.Name()},
                     {"native-function", name},
                     {"handler", TheMovies().HandlerTag(value.node->handler)}});
    } else {
      AddRecord(Json{{"movie", movie.Name()}, {"plugin-member", name}, {"value", Expand(value)}});
    }
  }
}

}  // namespace

// The member's name is read before the flag and the value are checked, so that their reports can
// quote it. The member is stored only once the value has been read, so a bad record leaves the old
// one in place.
bool SIM_GAMECALL FakeObjectSetMember(void* objectInterface, void* data, const char* name,
                                      const GFxValueRecord* value, bool isDisplayObject) noexcept {
  bool answer = false;
  Guarded("GFxValue::ObjectInterface::SetMember", [&] {
    Movie* movie = nullptr;
    Node* node = ObjectOf(objectInterface, data, "SetMember", &movie);
    std::string member;
    if (!node || !ReadGameText(name, &member, "SetMember")) return;
    std::string where = "SetMember(\"" + member + "\")";
    if (!CheckDisplayFlag(node, isDisplayObject, where)) return;
    Value stored;
    if (!ReadRecord(*movie, value, &stored, where)) return;
    // The value has already been read by now, so a broken record is reported even for a function.
    if (node->type == Node::Type::kFunction) return;  // functions take no members here
    node->Set(member, stored);
    RecordMemberSet(*movie, node, member, stored);
    answer = true;
  });
  return answer;
}

bool SIM_GAMECALL FakeObjectGetMember(void* objectInterface, void* data, const char* name,
                                      GFxValueRecord* out, bool isDisplayObject) noexcept {
  bool answer = false;
  Guarded("GFxValue::ObjectInterface::GetMember", [&] {
    Movie* movie = nullptr;
    Node* node = ObjectOf(objectInterface, data, "GetMember", &movie);
    std::string member;
    if (!node || !ReadGameText(name, &member, "GetMember")) return;
    std::string where = "GetMember(\"" + member + "\")";
    if (!CheckDisplayFlag(node, isDisplayObject, where)) return;
    // Tested before the lookup, so a null out value is reported whether or not the member exists.
    if (!out) {
      ReportFault(where + " without an out value");
      return;
    }
    const Member* found = node->Find(member);
    // An absent member is no fault: the answer is false and the out record keeps its contents.
    if (!found) return;
    WriteRecord(*movie, out, found->value, Owner::kPlugin, where);
    answer = true;
  });
  return answer;
}

// There is no display-object flag to compare here. The lookup is the one GetMember uses, so the
// two agree on which members exist.
bool SIM_GAMECALL FakeObjectHasMember(void* objectInterface, void* data,
                                      const char* name) noexcept {
  bool answer = false;
  Guarded("GFxValue::ObjectInterface::HasMember", [&] {
    Movie* movie = nullptr;
    Node* node = ObjectOf(objectInterface, data, "HasMember", &movie);
    std::string member;
    if (!node || !ReadGameText(name, &member, "HasMember")) return;
    answer = node->Find(member) != nullptr;
  });
  return answer;
}

// Calls a member of the object itself. The name is not split at dots, so it serves both as the
// member to find and as the path in a missing-call record.
bool SIM_GAMECALL FakeObjectInvoke(void* objectInterface, void* data, GFxValueRecord* result,
                                   const char* name, const GFxValueRecord* args,
                                   std::uint32_t count, bool isDisplayObject) noexcept {
  bool answer = false;
  Guarded("GFxValue::ObjectInterface::Invoke", [&] {
    Movie* movie = nullptr;
    Node* node = ObjectOf(objectInterface, data, "Invoke", &movie);
    std::string method;
    if (!node || !ReadGameText(name, &method, "Invoke")) return;
    std::string where = "Invoke(\"" + method + "\")";
    if (!CheckDisplayFlag(node, isDisplayObject, where)) return;
    std::vector<Value> values;
    if (!ReadArguments(*movie, args, count, where, &values)) return;
    answer = CallMember(*movie, node, method, method, result, values, where);
  });
  return answer;
}

// Appends one element to an array node; other node types are reported.
bool SIM_GAMECALL FakeObjectPushBack(void* objectInterface, void* data,
                                     const GFxValueRecord* value) noexcept {
  bool answer = false;
  Guarded("GFxValue::ObjectInterface::PushBack", [&] {
    Movie* movie = nullptr;
    Node* node = ObjectOf(objectInterface, data, "PushBack", &movie);
    if (!node) return;
    if (node->type != Node::Type::kArray) {
      ReportFault("PushBack on a value that is not an array");
      return;
    }
    Value element;
    // Read into a local first, so a bad record leaves the array at its old length.
    if (!ReadRecord(*movie, value, &element, "PushBack")) return;
    node->elements.push_back(element);
    answer = true;
  });
  return answer;
}

// Finds the movie only and does not ask for a node, because a data word may also belong to a
// string slot, which NodeAt does not know. The accounting is left to PluginRelease.
void SIM_GAMECALL FakeObjectReleaseManaged(void* objectInterface, GFxValueRecord* value,
                                           void* data) noexcept {
  Guarded("GFxValue::ObjectInterface::ReleaseManaged_Internal", [&] {
    Movie* movie = TheMovies().ByInterface(objectInterface);
    if (!movie) {
      ReportFault("ReleaseManaged_Internal on an object interface that belongs to no movie");
      return;
    }
    if (!value) {
      ReportFault("ReleaseManaged_Internal without a value");
      return;
    }
    Values().PluginRelease(value, data, movie);
  });
}

// With no return value to signal failure, a refused call shows only in the report and in an out
// record left as it was.
void SIM_GAMECALL FakeRootCreateString(void* root, GFxValueRecord* out, const char* text) noexcept {
  Guarded("GFxMovieRoot::CreateString", [&] {
    Movie* movie = MovieOfRoot(root, "CreateString");
    std::string value;
    if (!movie || !ReadGameText(text, &value, "CreateString")) return;
    if (!out) return ReportFault("CreateString without an out value");
    WriteRecord(*movie, out, Value::String(value), Owner::kPlugin, "a String from CreateString");
  });
}

// A null class name is allowed and gives a plain object with an empty class. All arguments are
// read and checked, but only a URLRequest's first one is used.
void SIM_GAMECALL FakeRootCreateObject(void* root, GFxValueRecord* out, const char* className,
                                       const GFxValueRecord* args, std::uint32_t count) noexcept {
  Guarded("GFxMovieRoot::CreateObject", [&] {
    Movie* movie = MovieOfRoot(root, "CreateObject");
    if (!movie) return;
    if (!out) return ReportFault("CreateObject without an out value");
    std::string name;
    if (className && !ReadGameText(className, &name, "CreateObject")) return;
    std::vector<Value> values;
    if (!ReadArguments(*movie, args, count, "CreateObject", &values)) return;
    Node* node = nullptr;
    // A loader has to be a display object of exactly this class, because NewNode adds the "load"
    // function only to that combination.
    if (name == "flash.display.Loader") {
      node = movie->NewNode(Node::Type::kDisplayObject, name);
    } else {
      node = movie->NewNode(Node::Type::kObject, name);
      // Stores the address under the member that Load in the movie looks up later. A first
      // argument that is not a String leaves the request without a "url".
      if (name == "flash.net.URLRequest" && !values.empty() && values[0].kind == Kind::kString)
        node->Set("url", values[0]);
    }
    WriteRecord(*movie, out, Value::Of(node), Owner::kPlugin,
                name.empty() ? "an Object from CreateObject" : "a " + name + " from CreateObject");
  });
}

// The node is created after the checks because the movie keeps its nodes as long as it exists; a
// refused call adds none.
void SIM_GAMECALL FakeRootCreateArray(void* root, GFxValueRecord* out) noexcept {
  Guarded("GFxMovieRoot::CreateArray", [&] {
    Movie* movie = MovieOfRoot(root, "CreateArray");
    if (!movie) return;
    if (!out) return ReportFault("CreateArray without an out value");
    WriteRecord(*movie, out, Value::Of(movie->NewNode(Node::Type::kArray)), Owner::kPlugin,
                "an Array from CreateArray");
  });
}

// Wraps a plugin handler in a function node that Movie::Call can run. Using one handler twice
// gives two nodes and two references, but a single tag.
void SIM_GAMECALL FakeRootCreateFunction(void* root, GFxValueRecord* out, void* handler,
                                         void* userData) noexcept {
  Guarded("GFxMovieRoot::CreateFunction", [&] {
    Movie* movie = MovieOfRoot(root, "CreateFunction");
    if (!movie) return;
    if (!out) return ReportFault("CreateFunction without an out value");
    if (!handler) return ReportFault("CreateFunction without a handler");
    auto* record = static_cast<FunctionHandlerRecord*>(handler);
    // At 0 no one holds the handler any more, so raising the count would revive an object already
    // given up.
    if (record->refCount == 0) {
      ReportFault("CreateFunction with a handler whose reference count is 0");
      return;
    }
    ++record->refCount;  // the function holds the handler for as long as the movie lives
    Node* function = movie->NewNode(Node::Type::kFunction);
    function->handler = handler;
    function->userData = userData;
    // The returned text is dropped on purpose: asking for it assigns the number now, so tags
    // follow the order of creation and not of first display.
    TheMovies().HandlerTag(handler);
    WriteRecord(*movie, out, Value::Of(function), Owner::kPlugin, "a function from CreateFunction");
  });
}

// A path that does not resolve answers false without a report and leaves the out record alone.
bool SIM_GAMECALL FakeRootGetVariable(void* root, GFxValueRecord* out, const char* path) noexcept {
  bool answer = false;
  Guarded("GFxMovieRoot::GetVariable", [&] {
    Movie* movie = MovieOfRoot(root, "GetVariable");
    std::string text;
    if (!movie || !ReadGameText(path, &text, "GetVariable")) return;
    if (!out) return ReportFault("GetVariable(\"" + text + "\") without an out value");
    std::optional<Value> value = movie->Resolve(text);
    if (!value) return;
    WriteRecord(*movie, out, *value, Owner::kPlugin, "GetVariable(\"" + text + "\")");
    answer = true;
  });
  return answer;
}

bool SIM_GAMECALL FakeRootInvoke(void* root, const char* path, GFxValueRecord* result,
                                 const GFxValueRecord* args, std::uint32_t count) noexcept {
  bool answer = false;
  Guarded("GFxMovieRoot::Invoke", [&] {
    Movie* movie = MovieOfRoot(root, "Invoke");
    std::string text;
    if (!movie || !ReadGameText(path, &text, "Invoke")) return;
    std::string where = "Invoke(\"" + text + "\")";
    std::vector<Value> values;
    if (!ReadArguments(*movie, args, count, where, &values)) return;
    // Splits at the last dot: "root.CenterGroup_mc.play" gives the owner "root.CenterGroup_mc" and
    // the method "play". A path without a dot has no owner, so the call ends as a missing one.
    std::size_t dot = text.rfind('.');
    std::optional<Value> owner =
        dot == std::string::npos ? std::nullopt : movie->Resolve(text.substr(0, dot));
    Node* self = owner ? owner->node : nullptr;
    // The full path is passed along with the short name, so a missing-call record shows what the
    // plugin asked for.
    answer = CallMember(*movie, self, text.substr(dot == std::string::npos ? 0 : dot + 1), text,
                        result, values, where);
  });
  return answer;
}

}  // namespace sim
