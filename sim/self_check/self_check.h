#pragma once
// The UI side's self-check: cases that drive the fakes through the same
// function pointers and records the plugin uses, and check what they answer,
// what they record and which faults they report.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "context/scenario_context.h"
#include "engine/block_io.h"
#include "game/game_functions.h"
#include "scaleform/gfx_record.h"

namespace sim {

class Movie;
struct MovieOptions;

// A movie for a case, registered open in the menu table.
Movie& CaseMovie(const MovieOptions& options);
MovieOptions HudOptions();

class Check {
 public:
  explicit Check(std::string name, ScenarioContext* context = nullptr)
      : name_(std::move(name)), context_(context) {}
  // The scenario's context, for cases that need it (the runner passes it).
  ScenarioContext& Context();
  void Expect(bool condition, const std::string& what);
  // Runs `body` and expects exactly one fault whose text contains `text`.
  void ExpectFault(const std::string& text, const std::function<void()>& body);
  // Runs `body` and expects the faults it reports to contain these texts, in order.
  void ExpectFaults(const std::vector<std::string>& texts, const std::function<void()>& body);
  int Count() const { return count_; }
  int Failures() const { return failures_; }

 private:
  std::string name_;
  ScenarioContext* context_;
  int count_ = 0;
  int failures_ = 0;
};

// The plugin's view of the game: calls through the fakes' addresses and the
// movie root's virtual table, values released the way the plugin releases them.
class Client {
 public:
  explicit Client(Movie& movie);

  void* Root() const { return root_; }
  void CreateString(GFxValueRecord* out, const char* text) const;
  void CreateObject(GFxValueRecord* out, const char* className = nullptr,
                    const GFxValueRecord* args = nullptr, std::uint32_t count = 0) const;
  void CreateArray(GFxValueRecord* out) const;
  void CreateFunction(GFxValueRecord* out, void* handler) const;
  bool GetVariable(GFxValueRecord* out, const char* path) const;
  bool Invoke(const char* path, GFxValueRecord* result, const GFxValueRecord* args = nullptr,
              std::uint32_t count = 0) const;

  // The display-object flag follows the object's kind, as the plugin passes it.
  static bool SetMember(const GFxValueRecord& object, const char* name,
                        const GFxValueRecord& value);
  static bool GetMember(const GFxValueRecord& object, const char* name, GFxValueRecord* out);
  static bool HasMember(const GFxValueRecord& object, const char* name);
  static bool PushBack(const GFxValueRecord& array, const GFxValueRecord& value);
  static bool InvokeOn(const GFxValueRecord& object, const char* name, GFxValueRecord* result,
                       const GFxValueRecord* args = nullptr, std::uint32_t count = 0);
  static void Release(GFxValueRecord* value);

 private:
  void* root_;
  void* const* table_;
};

// The fake registered under an entry-point name, as the game image would call it.
template <class F>
F FakeAs(const char* name) {
  return reinterpret_cast<F>(const_cast<void*>(FindGameFunction(name)));
}

// What a value's data word points at: its object, or its text.
void* DataOf(const GFxValueRecord& value);

GFxValueRecord PlainInt(std::int32_t value);
GFxValueRecord PlainUInt(std::uint32_t value);
GFxValueRecord PlainNumber(double value);
GFxValueRecord PlainBool(bool value);
GFxValueRecord PlainString(const char* text);
GFxValueRecord PlainNull();
std::uint32_t KindOf(const GFxValueRecord& value);
bool IsManaged(const GFxValueRecord& value);
// The text of a String, through the managed indirection when there is one.
std::string TextOf(const GFxValueRecord& value);

void CheckMovieValues(Check& check);
void CheckValueFaults(Check& check);
void CheckNativeCalls(Check& check);
void CheckStrings(Check& check);
void CheckHeap(Check& check);
void CheckLocks(Check& check);
void CheckCrc(Check& check);
void CheckPlayer(Check& check);
void CheckMenuTable(Check& check);
void CheckAfterEventAccounts(Check& check);

}  // namespace sim
