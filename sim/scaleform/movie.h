#pragma once
// One menu movie: its game objects (menu instance, GFxMovieView, GFxMovieRoot,
// object interface), the objects that live in it, and what its paths reach.
// Objects live as long as the movie, so a data word the plugin still holds
// after a release never dangles.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scaleform/object_model.h"

namespace sim {

struct MovieOptions {
  std::string menu;              // the menu's name ("HUDMenu")
  std::string mainClass;         // class of the stage's first child (the document)
  bool classNameManaged = true;  // getQualifiedClassName answers a managed String
  bool centerGroup = true;       // root.CenterGroup_mc exists
  bool loaderLoads = true;       // a flash.display.Loader's "load" succeeds
  bool hasRoot = true;           // the view holds a movie root
  bool recordMissingCalls = false;
  bool classNameString = true;  // false: getQualifiedClassName answers a Number
  // Entry points the widget movie leaves out (an older or broken widget).
  std::vector<std::string> widgetLacks;
};

class Movie {
 public:
  Movie(MovieOptions options, void* const* rootTable);
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  const MovieOptions& Options() const { return options_; }
  const std::string& Name() const { return options_.menu; }

  // Game memory the plugin reads.
  void* MenuInstance() { return menu_.get(); }
  void* View() { return view_.get(); }
  void* Root() { return options_.hasRoot ? root_.get() : nullptr; }
  void* Interface() { return interface_.get(); }

  Node* NewNode(Node::Type type, std::string className = {});
  Node* NewFunction(std::string name, NativeFunction function);
  // The place that holds a managed String's text pointer: its data word.
  const void* NewStringSlot(const std::string& text);
  Node* NodeAt(const void* data) const;
  const std::string* StringAt(const void* data) const;

  Node* RootNode() const { return rootNode_; }

  // The value a dotted path names ("stage", "root.CenterGroup_mc"), if any.
  std::optional<Value> Resolve(const std::string& path) const;
  // Calls a function value with `self` as its object.
  bool Call(Node* function, Node* self, const std::vector<Value>& args, Value* result);

  // The object F4SE makes for a plugin in this movie.
  Node* NewPluginObject(const std::string& plugin);
  Node* PluginObject(const std::string& plugin) const;
  bool IsPluginObject(const Node* node) const;

  // What getQualifiedClassName answers for a value.
  static std::string ClassNameOf(const Value& value);

 private:
  struct StringSlot {
    const char* text;  // what the data word points at
    std::string storage;
  };

  void Build(void* const* rootTable);

  MovieOptions options_;
  std::unique_ptr<std::uint64_t[]> menu_, view_, root_, interface_;
  std::deque<std::unique_ptr<Node>> nodes_;
  std::deque<std::unique_ptr<StringSlot>> strings_;
  std::map<const void*, Node*> nodeAt_;
  std::map<const void*, const StringSlot*> stringAt_;
  std::map<std::string, Value> globals_;
  std::map<std::string, Node*> pluginObjects_;
  Node* stage_ = nullptr;
  Node* rootNode_ = nullptr;
};

// Every movie of this game process.
class Movies {
 public:
  Movie& Create(MovieOptions options, void* const* rootTable);
  Movie* ByRoot(const void* root) const;
  Movie* ByInterface(const void* objectInterface) const;
  Movie* ByView(const void* view) const;
  // The menu's latest movie.
  Movie* Latest(const std::string& menu) const;

  // "#1", "#2", ...: handler instances numbered by first appearance.
  std::string HandlerTag(const void* handler);
  void Reset();

 private:
  std::vector<std::unique_ptr<Movie>> movies_;
  std::map<const void*, int> handlerNumbers_;
};

Movies& TheMovies();

}  // namespace sim
