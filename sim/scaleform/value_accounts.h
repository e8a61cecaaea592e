#pragma once
// The account of managed values: every managed value the movie writes into a
// record is a handout, held by the plugin (it must release it within the
// event) or by the movie (the object F4SE makes for a plugin, a native call's
// arguments and result, which the movie releases itself).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scaleform/gfx_record.h"

namespace sim {

class Movie;

enum class Owner { kPlugin, kMovie };

struct Handout {
  const void* data = nullptr;
  Movie* movie = nullptr;
  Owner owner = Owner::kPlugin;
  std::string what;  // where it came from, for the reports
};

class ValueAccounts {
 public:
  void HandOut(const GFxValueRecord* record, Handout handout);
  const Handout* At(const GFxValueRecord* record) const;
  void SetOwner(const GFxValueRecord* record, Owner owner);

  // ReleaseManaged_Internal from the plugin: reported when the record holds
  // nothing the movie handed out there, or something the movie owns.
  void PluginRelease(const GFxValueRecord* record, const void* data, Movie* movie);
  // The movie lets go of a record it owns (the plugin's release excepted).
  void MovieRelease(GFxValueRecord* record);
  // Before the movie writes a new value into a record the plugin passed: the
  // old value goes, as an assignment in the movie would release it.
  void Overwrite(GFxValueRecord* record, const char* where);

  // Plugin-held values, described; they are forgotten (reported once).
  std::vector<std::string> TakePluginHeld();
  std::size_t Live() const { return live_.size(); }
  // A new event: "released twice" is told apart from "never handed out" within it.
  void ForgetReleases() { released_.clear(); }
  void Reset();

 private:
  std::map<const GFxValueRecord*, Handout> live_;
  // Reported as still held; a late release is not reported again.
  std::map<const GFxValueRecord*, const void*> leaked_;
  std::set<std::pair<const GFxValueRecord*, const void*>> released_;
};

ValueAccounts& Values();

// "a managed Object (CreateObject)" and the like.
std::string DescribeHandout(const Handout& handout);

}  // namespace sim
