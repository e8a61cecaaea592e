#pragma once
// An item card as a small table: each row's key, value and other members, and
// the brief item information. The crosshair's card and the quick container's
// card have the same shape.
#include <string>

#include "transcript/story_words.h"

namespace sim::story {

// lead: what the heading says first, such as "The widget gets an item card
// (onCrosshairRefEnter)"; the item's kind and form follow it.
void ItemCard(Out& out, const std::string& lead, const Json& rows, const Json& info);

}  // namespace sim::story
