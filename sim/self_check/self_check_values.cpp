// Self-check cases of the movie model: the values a HUD movie hands out, the
// widget's loading and entry points, the faults of misused values, and the
// native function handlers the movie calls.
#include "engine/game_globals.h"
#include "scaleform/expand.h"
#include "scaleform/gfx_fakes.h"
#include "scaleform/movie.h"
#include "scaleform/value_accounts.h"
#include "scaleform/value_io.h"
#include "self_check/self_check.h"

namespace sim {
namespace {

// Exercises the movie model from both sides: Client makes the calls a plugin would make, and later
// the movie calls back into a native handler. CheckMovieValues loads a widget, sends values
// through an entry point and reads them back, CheckValueFaults misuses values in one way at a
// time, and CheckNativeCalls registers handlers and has the movie run one. They share the rule
// that a managed value handed to the plugin is released exactly once, from the record it was
// written to, while a value the movie owns is not the plugin's to release. Values() keeps that
// account, and g_seen carries what the handler saw back to its case.
constexpr std::uint32_t kStringKind = static_cast<std::uint32_t>(Kind::kString);
constexpr std::uint32_t kDisplayKind = static_cast<std::uint32_t>(Kind::kDisplayObject);

// The first child's class name, as the plugin asks for it.
std::string FirstChildClass(Check& check, Client& client, bool* managed) {
  GFxValueRecord stage{}, child{}, name{};
  GFxValueRecord zero = PlainInt(0);
  check.Expect(client.GetVariable(&stage, "stage"), "\"stage\" exists");
  check.Expect(KindOf(stage) == kDisplayKind && IsManaged(stage),
               "the stage is a managed display object");
  check.Expect(Client::InvokeOn(stage, "getChildAt", &child, &zero, 1), "getChildAt(0) answers");
  check.Expect(client.Invoke("flash.utils.getQualifiedClassName", &name, &child, 1),
               "getQualifiedClassName answers");
  check.Expect(KindOf(name) == kStringKind, "the class name is a String");
  *managed = IsManaged(name);
  // The text is copied out, and the managed flag read, before the releases below, as the record
  // must not be used for its text afterwards. The caller gets plain data and owes nothing.
  std::string text = TextOf(name);
  Client::Release(&name);
  Client::Release(&child);
  Client::Release(&stage);
  return text;
}

void SetUInt(const GFxValueRecord& object, const char* name, std::uint32_t value) {
  Client::SetMember(object, name, PlainUInt(value));
}

}  // namespace

void CheckMovieValues(Check& check) {
  MovieOptions hudOptions = HudOptions();
  hudOptions.recordMissingCalls = true;
  Movie& hud = CaseMovie(hudOptions);
  Client client(hud);
  check.Expect(Get<std::uint64_t>(hud.View(), kViewRootOffset) ==
                   reinterpret_cast<std::uintptr_t>(hud.Root()),
               "the view holds its root at 0x18");
  check.Expect(Get<std::uint64_t>(hud.Root(), 0) ==
                   reinterpret_cast<std::uintptr_t>(Globals().movieRootTable),
               "the root's first word is the movie root's table");

  bool managed = false;
  check.Expect(FirstChildClass(check, client, &managed) == "HUDMenu" && managed,
               "the HUD's first child is a managed \"HUDMenu\"");

  // Out records start zeroed, which reads as Undefined. One that still looked managed would raise
  // the fault about an out value holding a managed value.
  GFxValueRecord group{}, missing{}, root{};
  check.Expect(client.GetVariable(&group, "root.CenterGroup_mc"), "CenterGroup_mc exists");
  check.Expect(!client.GetVariable(&missing, "root.NoSuchClip_mc") && KindOf(missing) == 0,
               "a missing path answers false and leaves the value Undefined");
  check.Expect(client.GetVariable(&root, "root") && KindOf(root) == kDisplayKind, "root exists");

  // The widget, loaded the way the plugin loads it.
  GFxValueRecord loader{}, args[2] = {};
  client.CreateObject(&loader, "flash.display.Loader");
  check.Expect(KindOf(loader) == kDisplayKind, "a Loader is a display object");
  check.Expect(!client.Invoke("root.LanternwickLoader.content.onCrosshairRefLeave", nullptr),
               "no widget before the loader is there");
  // From here on the path root.LanternwickLoader leads to the loader; the entry point calls
  // further down depend on this member name.
  Client::SetMember(root, "LanternwickLoader", loader);
  GFxValueRecord url = PlainString("Lanternwick.swf");
  // Only the request is managed and needs a release later; the null in args[1] is plain.
  client.CreateObject(&args[0], "flash.net.URLRequest", &url, 1);
  args[1] = PlainNull();
  client.Invoke("root.addChild", nullptr, &loader, 1);
  check.Expect(Client::InvokeOn(loader, "load", nullptr, args, 2), "the loader loads the widget");

  // Every kind through an entry point, members in the order they were set.
  GFxValueRecord settings{}, brief{}, list{}, managedText{}, element{};
  client.CreateObject(&settings);
  Client::SetMember(settings, "bShowCrosshair", PlainBool(true));
  // 4294967286 is 2^32 - 10, the same 32 bits as the -10 stored in iSigned below. Only the kind,
  // UInt or Int, tells the two apart.
  SetUInt(settings, "iCrosshairItemCardCoordX", 4294967286u);
  Client::SetMember(settings, "iSigned", PlainInt(-10));
  // Widening 0.7f gives about 0.699999988, not the double 0.7, so the member carries the rounding
  // of a float setting.
  Client::SetMember(settings, "fScale", PlainNumber(static_cast<double>(0.7f)));
  Client::SetMember(settings, "sPlain", PlainString("plain text"));
  client.CreateString(&managedText, "managed text");
  Client::SetMember(settings, "sManaged", managedText);
  client.CreateObject(&brief);
  Client::SetMember(brief, "itemWeight", PlainString("0.1"));
  // Storing a value in a member does not use up the plugin's own reference. brief, list and the
  // strings are therefore still released one by one at the end.
  Client::SetMember(settings, "briefItemInfo", brief);
  client.CreateArray(&list);
  Client::PushBack(list, PlainInt(1));
  client.CreateString(&element, "second");
  Client::PushBack(list, element);
  Client::SetMember(settings, "rows", list);
  Client::SetMember(settings, "bShowCrosshair", PlainBool(false));  // replaced in place
  check.Expect(
      client.Invoke("root.LanternwickLoader.content.onModSettingChange", nullptr, &settings, 1),
      "the widget answers its entry point");
  check.Expect(!client.Invoke("root.LanternwickLoader.content.noSuchEntry", nullptr),
               "an unknown entry point answers false");

  GFxValueRecord read{};
  check.Expect(Client::HasMember(settings, "rows") && !Client::HasMember(settings, "description"),
               "HasMember answers what was set");
  // The string was set as a plain one but comes back managed, so reading a String member creates
  // something to release.
  check.Expect(Client::GetMember(settings, "sPlain", &read) && IsManaged(read) &&
                   TextOf(read) == "plain text",
               "a String member reads back as a managed String");
  // Has to happen before read serves as an out value again, or the next GetMember would overwrite
  // a managed value that is still held.
  Client::Release(&read);
  // The Int sits in the low 32 bits of the 64-bit data word. Narrowing to unsigned first drops the
  // upper half, and the signed cast then turns 0xFFFFFFF6 into -10. Being unmanaged, this value
  // needs no release.
  check.Expect(Client::GetMember(settings, "iSigned", &read) && !IsManaged(read) &&
                   KindOf(read) == static_cast<std::uint32_t>(Kind::kInt) &&
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(read.data)) == -10,
               "an Int member reads back as a plain Int");

  // The nine records that hold a managed value at this point. missing stayed Undefined, and url,
  // args[1] and read are plain, so they are left out.
  for (GFxValueRecord* value :
       {&element, &list, &brief, &managedText, &settings, &args[0], &loader, &root, &group})
    Client::Release(value);
  check.Expect(Values().Live() == 0, "everything handed out came back");

  // A movie whose class name is a plain String and whose loader fails.
  MovieOptions other = HudOptions();
  other.classNameManaged = false;
  other.loaderLoads = false;
  other.centerGroup = false;
  Movie& plain = CaseMovie(other);
  Client second(plain);
  // FirstChildClass releases the name in this case too, so Release has to accept a record without
  // the managed flag.
  check.Expect(FirstChildClass(check, second, &managed) == "HUDMenu" && !managed,
               "the class name can be a plain String");
  // group was released above and may serve as an out value again; the failed lookup leaves nothing
  // new to release.
  check.Expect(!second.GetVariable(&group, "root.CenterGroup_mc"), "no CenterGroup_mc");
  GFxValueRecord secondRoot{}, secondLoader{}, request{};
  second.GetVariable(&secondRoot, "root");
  second.CreateObject(&secondLoader, "flash.display.Loader");
  Client::SetMember(secondRoot, "LanternwickLoader", secondLoader);
  // url can be reused with a second movie because a plain value is not tied to a movie's object
  // interface, as a managed one is.
  second.CreateObject(&request, "flash.net.URLRequest", &url, 1);
  check.Expect(!Client::InvokeOn(secondLoader, "load", nullptr, &request, 1),
               "a failing loader answers false");
  check.Expect(!second.Invoke("root.LanternwickLoader.content.onCrosshairRefLeave", nullptr),
               "no widget without a load");
  for (GFxValueRecord* value : {&request, &secondLoader, &secondRoot}) Client::Release(value);
}

// Apart from its one misuse, each body settles what it was handed. The last check relies on that
// when it expects a single held value.
void CheckValueFaults(Check& check) {
  Movie& hud = CaseMovie(HudOptions());
  MovieOptions otherOptions = HudOptions();
  // A menu name of its own lets the fault for a value from the wrong movie say which object
  // interface was expected.
  otherOptions.menu = "OtherMenu";
  Movie& other = CaseMovie(otherOptions);
  Client client(hud);
  Client otherClient(other);
  // Called directly where Client gives no way to make the mistake: Client::SetMember has no
  // parameter for the display-object flag, and Client::Release works on the record as it stands.
  auto setMember = FakeAs<decltype(&FakeObjectSetMember)>("GFxValue::ObjectInterface::SetMember");
  auto release = FakeAs<decltype(&FakeObjectReleaseManaged)>(
      "GFxValue::ObjectInterface::ReleaseManaged_Internal");

  struct Misuse {
    const char* fault;
    std::function<void()> body;
  };
  const Misuse misuses[] = {
      {"released twice",
       [&] {
         GFxValueRecord value{};
         client.CreateObject(&value);
         // Interface and data are saved before the first release, so that the second one can name
         // the same value whatever is left in the record.
         void* objectInterface = value.objectInterface;
         void* data = DataOf(value);
         Client::Release(&value);
         release(objectInterface, &value, data);
       }},
      {"did not hand out there",
       [&] {
         GFxValueRecord value{};
         client.CreateObject(&value);
         // The account goes by the address of the record a value was written to. Releasing a
         // bitwise copy is a fault even though its contents match, and the original must still be
         // released.
         GFxValueRecord copy = value;
         Client::Release(&copy);
         Client::Release(&value);
       }},
      {"without the display-object flag",
       [&] {
         GFxValueRecord root{};
         client.GetVariable(&root, "root");
         GFxValueRecord one = PlainInt(1);
         // root is a display object, so false is the wrong flag here; the next case makes the
         // opposite mistake with a plain object.
         setMember(root.objectInterface, DataOf(root), "x", &one, false);
         Client::Release(&root);
       }},
      {"with the display-object flag on an object that is none",
       [&] {
         GFxValueRecord object{};
         client.CreateObject(&object);
         GFxValueRecord one = PlainInt(1);
         setMember(object.objectInterface, DataOf(object), "x", &one, true);
         Client::Release(&object);
       }},
      {"the out value holds a managed value",
       [&] {
         // Filled by hand to look like a managed value that is still held. Creating into such a
         // record would lose the old reference, hence the fault. The release afterwards is for the
         // object just created.
         GFxValueRecord junk{};
         junk.objectInterface = hud.Interface();
         junk.type = static_cast<std::uint32_t>(Kind::kObject) | kManagedFlag;
         junk.data = 0x1234;
         client.CreateObject(&junk);
         Client::Release(&junk);
       }},
      {"not an array",
       [&] {
         GFxValueRecord object{};
         client.CreateObject(&object);
         Client::PushBack(object, PlainInt(1));
         Client::Release(&object);
       }},
      {"fourth word",
       [&] {
         GFxValueRecord object{};
         client.CreateObject(&object);
         GFxValueRecord value = PlainInt(1);
         // PlainInt leaves this word as it should be, so the 7 is the only thing wrong with the
         // record.
         value.fourth = 7;
         Client::SetMember(object, "x", value);
         Client::Release(&object);
       }},
      {"which the movie owns",
       [&] {
         // Written with Owner::kMovie, the record is the movie's to release. It does not count as
         // held by the plugin either, so the last check is not disturbed.
         GFxValueRecord owned{};
         WriteRecord(hud, &owned, Value::Of(hud.NewPluginObject("SelfCheck")), Owner::kMovie,
                     "the object F4SE made for SelfCheck");
         Client::Release(&owned);
       }},
      {"null text",
       [&] {
         GFxValueRecord object{};
         client.CreateObject(&object);
         Client::SetMember(object, "s", PlainString(nullptr));
         Client::Release(&object);
       }},
      {"bits outside",
       [&] {
         GFxValueRecord object{};
         client.CreateObject(&object);
         GFxValueRecord value = PlainInt(1);
         // Kind and value stay those of a valid Int; one extra bit in the type word is enough for
         // the fault.
         value.type |= 0x10;
         Client::SetMember(object, "x", value);
         Client::Release(&object);
       }},
      {"belongs to no movie",
       [&] {
         GFxValueRecord stranger{};
         GFxValueRecord one = PlainInt(1);
         // The record's own address is passed as both interface and data, so neither leads to a
         // movie.
         setMember(&stranger, &stranger, "x", &one, false);
       }},
      {"does not carry OtherMenu's object interface",
       [&] {
         GFxValueRecord mine{}, theirs{};
         client.CreateObject(&mine);
         otherClient.CreateObject(&theirs);
         // mine carries the HUD's interface and cannot become a member of OtherMenu's object. Both
         // are released through the interface they came with.
         Client::SetMember(theirs, "foreign", mine);
         Client::Release(&theirs);
         Client::Release(&mine);
       }},
      {"reference count is 0",
       [&] {
         // A count of 0 means nobody holds the handler any more. No release follows, so the
         // refused call must not leave a function in the plugin's account.
         FunctionHandlerRecord dead{nullptr, 0};
         GFxValueRecord function{};
         client.CreateFunction(&function, &dead);
       }},
  };
  for (const Misuse& misuse : misuses) check.ExpectFault(misuse.fault, misuse.body);

  // A value kept past the event is named in the account.
  GFxValueRecord kept{};
  // Kept without a release on purpose. The account's text joins the kind, the call that made the
  // value and the menu. A size of exactly one also shows that the misuses above left nothing
  // behind.
  client.CreateArray(&kept);
  std::vector<std::string> held = Values().TakePluginHeld();
  check.Expect(held.size() == 1 && held[0] == "an Array from CreateArray in HUDMenu",
               "a kept value is reported with its origin");
}

namespace {

// What the test handler saw of its call.
struct SeenCall {
  int calls = 0;
  std::uint32_t argCount = 0;
  std::uint32_t firstKind = 0, secondKind = 0;
  bool secondManaged = false;
  bool resultStartedUndefined = false;
  void* movieView = nullptr;
  std::uint64_t thisData = 0;
  // An input rather than a finding: the case sets it to make the handler release an argument it
  // does not own.
  bool releaseArgument = false;
  bool destroyed = false;
};
// File-level because the handler receives only itself and the call record. CheckNativeCalls resets
// it at its start; releaseArgument would otherwise carry over from an earlier run.
SeenCall g_seen;

// Frees nothing, because the handler records are local variables of CheckNativeCalls; it only
// notes that the movie asked for destruction.
void* SIM_GAMECALL TestDestroy(void* self, unsigned) {
  g_seen.destroyed = true;
  return self;
}

void SIM_GAMECALL TestInvoke(void*, void* argsRecord) {
  auto* call = static_cast<FunctionArgsRecord*>(argsRecord);
  ++g_seen.calls;
  g_seen.argCount = call->argCount;
  g_seen.movieView = call->movieView;
  g_seen.thisData = call->thisValue->data;
  // Has to be looked at before CreateObject fills the result below. A result that arrived managed
  // would also be refused as an out value.
  g_seen.resultStartedUndefined = call->result->type == 0 && !call->result->objectInterface;
  // With fewer than two arguments the kinds keep their initial 0, and the case's check on them
  // fails instead of args being read past its end.
  if (call->argCount >= 2) {
    g_seen.firstKind = KindOf(call->args[0]);
    g_seen.secondKind = KindOf(call->args[1]);
    g_seen.secondManaged = IsManaged(call->args[1]);
  }
  if (g_seen.releaseArgument && call->argCount >= 2) Client::Release(&call->args[1]);
  // The answer is made in the result, as getModSettings makes its object.
  Movie* movie = TheMovies().ByView(call->movieView);
  // Without a movie the result stays as it came, Undefined.
  if (!movie) return;
  Client client(*movie);
  // Not released here: the object passes to the movie with the result, and the movie gives it back
  // after the call.
  client.CreateObject(call->result);
  Client::SetMember(*call->result, "answer", PlainUInt(7));
}

// The position decides which function is called: destroy is entry 0, invoke entry 1. The table is
// static because the handler records only point to it.
const void* const kTestTable[] = {reinterpret_cast<const void*>(&TestDestroy),
                                  reinterpret_cast<const void*>(&TestInvoke)};

}  // namespace

void CheckNativeCalls(Check& check) {
  g_seen = SeenCall{};
  Movie& hud = CaseMovie(HudOptions());
  Client client(hud);
  Node* pluginObject = hud.NewPluginObject("SelfCheck");
  GFxValueRecord object{};
  // The movie's own record of the object. It counts as one live value until MovieRelease at the
  // end of the case.
  WriteRecord(hud, &object, Value::Of(pluginObject), Owner::kMovie, "the object F4SE made");

  // The 1 is the plugin's own reference, held for the whole case.
  FunctionHandlerRecord first{kTestTable, 1}, second{kTestTable, 1};
  const struct {
    const char* member;
    FunctionHandlerRecord* handler;
  } registrations[] = {{"getAnswer", &first}, {"other", &second}, {"again", &first}};
  for (const auto& registration : registrations) {
    GFxValueRecord function{};
    client.CreateFunction(&function, registration.handler);
    Client::SetMember(object, registration.member, function);
    // The member keeps the function, and with it the reference to the handler, so the plugin can
    // give back its own record at once.
    Client::Release(&function);
  }
  // first is registered under two names, so 1 + 2 = 3; second under one, so 1 + 1 = 2.
  check.Expect(first.refCount == 3 && second.refCount == 2,
               "each function the movie keeps holds a reference to its handler");

  const Member* member = pluginObject->Find("getAnswer");
  check.Expect(member && member->value.node && member->value.node->handler == &first,
               "the function is a member of the plugin's object");
  // Expect records a failure but the case goes on, so the pointers are tested again before they
  // are used.
  if (!member || !member->value.node) return;
  Node* function = member->value.node;

  Value result;
  // The movie builds the argument records itself: the plain text given here reaches the handler as
  // a managed String, which the movie releases after the call.
  check.Expect(hud.Call(function, pluginObject, {Value::Int(5), Value::String("text")}, &result),
               "the movie calls the handler");
  check.Expect(g_seen.calls == 1 && g_seen.argCount == 2, "the handler got two arguments");
  check.Expect(g_seen.firstKind == static_cast<std::uint32_t>(Kind::kInt) &&
                   g_seen.secondKind == kStringKind && g_seen.secondManaged,
               "an Int and a managed String");
  check.Expect(g_seen.movieView == hud.View(), "the call record names the calling movie");
  check.Expect(g_seen.thisData == reinterpret_cast<std::uintptr_t>(pluginObject),
               "`this` is the plugin's object");
  check.Expect(g_seen.resultStartedUndefined, "the result starts Undefined");
  check.Expect(Expand(result) == Json::parse(R"({"kind": "Object", "members": [
                   {"name": "answer", "kind": "UInt", "value": 7}]})"),
               "the result is what the handler made: " + Expand(result).dump());
  // The one value left is object, written above for the movie; anything more would be an argument
  // or result not given back.
  check.Expect(Values().Live() == 1, "the movie released the result and the arguments");

  g_seen.releaseArgument = true;
  // The String in second place is the managed argument the handler now releases, although it
  // belongs to the movie.
  check.ExpectFault("which the movie owns", [&] {
    hud.Call(function, pluginObject, {Value::Int(1), Value::String("x")}, &result);
  });
  // The plugin's initial reference is never given up, so neither count can drop to 0, the point at
  // which destruction would be due.
  check.Expect(!g_seen.destroyed, "the movie never destroys a handler the plugin holds");
  // The movie's side of the release, matching Owner::kMovie above; Client::Release on this record
  // would be a fault.
  Values().MovieRelease(&object);
}

}  // namespace sim
