#pragma once
// The instance data a weapon or armor card is computed with: what the game
// derives from the form and the stack's extra instance data, with a reference
// held for the builder.
#include "itemcard/card_records.h"

namespace lw::itemcard {

class InstanceData {
 public:
  InstanceData(void* form, void* extraDataList);
  ~InstanceData() { DropReference(); }
  InstanceData(const InstanceData&) = delete;
  InstanceData& operator=(const InstanceData&) = delete;

  // What the game computed for this stack; null when nothing was.
  void* Computed() const { return record_.instanceData; }
  // The computed instance data, else the form's default one (may be null).
  void* Effective() const { return effective_; }
  // The filled record, as the range and accuracy functions take it.
  ObjectInstanceRecord* Record() { return &record_; }

  // Gives the builder's reference back; the instance data may be gone after.
  void DropReference();

 private:
  ObjectInstanceRecord record_;
  void* effective_ = nullptr;
};

}  // namespace lw::itemcard
