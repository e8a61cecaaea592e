/*
 * Runs the self-check cases in table order, each in a freshly started game world, and supplies the
 * tools they share. Check counts expectations and turns a failed one into a reported fault. Client
 * calls the fakes by two routes: slots of the movie root's table for creating values and reaching
 * paths, and addresses looked up by entry-point name for work on a value's object. The Plain
 * functions build unmanaged argument records, and KindOf, IsManaged and TextOf read results. After
 * each case the runner checks that no value, heap block, lock or string is still held.
 */
#include "self_check/self_check.h"

#include <cstring>
#include <stdexcept>

#include "engine/game_globals.h"
#include "engine/game_heap.h"
#include "engine/game_locks.h"
#include "engine/report.h"
#include "engine/string_pool.h"
#include "game_process/game_world.h"
#include "scaleform/gfx_fakes.h"
#include "scaleform/movie.h"
#include "scaleform/value_accounts.h"
#include "ui/ui_state.h"

namespace sim {

// The context is optional when a Check is built, so a case that needs it fails loudly here instead
// of using a null pointer.
ScenarioContext& Check::Context() {
  if (!context_) throw std::logic_error("self-check " + name_ + " runs without a scenario");
  return *context_;
}

// Counts every call, passed or failed. A failure does not stop the case, so later expectations
// still run.
void Check::Expect(bool condition, const std::string& what) {
  ++count_;
  if (condition) return;
  ++failures_;
  ReportFault("self-check " + name_ + ": " + what);
}

// Wants exactly as many faults as texts, each containing the text at its own position. With one
// text and two faults it fails, even if the first fault matches; an empty list demands silence.
// The whole comparison counts as one check.
void Check::ExpectFaults(const std::vector<std::string>& texts, const std::function<void()>& body) {
  std::vector<std::string> faults;
  {
    // The inner scope ends the capture before Expect is called, so that a failure of this check is
    // reported and not swallowed as one more captured fault.
    FaultCapture capture;
    body();
    faults = capture.Take();
  }
  bool found = faults.size() == texts.size();
  // Equal sizes were established above, which keeps faults[i] in range; the loop stops at the
  // first mismatch.
  for (std::size_t i = 0; found && i < texts.size(); ++i)
    found = faults[i].find(texts[i]) != std::string::npos;
  std::string wanted, seen;
  for (const std::string& text : texts) wanted += " [" + text + "]";
  for (const std::string& fault : faults) seen += " [" + fault + "]";
  Expect(found, "expected faults" + (wanted.empty() ? std::string(" none") : wanted) + ", got" +
                    (seen.empty() ? std::string(" none") : seen));
}

void Check::ExpectFault(const std::string& text, const std::function<void()>& body) {
  ExpectFaults({text}, body);
}

Movie& CaseMovie(const MovieOptions& options) {
  Movie& movie = TheMovies().Create(options, Globals().movieRootTable);
  RegisterMenu(movie, true);
  return movie;
}

MovieOptions HudOptions() {
  MovieOptions options;
  options.menu = "HUDMenu";
  options.mainClass = "HUDMenu";
  return options;
}

// The first word of the root object is the pointer to its function table, as in an object with
// virtual functions. It is read once, so the movie must outlive the client.
Client::Client(Movie& movie)
    : root_(movie.Root()), table_(*static_cast<void* const* const*>(movie.Root())) {}

namespace {

// The slot is an index into the table, not a byte offset. The cast is unchecked: the function type
// named by the caller has to match what the slot holds.
template <class F>
F SlotOf(void* const* table, std::size_t slot) {
  return reinterpret_cast<F>(table[slot]);
}

// The type word carries flags beside the kind. Without the mask a managed display object would
// compare unequal.
bool IsDisplay(const GFxValueRecord& value) {
  return (value.type & kKindMask) == static_cast<std::uint32_t>(Kind::kDisplayObject);
}

}  // namespace

// Meaningful only for kinds whose data is an address; a number's data would be turned into a bogus
// pointer.
void* DataOf(const GFxValueRecord& value) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value.data));
}

void Client::CreateString(GFxValueRecord* out, const char* text) const {
  // The root goes first because a virtual call receives its object as the first argument; the
  // other slot calls do the same.
  SlotOf<decltype(&FakeRootCreateString)>(table_, kSlotCreateString)(root_, out, text);
}

void Client::CreateObject(GFxValueRecord* out, const char* className, const GFxValueRecord* args,
                          std::uint32_t count) const {
  SlotOf<decltype(&FakeRootCreateObject)>(table_, kSlotCreateObject)(root_, out, className, args,
                                                                     count);
}

void Client::CreateArray(GFxValueRecord* out) const {
  SlotOf<decltype(&FakeRootCreateArray)>(table_, kSlotCreateArray)(root_, out);
}

void Client::CreateFunction(GFxValueRecord* out, void* handler) const {
  SlotOf<decltype(&FakeRootCreateFunction)>(table_, kSlotCreateFunction)(root_, out, handler,
                                                                         nullptr);
}

bool Client::GetVariable(GFxValueRecord* out, const char* path) const {
  return SlotOf<decltype(&FakeRootGetVariable)>(table_, kSlotGetVariable)(root_, out, path);
}

bool Client::Invoke(const char* path, GFxValueRecord* result, const GFxValueRecord* args,
                    std::uint32_t count) const {
  return SlotOf<decltype(&FakeRootInvoke)>(table_, kSlotInvoke)(root_, path, result, args, count);
}

bool Client::SetMember(const GFxValueRecord& object, const char* name,
                       const GFxValueRecord& value) {
  return FakeAs<decltype(&FakeObjectSetMember)>("GFxValue::ObjectInterface::SetMember")(
      object.objectInterface, DataOf(object), name, &value, IsDisplay(object));
}

bool Client::GetMember(const GFxValueRecord& object, const char* name, GFxValueRecord* out) {
  return FakeAs<decltype(&FakeObjectGetMember)>("GFxValue::ObjectInterface::GetMember")(
      object.objectInterface, DataOf(object), name, out, IsDisplay(object));
}

bool Client::HasMember(const GFxValueRecord& object, const char* name) {
  return FakeAs<decltype(&FakeObjectHasMember)>("GFxValue::ObjectInterface::HasMember")(
      object.objectInterface, DataOf(object), name);
}

bool Client::PushBack(const GFxValueRecord& array, const GFxValueRecord& value) {
  return FakeAs<decltype(&FakeObjectPushBack)>("GFxValue::ObjectInterface::PushBack")(
      array.objectInterface, DataOf(array), &value);
}

bool Client::InvokeOn(const GFxValueRecord& object, const char* name, GFxValueRecord* result,
                      const GFxValueRecord* args, std::uint32_t count) {
  // The result comes before the name here, whereas the root's Invoke takes the path first and then
  // the result.
  return FakeAs<decltype(&FakeObjectInvoke)>("GFxValue::ObjectInterface::Invoke")(
      object.objectInterface, DataOf(object), result, name, args, count, IsDisplay(object));
}

// Does nothing for an unmanaged value. The fake needs the interface and data, so the record is
// reset only after the call; a second Release of the same record then returns at once.
void Client::Release(GFxValueRecord* value) {
  if (!(value->type & kManagedFlag)) return;
  FakeAs<decltype(&FakeObjectReleaseManaged)>("GFxValue::ObjectInterface::ReleaseManaged_Internal")(
      value->objectInterface, value, DataOf(*value));
  value->objectInterface = nullptr;
  value->type = static_cast<std::uint32_t>(Kind::kUndefined);
}

GFxValueRecord PlainInt(std::int32_t value) {
  GFxValueRecord record{};
  record.type = static_cast<std::uint32_t>(Kind::kInt);
  // Going through the unsigned 32-bit type prevents sign extension: -1 is stored as 0xFFFFFFFF
  // with the upper half zero.
  record.data = static_cast<std::uint32_t>(value);
  return record;
}

GFxValueRecord PlainUInt(std::uint32_t value) {
  GFxValueRecord record{};
  record.type = static_cast<std::uint32_t>(Kind::kUInt);
  record.data = value;
  return record;
}

GFxValueRecord PlainNumber(double value) {
  GFxValueRecord record{};
  record.type = static_cast<std::uint32_t>(Kind::kNumber);
  // Copies the bits and does not convert the number: 1.0 is stored as 0x3FF0000000000000.
  std::memcpy(&record.data, &value, sizeof value);
  return record;
}

GFxValueRecord PlainBool(bool value) {
  GFxValueRecord record{};
  record.type = static_cast<std::uint32_t>(Kind::kBool);
  record.data = value ? 1 : 0;
  return record;
}

// The record borrows the text, which must stay alive as long as the record is used. It has no
// managed flag, so Client::Release leaves it alone.
GFxValueRecord PlainString(const char* text) {
  GFxValueRecord record{};
  record.type = static_cast<std::uint32_t>(Kind::kString);
  record.data = reinterpret_cast<std::uintptr_t>(text);
  return record;
}

GFxValueRecord PlainNull() {
  GFxValueRecord record{};
  record.type = static_cast<std::uint32_t>(Kind::kNull);
  return record;
}

std::uint32_t KindOf(const GFxValueRecord& value) { return value.type & kKindMask; }
bool IsManaged(const GFxValueRecord& value) { return (value.type & kManagedFlag) != 0; }

std::string TextOf(const GFxValueRecord& value) {
  if (KindOf(value) != static_cast<std::uint32_t>(Kind::kString) || !value.data) return {};
  const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value.data));
  // A managed string's data points at a pointer to the characters, so one more step is needed, and
  // that inner pointer may be null.
  if (IsManaged(value)) text = *reinterpret_cast<const char* const*>(text);
  return text ? text : "";
}

void ScaleformSelfCheck(ScenarioContext& context, const Json&) {
  struct Case {
    const char* name;
    void (*run)(Check&);
  };
  static const Case kCases[] = {
      {"movie-values", &CheckMovieValues},
      {"value-faults", &CheckValueFaults},
      {"native-calls", &CheckNativeCalls},
      {"strings", &CheckStrings},
      {"heap", &CheckHeap},
      {"locks", &CheckLocks},
      {"crc", &CheckCrc},
      {"player", &CheckPlayer},
      {"menu-table", &CheckMenuTable},
      {"after-event", &CheckAfterEventAccounts},
  };
  for (const Case& c : kCases) {
    // Each case is a game process of its own, on the simulator's own storage.
    StartGameWorld(GameGlobals{});
    // Recorded before the case runs, so that its faults and records follow its name.
    AddRecord(Json{{"self-check", c.name}});
    Check check(c.name, &context);
    c.run(check);
    // A case gives back everything it was handed, as the plugin must.
    check.Expect(Values().TakePluginHeld().empty(), "managed values left held");
    // These closing checks are part of the case's totals: a case with 10 checks of its own is
    // recorded with 14.
    check.Expect(Heap().PluginHeld().empty(), "heap blocks left");
    check.Expect(Locks().TakeHeld().empty(), "locks left held");
    check.Expect(Strings().PluginHeld().empty(), "game strings left held");
    AddRecord(
        Json{{"self-check", c.name}, {"checks", check.Count()}, {"failed", check.Failures()}});
  }
  // Leaves a fresh world behind, so that nothing of the last case reaches the scenario's next
  // event.
  StartGameWorld(GameGlobals{});
}

}  // namespace sim
