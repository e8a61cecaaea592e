#pragma once
// What the world's fake game functions share: reading and writing the
// records the plugin passes, and finding the world's record for each
// argument, with the plugin's mistakes reported rather than crashed on.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine/block_io.h"
#include "engine/ms_abi.h"
#include "engine/report.h"
#include "game/game_functions.h"
#include "world/game_links.h"
#include "world/layout.h"
#include "world/world_calls.h"

namespace sim::fakes {

inline bool AllZero(const void* at, std::size_t size) {
  auto bytes = static_cast<const unsigned char*>(at);
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i]) return false;
  return true;
}

inline bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The world's records for what a fake receives; null, with the fault
// reported, when the plugin passed something else.
inline FormRecord* KnownForm(const void* form, const char* where) {
  FormRecord* record = TheWorld().FormAt(form);
  if (!record)
    ReportFault(std::string(where) + " called with " + TheWorld().Describe(form) + " as the form");
  return record;
}

inline FormRecord* FormOfKind(const void* form, FormKind kind, const char* kindName,
                              const char* where) {
  FormRecord* record = KnownForm(form, where);
  if (record && record->kind != kind) {
    ReportFault(std::string(where) + " called with " + record->id + ", which is not " + kindName);
    return nullptr;
  }
  return record;
}

inline ExtraListRecord* KnownList(const void* list, const char* where) {
  ExtraListRecord* record = TheWorld().ExtraListAt(list);
  if (!record)
    ReportFault(std::string(where) + " called with " + TheWorld().Describe(list) +
                " as the extra data list");
  return record;
}

inline bool IsPlayer(const void* actor, const char* where, const char* argument) {
  if (actor && actor == TheWorld().PlayerBlock()) return true;
  ReportFault(std::string(where) + " called with " + TheWorld().Describe(actor) + " as " +
              argument + ", not the player");
  return false;
}

// Instance data the plugin passes back: null, or one the game handed out.
inline bool KnownInstance(const void* instance, const char* where, InstanceRecord** out) {
  *out = nullptr;
  if (!instance) return true;
  *out = TheWorld().InstanceAt(instance);
  if (!*out) {
    ReportFault(std::string(where) + " called with " + TheWorld().Describe(instance) +
                " as the instance data");
    return false;
  }
  if ((*out)->destroyed)
    ReportFault(std::string(where) + " called with " + (*out)->label + " after it was destroyed");
  return true;
}

// The instance data the game computes for a stack: its extra instance data's.
inline InstanceRecord* InstanceOfList(const ExtraListRecord* list) {
  return list ? list->instance : nullptr;
}

inline bool CheckTextBuffer(const void* buffer, std::size_t zeroed, const char* where) {
  if (!buffer) {
    ReportFault(std::string(where) + " called without a text buffer");
    return false;
  }
  if (!AllZero(buffer, zeroed))
    ReportFault(std::string(where) + ": the text buffer was not zeroed (" + std::to_string(zeroed) +
                " bytes)");
  return true;
}

// Fills a HeapTextBuffer the way the game does: a heap copy of the text and
// its length, or nothing for no text.
inline void FillTextBuffer(void* buffer, const std::optional<std::string>& text,
                           const std::string& what) {
  if (!text) return;
  char* block = AllocateGameText(*text, what);
  Put(buffer, layout::kTextBufferPointer, reinterpret_cast<std::uintptr_t>(block));
  Put(buffer, layout::kTextBufferWord, static_cast<std::uint32_t>(text->size()));
}

inline std::uint32_t AtomicAdd(unsigned char* block, std::size_t offset, std::uint32_t delta) {
  std::atomic_ref<std::uint32_t> count(*reinterpret_cast<std::uint32_t*>(block + offset));
  return count.fetch_add(delta) + delta;
}

}  // namespace sim::fakes
