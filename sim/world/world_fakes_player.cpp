// The player, the favorites manager, references and the crosshair.
#include "world/world_fake_support.h"

namespace sim {
namespace {

using namespace fakes;

// --- Player and favorites ---

float SIM_GAMECALL GetCarryWeight(void* player) {
  float answer = 0;
  Fake("PlayerCharacter::GetCarryWeight", [&] {
    if (Tracing()) Trace("PlayerCharacter::GetCarryWeight", Json::array({Id(player)}));
    // For anything but the player the answer stays 0.
    if (IsPlayer(player, "PlayerCharacter::GetCarryWeight", "the player"))
      answer = TheWorld().Player().carryWeight;
  });
  return answer;
}

// The weight is a stored number of the player record. It is not summed from the items here, so a
// change to the items does not by itself show in it.
float SIM_GAMECALL GetInventoryWeight(void* player) {
  float answer = 0;
  Fake("PlayerCharacter::GetInventoryWeight", [&] {
    if (Tracing()) Trace("PlayerCharacter::GetInventoryWeight", Json::array({Id(player)}));
    if (IsPlayer(player, "PlayerCharacter::GetInventoryWeight", "the player"))
      answer = TheWorld().Player().inventoryWeight;
  });
  return answer;
}

std::int32_t SIM_GAMECALL GetItemCount(void* actor, void* form) {
  std::int32_t answer = 0;
  Fake("Actor::GetItemCount", [&] {
    if (Tracing()) Trace("Actor::GetItemCount", Json::array({Id(actor), Id(form)}));
    bool player = IsPlayer(actor, "Actor::GetItemCount", "the actor");
    FormRecord* item = KnownForm(form, "Actor::GetItemCount");
    // Both arguments have been checked before this test, so each wrong one had its chance to be
    // reported.
    if (!player || !item) return;
    auto& items = TheWorld().Player().items;
    // Uses find, because indexing the map would add an entry for a form merely asked about. A form
    // the player does not carry counts 0.
    auto found = items.find(item);
    answer = found == items.end() ? 0 : found->second;
  });
  return answer;
}

bool SIM_GAMECALL IsTagged(void* manager, void* component) {
  bool answer = false;
  Fake("FavoritesManager::IsTagged", [&] {
    World& world = TheWorld();
    if (Tracing()) Trace("FavoritesManager::IsTagged", Json::array({Id(manager), Id(component)}));
    // The test for null is needed on its own: if the world had no manager, null would equal null
    // and pass. A wrong manager is only reported, and the tag is still answered.
    if (!manager || manager != world.FavoritesManager())
      ReportFault("FavoritesManager::IsTagged called on " + world.Describe(manager) +
                  ", not the favorites manager");
    if (FormRecord* form = FormOfKind(component, FormKind::kComponent, "a component",
                                      "FavoritesManager::IsTagged"))
      answer = form->tagged;
  });
  return answer;
}

// --- References and the crosshair ---

bool SIM_GAMECALL LookupREFRByHandle(std::uint32_t* handle, void** reference) {
  bool answer = false;
  Fake("LookupREFRByHandle", [&] {
    // Comes before the trace, which already reads the handle.
    if (!handle || !reference)
      return ReportFault("LookupREFRByHandle called without a handle or a place for the reference");
    if (Tracing()) Trace("LookupREFRByHandle", Json::array({*handle}));
    // The caller must pass a null reference pointer. An old value is reported and then overwritten
    // without being released.
    if (*reference)
      ReportFault("LookupREFRByHandle: the reference pointer was not null beforehand");
    ReferenceRecord* found = TheWorld().ReferenceByHandle(*handle);
    // An unknown handle is no fault: the caller gets false and a null reference.
    if (!found) {
      *reference = nullptr;
      return;
    }
    // The caller receives a counted reference and has to drop it again. The count is raised before
    // the pointer is handed over, and DestroyReference in world_tables.cpp checks that it is back
    // to 0.
    AtomicAdd(found->block, layout::kRefCount, 1);
    *reference = found->block;
    answer = true;
  });
  return answer;
}

// The handle is returned twice: written to the caller's place, and through the result, which is
// that same pointer. It is not checked to name a reference; LookupREFRByHandle finds that out.
std::uint32_t* SIM_GAMECALL GetCrosshairRefHandle(void* caster, std::uint32_t* handle) {
  Fake("ViewCasterUpdateEventSource::GetCrosshairRefHandle", [&] {
    World& world = TheWorld();
    if (Tracing())
      Trace("ViewCasterUpdateEventSource::GetCrosshairRefHandle", Json::array({Id(caster)}));
    // As in IsTagged, null is refused separately, and a wrong caster is reported without ending
    // the call.
    if (!caster || caster != world.ViewCaster())
      ReportFault("ViewCasterUpdateEventSource::GetCrosshairRefHandle called on " +
                  world.Describe(caster) + ", not the view caster");
    // With no place to write to, the result is null as well.
    if (!handle) return ReportFault("GetCrosshairRefHandle called without a place for the handle");
    *handle = world.crosshairHandle;
  });
  return handle;
}

}  // namespace

// Ties the names to the local functions above, which cannot be reached from other files otherwise.
void RegisterPlayerFakes() {
  SIM_GAME_FUNCTION("PlayerCharacter::GetCarryWeight", &GetCarryWeight);
  SIM_GAME_FUNCTION("PlayerCharacter::GetInventoryWeight", &GetInventoryWeight);
  SIM_GAME_FUNCTION("Actor::GetItemCount", &GetItemCount);
  SIM_GAME_FUNCTION("FavoritesManager::IsTagged", &IsTagged);
  SIM_GAME_FUNCTION("LookupREFRByHandle", &LookupREFRByHandle);
  SIM_GAME_FUNCTION("ViewCasterUpdateEventSource::GetCrosshairRefHandle", &GetCrosshairRefHandle);
}

}  // namespace sim
