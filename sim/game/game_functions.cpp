/*
 * Keeps one registry from the game's function names to native addresses, and gives a name without
 * an implementation a fake that reports the call. The registry fills itself on the first lookup,
 * from the registration lists of the other files. Fakes come from a fixed pool of template
 * instances, handed out in the order in which new labels appear.
 */
#include "game/game_functions.h"

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/report.h"
#include "engine/text.h"

namespace sim {
namespace {

std::map<std::string, const void*, std::less<>>& Registry() {
  static std::map<std::string, const void*, std::less<>> registry;
  return registry;
}

// One distinct function per unexpected name, so that the fake knows which
// name the game called it by without anything in its arguments.
constexpr std::size_t kUnexpectedPoolSize = 640;

// A label's index here is also the index of its fake in the pool, so entries may only be appended:
// removing or reordering them would make fakes report the wrong label.
std::vector<std::string>& UnexpectedNames() {
  static std::vector<std::string> names;
  return names;
}

// Reached from the image's code, which has no unwind information.
void ReportUnexpected(std::size_t index) noexcept {
  Guarded("an unexpected call", [&] {
    const std::vector<std::string>& names = UnexpectedNames();
    ReportFault("unexpected call of " + (index < names.size() ? names[index] : std::string("?")));
  });
}

// The index is part of the function's type, not an argument, because the game's code passes
// nothing that could tell one fake from another.
template <std::size_t I>
std::uint64_t SIM_GAMECALL UnexpectedCall() noexcept {
  ReportUnexpected(I);
  return 0;
}

template <std::size_t... I>
std::array<const void*, sizeof...(I)> MakePool(std::index_sequence<I...>) {
  return {reinterpret_cast<const void*>(&UnexpectedCall<I>)...};
}

const std::array<const void*, kUnexpectedPoolSize>& Pool() {
  static const auto pool = MakePool(std::make_index_sequence<kUnexpectedPoolSize>());
  return pool;
}

}  // namespace

void RegisterGameFunction(const char* name, const void* address) {
  // emplace keeps the first address when the name is taken, so a duplicate is noticed instead of
  // silently replacing it.
  auto [it, added] = Registry().emplace(name, address);
  if (!added) throw std::logic_error(std::string("two implementations of ") + name);
}

// The lists of implementations, file by file.
void RegisterRolloverFunctions();
void RegisterUiFunctions();
void RegisterItemFakes();
void RegisterCollectorFakes();
void RegisterMagicFakes();
void RegisterPlayerFakes();
void RegisterTranslatorFakes();
void RegisterQuickFakes();

namespace {
void RegisterAllGameFunctions() {
  // The lists may run only once: a second pass would register the same names again and throw.
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterRolloverFunctions();
  RegisterUiFunctions();
  RegisterItemFakes();
  RegisterCollectorFakes();
  RegisterMagicFakes();
  RegisterPlayerFakes();
  RegisterTranslatorFakes();
  RegisterQuickFakes();
}
}  // namespace

const void* FindGameFunction(std::string_view name) {
  RegisterAllGameFunctions();
  auto found = Registry().find(name);
  return found == Registry().end() ? nullptr : found->second;
}

const void* GameFunctionOrUnexpected(const std::string& name, const std::string& label) {
  if (const void* function = FindGameFunction(name)) return function;
  const std::string& what = label.empty() ? name : label;
  std::vector<std::string>& names = UnexpectedNames();
  // With labels A and B already listed, asking for B again gives Pool()[1], while a new label C is
  // appended and gets Pool()[2]. A 641st distinct label throws.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == what) return Pool()[i];
  if (names.size() == kUnexpectedPoolSize)
    throw std::runtime_error("too many unimplemented game functions for the fakes' pool");
  names.push_back(what);
  return Pool()[names.size() - 1];
}

void RecordGameCall(const char* name) { AddRecord(Json{{"game", name}}); }

}  // namespace sim
