/*
 * Declares the functions with the game's calling convention, so that their addresses can be placed
 * where the plugin expects the game's own. They are noexcept: failure comes back as false, or for
 * the void ones as an out record left unchanged.
 */
#pragma once
// The game's Scaleform functions that the plugin calls: the value object
// interface (by entry-point name) and the movie root's virtual slots.
#include <cstdint>

#include "scaleform/gfx_record.h"

namespace sim {

// `isDisplayObject` must match the object's real type, here and in GetMember and Invoke; a
// mismatch is reported and answers false.
bool SIM_GAMECALL FakeObjectSetMember(void* objectInterface, void* data, const char* name,
                                      const GFxValueRecord* value, bool isDisplayObject) noexcept;
bool SIM_GAMECALL FakeObjectGetMember(void* objectInterface, void* data, const char* name,
                                      GFxValueRecord* out, bool isDisplayObject) noexcept;
bool SIM_GAMECALL FakeObjectHasMember(void* objectInterface, void* data, const char* name) noexcept;
// `result` may be null when the caller does not want the return value.
bool SIM_GAMECALL FakeObjectInvoke(void* objectInterface, void* data, GFxValueRecord* result,
                                   const char* name, const GFxValueRecord* args,
                                   std::uint32_t count, bool isDisplayObject) noexcept;
bool SIM_GAMECALL FakeObjectPushBack(void* objectInterface, void* data,
                                     const GFxValueRecord* value) noexcept;
// Takes the value before the data word, unlike its neighbours.
void SIM_GAMECALL FakeObjectReleaseManaged(void* objectInterface, GFxValueRecord* value,
                                           void* data) noexcept;

void SIM_GAMECALL FakeRootCreateString(void* root, GFxValueRecord* out, const char* text) noexcept;
void SIM_GAMECALL FakeRootCreateObject(void* root, GFxValueRecord* out, const char* className,
                                       const GFxValueRecord* args, std::uint32_t count) noexcept;
void SIM_GAMECALL FakeRootCreateArray(void* root, GFxValueRecord* out) noexcept;
// Adds one reference to the handler, whose count must not be 0.
void SIM_GAMECALL FakeRootCreateFunction(void* root, GFxValueRecord* out, void* handler,
                                         void* userData) noexcept;
bool SIM_GAMECALL FakeRootGetVariable(void* root, GFxValueRecord* out, const char* path) noexcept;
// `path` needs an owner and a method, as in "root.addChild".
bool SIM_GAMECALL FakeRootInvoke(void* root, const char* path, GFxValueRecord* result,
                                 const GFxValueRecord* args, std::uint32_t count) noexcept;

}  // namespace sim
