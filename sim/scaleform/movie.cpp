/*
 * Builds simulated movies and finds them again from raw addresses. A movie has two sides: zeroed
 * memory blocks holding the pointers the plugin follows, from menu to view to root to virtual
 * table, and a graph of nodes with the stage, the root and a few Flash functions. Movies turns a
 * block's address into its movie; the movie's maps turn a data word into a node or string. Native
 * functions and plugin handlers both run through Movie::Call. Nodes live as long as their movie,
 * until Movies::Reset.
 */
#include "scaleform/movie.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/report.h"
#include "scaleform/expand.h"
#include "scaleform/native_call.h"

namespace sim {
namespace {

// Sizes are in 64-bit words, so 0x100 bytes are 32 words. Each block must stay larger than the
// highest offset Build writes into it.
constexpr std::size_t kMenuWords = 0x100 / 8;
constexpr std::size_t kViewWords = 0x100 / 8;
constexpr std::size_t kRootWords = 0x200 / 8;
constexpr std::size_t kInterfaceWords = 0x40 / 8;

// Load compares the whole address with this text; anything else, even the same file behind a
// folder, gets an ordinary clip.
constexpr const char* kWidgetUrl = "Lanternwick.swf";
constexpr const char* kWidgetEntryPoints[] = {"onCrosshairRefEnter", "onCrosshairRefLeave",
                                              "onQuickContainerEnter", "onQuickContainerLeave",
                                              "onModSettingChange"};

// The trailing parentheses zero the words, so a field Build does not fill reads as 0 or null.
std::unique_ptr<std::uint64_t[]> Words(std::size_t count) {
  return std::unique_ptr<std::uint64_t[]>(new std::uint64_t[count]());
}

// Stores the pointer itself, not what it points to. The offset counts bytes: 0x18 lands in the
// fourth word.
void WriteWord(std::uint64_t* words, std::size_t offset, const void* value) {
  std::memcpy(reinterpret_cast<unsigned char*>(words) + offset, &value, sizeof value);
}

// An index argument as ActionScript converts it; false when it is none.
bool ReadIndex(const Value& value, std::size_t* index) {
  // A double holds every 32-bit integer exactly, so one range test serves all three kinds.
  double n = 0;
  switch (value.kind) {
    case Kind::kInt:
      n = value.integer;
      break;
    case Kind::kUInt:
      n = value.unsignedInteger;
      break;
    case Kind::kNumber:
      n = value.number;
      break;
    default:
      return false;
  }
  // Written as !(n >= 0) so that NaN fails too. The upper bound stops infinity before the cast,
  // and 2.5 fails the floor test.
  if (!(n >= 0) || n >= 1e9 || n != std::floor(n)) return false;
  *index = static_cast<std::size_t>(n);
  return true;
}

// Indexes follow the order of `children`; on the stage, index 0 is the root node, which Build adds
// first.
bool GetChildAt(Movie&, Node* self, const std::vector<Value>& args, Value* result) {
  std::size_t index = 0;
  if (!self || args.empty() || !ReadIndex(args[0], &index) || index >= self->children.size())
    return false;  // a RangeError in the movie
  *result = Value::Of(self->children[index]);
  return true;
}

bool AddChild(Movie& movie, Node* self, const std::vector<Value>& args, Value* result) {
  if (!self || args.empty() || args[0].kind != Kind::kDisplayObject) return false;
  Node* child = args[0].node;
  for (auto it = self->children.begin(); it != self->children.end(); ++it) {
    if (*it == child) {  // added again: moves to the top, as in Flash
      // The erase invalidates the iterator, so the loop has to stop here. One removal is enough
      // because this function keeps a child at most once in the list.
      self->children.erase(it);
      break;
    }
  }
  self->children.push_back(child);
  // Additions below other nodes change the graph without a record.
  if (self == movie.RootNode())
    AddRecord(Json{{"movie", movie.Name()}, {"add-child", Expand(args[0])}});
  *result = args[0];
  return true;
}

// With classNameString off the call still succeeds but answers the Number 0, which lets a scenario
// present a result of an unexpected kind.
bool GetQualifiedClassName(Movie& movie, Node*, const std::vector<Value>& args, Value* result) {
  if (args.empty()) return false;
  if (!movie.Options().classNameString) {
    *result = Value::Number(0);
    return true;
  }
  *result = Value::String(Movie::ClassNameOf(args[0]));
  result->plainString = !movie.Options().classNameManaged;
  return true;
}

Node* MakeWidget(Movie& movie) {
  Node* widget = movie.NewNode(Node::Type::kDisplayObject, "Lanternwick");
  const std::vector<std::string>& lacks = movie.Options().widgetLacks;
  for (const char* entry : kWidgetEntryPoints) {
    std::string name = entry;
    // An entry point named in widgetLacks is not installed, so a call to it fails as a missing
    // member.
    if (std::find(lacks.begin(), lacks.end(), name) != lacks.end()) continue;
    widget->Set(
        name,
        Value::Of(movie.NewFunction(name,
                                    [name](Movie&, Node*, const std::vector<Value>& args, Value*) {
                                      Json expanded = Json::array();
                                      for (const Value& arg : args) expanded.push_back(Expand(arg));
                                      AddRecord(Json{{"widget", name}, {"args", expanded}});
                                      return true;
                                    })),
        true);
  }
  return widget;
}

// Succeeds only for a URLRequest and only when the options let loaders load. The attempt is
// recorded either way, and any other argument is shown under "request" with an empty address.
bool Load(Movie& movie, Node* self, const std::vector<Value>& args, Value*) {
  std::string url;
  bool isRequest =
      !args.empty() && args[0].node && args[0].node->className == "flash.net.URLRequest";
  if (isRequest) {
    const Member* member = args[0].node->Find("url");
    if (member && member->value.kind == Kind::kString) url = member->value.text;
  }
  bool answer = isRequest && movie.Options().loaderLoads;
  Json record{{"movie", movie.Name()}, {"load", url}, {"answer", answer}};
  if (!isRequest) record["request"] = args.empty() ? Json{{"kind", "Undefined"}} : Expand(args[0]);
  AddRecord(record);
  if (answer && self) {
    Node* content = url == kWidgetUrl
                        ? MakeWidget(movie)
                        : movie.NewNode(Node::Type::kDisplayObject, "flash.display.MovieClip");
    // The content is there as soon as the call returns; no later event delivers it. As a builtin
    // member it stays out of expanded values.
    self->Set("content", Value::Of(content), true);
  }
  return answer;
}

}  // namespace

// The options are moved into place first, because Build reads them from the member.
Movie::Movie(MovieOptions options, void* const* rootTable) : options_(std::move(options)) {
  Build(rootTable);
}

void Movie::Build(void* const* rootTable) {
  menu_ = Words(kMenuWords);
  view_ = Words(kViewWords);
  root_ = Words(kRootWords);
  interface_ = Words(kInterfaceWords);
  // The table's address is stored, not a copy, so the table must outlive the movie.
  WriteWord(root_.get(), 0, rootTable);
  WriteWord(view_.get(), kViewRootOffset, Root());
  WriteWord(menu_.get(), kMenuViewOffset, view_.get());

  stage_ = NewNode(Node::Type::kDisplayObject, "flash.display.Stage");
  rootNode_ = NewNode(Node::Type::kDisplayObject, options_.mainClass);
  stage_->children.push_back(rootNode_);
  stage_->Set("getChildAt", Value::Of(NewFunction("getChildAt", &GetChildAt)), true);
  rootNode_->Set("addChild", Value::Of(NewFunction("addChild", &AddChild)), true);
  // The group is both a child and a named member, so getChildAt and a path such as
  // "root.CenterGroup_mc" reach the same node.
  if (options_.centerGroup) {
    Node* group = NewNode(Node::Type::kDisplayObject, "flash.display.MovieClip");
    rootNode_->children.push_back(group);
    rootNode_->Set("CenterGroup_mc", Value::Of(group), true);
  }

  // Two nested plain objects let Resolve walk "flash.utils.getQualifiedClassName" one member at a
  // time.
  Node* flash = NewNode(Node::Type::kObject);
  Node* utils = NewNode(Node::Type::kObject);
  utils->Set("getQualifiedClassName",
             Value::Of(NewFunction("getQualifiedClassName", &GetQualifiedClassName)), true);
  flash->Set("utils", Value::Of(utils), true);

  // These are the only names a path can begin with.
  globals_["stage"] = Value::Of(stage_);
  globals_["root"] = Value::Of(rootNode_);
  globals_["flash"] = Value::Of(flash);
}

Node* Movie::NewNode(Node::Type type, std::string className) {
  auto node = std::make_unique<Node>();
  node->type = type;
  node->className = std::move(className);
  // NewFunction calls back into NewNode, but with a function type, so the recursion ends after one
  // step.
  if (type == Node::Type::kDisplayObject && node->className == "flash.display.Loader")
    node->Set("load", Value::Of(NewFunction("load", &Load)), true);
  Node* raw = node.get();
  nodes_.push_back(std::move(node));
  // A node's address is its data word. It stays valid while the list grows, since the list moves
  // only the owning pointers.
  nodeAt_[raw] = raw;
  return raw;
}

Node* Movie::NewFunction(std::string name, NativeFunction function) {
  Node* node = NewNode(Node::Type::kFunction);
  node->functionName = std::move(name);
  node->native = std::move(function);
  return node;
}

// Makes a new slot on each call, even for equal texts. The data word is the address of the slot's
// text pointer, not of the characters.
const void* Movie::NewStringSlot(const std::string& text) {
  auto slot = std::make_unique<StringSlot>();
  slot->storage = text;
  // Taken after the copy, once the storage is in its final place on the heap; moving a short
  // string would leave this pointer behind.
  slot->text = slot->storage.c_str();
  const void* data = &slot->text;
  stringAt_[data] = slot.get();
  strings_.push_back(std::move(slot));
  return data;
}

Node* Movie::NodeAt(const void* data) const {
  auto it = nodeAt_.find(data);
  return it == nodeAt_.end() ? nullptr : it->second;
}

const std::string* Movie::StringAt(const void* data) const {
  auto it = stringAt_.find(data);
  return it == stringAt_.end() ? nullptr : &it->second->storage;
}

// Looks up the first name among the globals and each further one as a member of the value before
// it. A value without a node may end a path but not stand inside it.
std::optional<Value> Movie::Resolve(const std::string& path) const {
  std::size_t start = 0;
  std::size_t dot = path.find('.');
  // Without a dot, substr takes the whole path, and the loop below does not run.
  auto global = globals_.find(path.substr(0, dot));
  if (global == globals_.end()) return std::nullopt;
  Value value = global->second;
  while (dot != std::string::npos) {
    start = dot + 1;
    dot = path.find('.', start);
    std::string name =
        path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!value.node) return std::nullopt;
    const Member* member = value.node->Find(name);
    if (!member) return std::nullopt;
    value = member->value;
  }
  return value;
}

// The movie's own code is tried before a plugin handler; a function node with neither fails.
bool Movie::Call(Node* function, Node* self, const std::vector<Value>& args, Value* result) {
  if (!function || function->type != Node::Type::kFunction) return false;
  if (function->native) return function->native(*this, self, args, result);
  if (function->handler) return CallPluginHandler(*this, function, self, args, result);
  return false;
}

// A second object for the same plugin replaces the first here. The old node lives on, but
// IsPluginObject no longer knows it and its members go unrecorded.
Node* Movie::NewPluginObject(const std::string& plugin) {
  Node* object = NewNode(Node::Type::kObject);
  pluginObjects_[plugin] = object;
  return object;
}

Node* Movie::PluginObject(const std::string& plugin) const {
  auto it = pluginObjects_.find(plugin);
  return it == pluginObjects_.end() ? nullptr : it->second;
}

bool Movie::IsPluginObject(const Node* node) const {
  for (const auto& [plugin, object] : pluginObjects_)
    if (object == node) return true;
  return false;
}

std::string Movie::ClassNameOf(const Value& value) {
  switch (value.kind) {
    case Kind::kUndefined:
      return "void";
    case Kind::kNull:
      return "null";
    case Kind::kBool:
      return "Boolean";
    case Kind::kInt:
      return "int";
    case Kind::kUInt:
      return "uint";
    case Kind::kNumber:
      return "Number";
    case Kind::kString:
      return "String";
    case Kind::kArray:
      return "Array";
    case Kind::kObject:
    case Kind::kDisplayObject:
      // Functions share the object kind, so they must be picked out before the class name is
      // considered.
      if (value.node && value.node->type == Node::Type::kFunction)
        return "builtin.as$0::MethodClosure";
      if (value.node && !value.node->className.empty()) {
        // "flash.display.Loader" is answered as "flash.display::Loader".
        const std::string& name = value.node->className;
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos) return name;
        return name.substr(0, dot) + "::" + name.substr(dot + 1);
      }
      return "Object";
  }
  return "Object";
}

// Each movie has its own allocation, so the reference survives later calls to Create.
Movie& Movies::Create(MovieOptions options, void* const* rootTable) {
  movies_.push_back(std::make_unique<Movie>(std::move(options), rootTable));
  return *movies_.back();
}

Movie* Movies::ByRoot(const void* root) const {
  if (!root) return nullptr;
  for (const auto& movie : movies_)
    if (movie->Root() == root) return movie.get();
  return nullptr;
}

Movie* Movies::ByInterface(const void* objectInterface) const {
  if (!objectInterface) return nullptr;
  for (const auto& movie : movies_)
    if (movie->Interface() == objectInterface) return movie.get();
  return nullptr;
}

Movie* Movies::ByView(const void* view) const {
  if (!view) return nullptr;
  for (const auto& movie : movies_)
    if (movie->View() == view) return movie.get();
  return nullptr;
}

// Searches from the newest, so a menu opened twice gives its later movie.
Movie* Movies::Latest(const std::string& menu) const {
  for (auto it = movies_.rbegin(); it != movies_.rend(); ++it)
    if ((*it)->Name() == menu) return it->get();
  return nullptr;
}

std::string Movies::HandlerTag(const void* handler) {
  auto it = handlerNumbers_.find(handler);
  // The size is read before the insertion, so the first handler gets "#1" and the second "#2". A
  // known handler keeps its number.
  if (it == handlerNumbers_.end())
    it = handlerNumbers_.emplace(handler, static_cast<int>(handlerNumbers_.size()) + 1).first;
  std::string tag(1, '#');
  tag += std::to_string(it->second);
  return tag;
}

// Every movie pointer handed out before is dangling after this, and handler tags start again at
// "#1".
void Movies::Reset() {
  movies_.clear();
  handlerNumbers_.clear();
}

Movies& TheMovies() {
  static Movies movies;
  return movies;
}

}  // namespace sim
