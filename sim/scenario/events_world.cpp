// Scenario events of the game world: the forms, references and player that
// the item cards read, and the crosshair resting on a reference or leaving it.
#include <stdexcept>

#include "engine/block_io.h"
#include "engine/report.h"
#include "game/rollover.h"
#include "scenario/scenario.h"
#include "world/game_links.h"
#include "world/layout.h"
#include "world/world.h"
#include "world/world_api.h"

namespace sim {
namespace {

// Throws unless the world belongs to the current start. The world carries the number of the start
// it was made in, so one made in start 1 is refused once context.starts is 2, and the event name
// serves only the message.
World& CurrentWorld(const ScenarioContext& context, const char* event) {
  if (!HaveWorld() || TheWorld().start != context.starts || context.starts == 0)
    throw std::runtime_error(std::string(event) + " needs a \"world\" event after the start");
  return TheWorld();
}

// Reads the whole word, count and flag bits together, so that LookAt can notice a change in
// either.
std::uint32_t CountWord(const ReferenceRecord& reference) {
  return Get<std::uint32_t>(reference.block, layout::kRefCount);
}

}  // namespace

void WorldEvent(ScenarioContext& context, const Json& event) {
  if (context.starts == 0) throw std::runtime_error("the world is made after a start");
  // The first world event after a start builds the world anew; a later one within the same start
  // adds to it. A world left from an earlier start counts as none.
  if (!HaveWorld() || TheWorld().start != context.starts)
    SetUpWorld(event, context.starts);
  else
    AddToWorld(event);
  // These are the entries of this event alone, not totals: a second event that adds one form
  // records 1.
  std::size_t forms = event.contains("forms") ? event["forms"].size() : 0;
  std::size_t references = event.contains("references") ? event["references"].size() : 0;
  AddRecord(Json{{"world", "ready"}, {"forms", forms}, {"references", references}});
}

void LookAt(ScenarioContext& context, const Json& event) {
  World& world = CurrentWorld(context, "look-at");
  Json record = Json::object();
  std::string id;
  if (event.contains("ref")) {
    id = ReadText(event, "ref");
    AimCrosshairAt(id);
    record["look-at"] = id;
  } else if (event.contains("handle")) {
    AimCrosshairAtHandle(static_cast<std::uint32_t>(ReadNumber(event["handle"], "handle")));
    record["look-at"] = nullptr;
    // Read back from the world after aiming, so the record shows the handle the crosshair really
    // holds.
    record["handle"] = world.crosshairHandle;
  } else {
    throw std::runtime_error("look-at names a \"ref\" or a \"handle\"");
  }
  // Taken before the rollover update, because the comparison further down needs the word as it
  // stood before the look.
  std::uint32_t before = 0;
  if (ReferenceRecord* reference = world.Reference(id)) before = CountWord(*reference);
  bool caster = ReadFlag(event, "viewCaster", true);
  if (!caster) record["viewCaster"] = false;
  // Added ahead of the update, so that whatever the update records follows the look that caused
  // it.
  AddRecord(record);

  SetViewCasterLinked(world, caster);
  RunRolloverUpdate(RolloverUpdateFunction(), true);
  // The caster is unlinked for this one update only; without relinking, later looks would run
  // without it too.
  SetViewCasterLinked(world, true);
  // Here rather than after the event, so the look's faults come before its count.
  CheckWorldAfterEvent();

  if (ReferenceRecord* reference = world.Reference(id)) {
    Json count{{"reference", id}, {"count", WorldReferenceCount(id)}};
    // The word's other bits are the game's, and must come through untouched.
    std::uint32_t word = CountWord(*reference);
    // The flags appear in the record only when one is set. The comparison below takes the full
    // word, so a lost flag is a fault even if the count is right, just as 5 before and 6 after is.
    if (word & ~layout::kRefCountMask) count["flags"] = word & ~layout::kRefCountMask;
    if (reference->destroyed) count["destroyed"] = true;
    if (word != before)
      ReportFault("the count word of reference " + id + " is " + std::to_string(word) +
                  " after the look, " + std::to_string(before) + " before it");
    AddRecord(count);
  }
}

void LookAway(ScenarioContext& context, const Json&) {
  // Called for its check alone; the returned world is not needed.
  CurrentWorld(context, "look-away");
  AddRecord(Json{{"look-away", true}});
  RunRolloverUpdate(RolloverUpdateFunction(), false);
}

}  // namespace sim
