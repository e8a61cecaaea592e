#include "engine/string_pool.h"
#include "game/game_functions.h"
#include "translator/resource_stream.h"

namespace sim {

// Wide game strings and the resource stream.
void RegisterTranslatorFakes() {
  SIM_GAME_FUNCTION("BSFixedString::ctor_w", &FakeBSFixedStringCtorW);
  RegisterStreamFakes();
}

}  // namespace sim
