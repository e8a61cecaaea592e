#include "image/build_image.h"

#include <cstring>

namespace sim {

void BuildGameImage(ScenarioContext& context, const Json&) {
  // Until the game's code is planted the area holds breakpoints only.
  std::memset(context.image.area, 0xCC, context.image.areaSize);
}

void AfterLoad(ScenarioContext&) {}

}  // namespace sim
