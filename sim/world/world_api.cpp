/*
 * Wraps TheWorld in plain functions that turn ids into block addresses. The three address queries
 * answer null for an unknown id, while aiming by id, counting and making an extra list throw.
 * SetUpWorld discards the previous world, so addresses obtained before it must be looked up again.
 */
#include "world/world_api.h"

#include <stdexcept>

#include "engine/block_io.h"
#include "world/layout.h"
#include "world/world.h"
#include "world/world_calls.h"

namespace sim {

void SetUpWorld(const Json& description, int start) {
  // The reset and fresh accounts come before Add, so nothing recorded against the old world is
  // carried over.
  ResetWorld(start);
  Accounts() = WorldAccounts();
  TheWorld().Add(description);
}

void AddToWorld(const Json& description) { TheWorld().Add(description); }

void* WorldFormAddress(const std::string& formId) {
  FormRecord* form = TheWorld().Form(formId);
  return form ? form->block : nullptr;
}

void* WorldReferenceAddress(const std::string& referenceId) {
  ReferenceRecord* reference = TheWorld().Reference(referenceId);
  return reference ? reference->block : nullptr;
}

void* WorldExtraListAddress(const std::string& referenceId) {
  ReferenceRecord* reference = TheWorld().Reference(referenceId);
  return reference && reference->extra ? reference->extra->block : nullptr;
}

void* MakeWorldExtraList(const std::string& label, const Json& extra,
                         const std::string& baseFormId) {
  const FormRecord* base = baseFormId.empty() ? nullptr : TheWorld().Form(baseFormId);
  if (!baseFormId.empty() && !base) throw std::runtime_error("no form \"" + baseFormId + "\"");
  return TheWorld().AddExtraList(label, extra, base)->block;
}

void AimCrosshairAt(const std::string& referenceId) {
  ReferenceRecord* reference = TheWorld().Reference(referenceId);
  if (!reference) throw std::runtime_error("no reference \"" + referenceId + "\"");
  // Storing the handle instead of the record lets a later lookup notice that the reference was
  // destroyed.
  TheWorld().crosshairHandle = reference->handle;
}

void AimCrosshairAtHandle(std::uint32_t handle) { TheWorld().crosshairHandle = handle; }

std::uint32_t WorldReferenceCount(const std::string& referenceId) {
  ReferenceRecord* reference = TheWorld().Reference(referenceId);
  if (!reference) throw std::runtime_error("no reference \"" + referenceId + "\"");
  // The upper bits are dropped: a stored 0x401 counts as 1.
  return Get<std::uint32_t>(reference->block, layout::kRefCount) & layout::kRefCountMask;
}

}  // namespace sim
