/*
 * Replaces addresses in the entry-point slots and puts the old ones back when the holder goes out
 * of scope. FakeObjectInterface builds on this: its static functions find the living fake through
 * the shared pointer current_ and append an InterfaceCall to its list, which the test reads
 * afterwards. Since there is one such pointer, one fake should be alive at a time, and the code
 * under test must run within its lifetime.
 */
#pragma once
// A tiny stand-in for the movie's object interface: game-convention functions
// put into the entry-point slots for the length of one test, recording every
// call they receive.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "address/entry_points.h"
#include "game/abi.h"
#include "widget/gfx_value.h"

namespace lw_test {

// Puts an address into a slot and restores the previous one on the way out.
class SlotOverride {
 public:
  // The old address is read before the slot is overwritten. Overrides of the same slot must end in
  // reverse order of their making, which scopes ensure.
  SlotOverride(lw::game::SlotBase& slot, const void* address)
      : slot_(slot), previous_(slot.Address()) {
    slot_.Set(reinterpret_cast<std::uintptr_t>(address));
  }
  // Function pointers do not convert to const void* by themselves, so this overload casts them. A
  // typed object pointer such as int* also matches here and ends in the same constructor.
  template <class Fn>
  SlotOverride(lw::game::SlotBase& slot, Fn* function)
      : SlotOverride(slot, reinterpret_cast<const void*>(function)) {}
  ~SlotOverride() { slot_.Set(previous_); }
  // A copy would restore the slot a second time, perhaps after another override had been put in.
  SlotOverride(const SlotOverride&) = delete;
  SlotOverride& operator=(const SlotOverride&) = delete;

 private:
  lw::game::SlotBase& slot_;
  std::uintptr_t previous_;
};

// What one object-interface call saw.
struct InterfaceCall {
  std::string op;
  void* objectInterface = nullptr;
  void* data = nullptr;
  std::string name;
  bool displayObject = false;
  // The value passed (SetMember, PushBack) or the first argument (Invoke).
  std::uint32_t valueType = 0;
  std::uint64_t valueData = 0;
  // Filled by Invoke alone; it stays 0 for the other operations.
  std::uint64_t count = 0;
  // Where the value, or the output for GetMember, was. It is meant for comparing, since the value
  // may be gone once the call has returned.
  void* valueAddress = nullptr;
};

class FakeObjectInterface {
 public:
  FakeObjectInterface()
      : release_(lw::ep::GFxValue::ObjectInterface::ReleaseManaged_Internal, &Release),
        setMember_(lw::ep::GFxValue::ObjectInterface::SetMember, &SetMember),
        getMember_(lw::ep::GFxValue::ObjectInterface::GetMember, &GetMember),
        hasMember_(lw::ep::GFxValue::ObjectInterface::HasMember, &HasMember),
        pushBack_(lw::ep::GFxValue::ObjectInterface::PushBack, &PushBack),
        invoke_(lw::ep::GFxValue::ObjectInterface::Invoke, &Invoke) {
    current_ = this;
  }
  // This body runs before the overrides are undone, so no interface call may arrive while the fake
  // is being destroyed.
  ~FakeObjectInterface() { current_ = nullptr; }
  FakeObjectInterface(const FakeObjectInterface&) = delete;
  FakeObjectInterface& operator=(const FakeObjectInterface&) = delete;

  // The interface pointer movie values carry.
  void* Interface() { return &identity_; }

  // A managed movie value of the given kind code holding `data`.
  void MakeManaged(lw::widget::GFxValue& value, std::uint32_t kindCode, std::uint64_t data) {
    // The fields are written directly and no call is recorded, so a test's own preparation does
    // not show up in calls.
    value.objectInterface = Interface();
    value.type = kindCode | lw::widget::kManagedFlag;
    value.data = data;
  }

  std::vector<InterfaceCall> calls;
  // The call is recorded and outputs are filled in even when this is false.
  bool answer = true;  // what the member and invoke functions answer

 private:
  static inline FakeObjectInterface* current_ = nullptr;

  // The reference points into the calls vector and holds only until the next call is recorded, so
  // callers complete the record at once.
  static InterfaceCall& Record(const char* op, void* objectInterface, void* data, const char* name,
                               bool displayObject) {
    InterfaceCall call;
    call.op = op;
    call.objectInterface = objectInterface;
    call.data = data;
    // A std::string cannot be built from a null pointer, so a missing name is kept as an empty
    // one.
    call.name = name ? name : "";
    call.displayObject = displayObject;
    current_->calls.push_back(call);
    return current_->calls.back();
  }
  // Type and data are copied during the call because the argument may be a temporary. A null value
  // leaves both at 0.
  static void CopyValue(InterfaceCall& call, const void* value) {
    const auto* v = static_cast<const lw::widget::GFxValue*>(value);
    call.valueAddress = const_cast<void*>(value);
    if (!v) return;
    call.valueType = v->type;
    call.valueData = v->data;
  }

  static void LW_GAMECALL Release(void* objectInterface, void* value, void* data) {
    InterfaceCall& call = Record("release", objectInterface, data, nullptr, false);
    call.valueAddress = value;
  }
  static bool LW_GAMECALL SetMember(void* objectInterface, void* data, const char* name,
                                    const void* value, bool displayObject) {
    CopyValue(Record("set", objectInterface, data, name, displayObject), value);
    return current_->answer;
  }
  // Answers the Int 7.
  static bool LW_GAMECALL GetMember(void* objectInterface, void* data, const char* name, void* out,
                                    bool displayObject) {
    Record("get", objectInterface, data, name, displayObject).valueAddress = out;
    auto* v = static_cast<lw::widget::GFxValue*>(out);
    v->type = static_cast<std::uint32_t>(lw::widget::GFxKind::kInt);
    v->data = 7;
    return current_->answer;
  }
  static bool LW_GAMECALL HasMember(void* objectInterface, void* data, const char* name) {
    Record("has", objectInterface, data, name, false);
    return current_->answer;
  }
  static bool LW_GAMECALL PushBack(void* objectInterface, void* data, const void* value) {
    CopyValue(Record("push", objectInterface, data, nullptr, false), value);
    return current_->answer;
  }
  static bool LW_GAMECALL Invoke(void* objectInterface, void* data, void* result, const char* name,
                                 const void* arguments, std::uint64_t count, bool displayObject) {
    InterfaceCall& call = Record("invoke", objectInterface, data, name, displayObject);
    // Only the first argument is kept, and with a count of 0 the argument pointer is not read at
    // all.
    if (count > 0) CopyValue(call, arguments);
    call.count = count;
    // The caller may pass no result. Otherwise it receives the argument count, so two arguments
    // give the UInt 2.
    if (result) {
      auto* r = static_cast<lw::widget::GFxValue*>(result);
      r->type = static_cast<std::uint32_t>(lw::widget::GFxKind::kUInt);
      r->data = count;
    }
    return current_->answer;
  }

  int identity_ = 0;
  // Declared last, so these are destroyed first and the slots are restored before the call list
  // goes away.
  SlotOverride release_, setMember_, getMember_, hasMember_, pushBack_, invoke_;
};

// A number's bits, as a Number value's data holds them.
inline std::uint64_t Bits(double d) {
  // Copying the bytes allows an exact comparison of numbers: 1.0 becomes 0x3FF0000000000000.
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

}  // namespace lw_test
