#pragma once
// Game references as the hooks get them from LookupREFRByHandle: each comes
// with one count that the hook owns and must give back.

namespace lw::events {

void* BaseFormOf(void* reference) noexcept;
// May be null.
void* ExtraDataListOf(void* reference) noexcept;

// Gives back the hook's count; the last one destroys the reference.
void ReleaseGameReference(void* reference) noexcept;

}  // namespace lw::events
