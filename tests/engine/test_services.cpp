// Resources (case-insensitive paths, overlay), templates, storage, records and the console.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Storage.h"
#include "engine/Template.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Runs the engine's services through their public calls and checks what comes back as return
// values, log lines and captured console output. Files are written into a TempDir, and Resources
// or Storage is then pointed at that folder. Those roots are static and outlive a test, so a test
// that changes one sets it again before it ends. Spinner carries template data through
// instantiation and cloning, while Record carries data through WriteRecord and ReadRecord; both
// name their members in a Fields method.
class Spinner : public Component {
  CURBSIDE_COMPONENT(Spinner)
 public:
  float speed = 1;
  std::string axis = "y";
  // Neither the default speed of 1 nor the 4.5 from the template, so the test can tell an Awake
  // that never ran from one that ran too early.
  float seenInAwake = -1;
  void Awake() override { seenInAwake = speed; }
  void Fields(FieldIO& io) override {
    io("speed", speed);
    io("axis", axis);
  }
};
CURBSIDE_REGISTER_COMPONENT(Spinner);

struct TempDir {
  fs::path path;
  // The process id keeps test programs running side by side apart. Within one process the tag must
  // differ for each live TempDir, because the constructor wipes any folder that already has the
  // name.
  explicit TempDir(const char* tag) : path(fs::temp_directory_path() / (std::string(tag) + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // service under test opens the file.
  void Write(const std::string& rel, const std::string& text) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel) << text;
  }
};

bool LogHas(const std::string& needle) {
  for (auto& l : Log::All())
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

struct Record {
  std::int32_t gold = 0;
  float angle = 0;
  std::vector<std::int32_t> stars;
  std::string name;
  // The order of these calls is the order of the keys in the written JSON.
  void Fields(FieldIO& io) {
    io("gold", gold);
    io("angle", angle);
    io("stars", stars);
    io("name", name);
  }
};
}  // namespace

TEST(ResourcesTest, CaseInsensitiveSegmentsAndOverlayShadowing) {
  TempDir assets("curbside-assets-"), overlay("curbside-ovl-");
  assets.Write("Prefabs/InGame/Object/Box.json", R"({"name":"FromAssets"})");
  assets.Write("Json/mapData/7.json", R"({"a":1})");
  // Two segments differ in case from the asset's path, so shadowing has to work on the matched
  // path and not on the exact spelling.
  overlay.Write("json/MAPDATA/7.json", R"({"a":2})");
  Resources::SetAssetsRoot(assets.path);
  EXPECT_TRUE(Resources::LoadTemplate("Prefabs/Ingame/Object/Box"));
  EXPECT_EQ(Resources::LoadText("Json/mapData/7")->text, R"({"a":1})");
  Resources::SetOverlay(overlay.path);
  EXPECT_EQ(Resources::LoadText("Json/mapData/7")->text, R"({"a":2})");
  EXPECT_FALSE(Resources::Find("Json/../../etc/passwd")) << "a path never leaves the folder";
  Resources::SetOverlay("");
#ifdef CURBSIDE_SOURCE_ASSETS
  Resources::SetAssetsRoot(CURBSIDE_SOURCE_ASSETS);
#endif
}

TEST(TemplateTest, FieldsAreSetBeforeAwakeAndBadEntriesAreLogged) {
  Engine::ResetForTests();
  // Mixes usable entries with four bad ones: an unknown field, a number for a string, an unknown
  // class and a text position. Each is skipped by itself, and the nodes are still built.
  const auto j = ParseJson(R"({"name":"root","layer":"Player","position":[1,2,3],"euler":[0,90,0],
    "components":[{"class":"Spinner","fields":{"speed":4.5,"colour":1,"axis":3}},{"class":"NoSuchClass"}],
    "children":[{"name":"kid","active":false,"position":"bad"}]})");
  ASSERT_TRUE(j);
  Node* n = InstantiateJson(*j, nullptr, "test");
  ASSERT_NE(n, nullptr);
  auto* s = n->GetComponent<Spinner>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->seenInAwake, 4.5f);
  EXPECT_EQ(s->axis, "y") << "a field of the wrong type keeps its default";
  EXPECT_EQ(n->layer(), 8);
  EXPECT_FALSE(n->Find("kid")->activeSelf());
  EXPECT_TRUE(LogHas("Spinner has no field colour"));
  EXPECT_TRUE(LogHas("unknown component class NoSuchClass"));
  EXPECT_TRUE(LogHas("\"position\" must be three finite numbers"));

  // The clone must carry the 4.5 set from JSON; a component made afresh would have speed 1.
  Node* copy = Instantiate(n, nullptr);
  EXPECT_EQ(copy->GetComponent<Spinner>()->speed, 4.5f);
  EXPECT_NEAR(copy->eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(copy->childCount(), 1u);
}

TEST(JsonTest, ReadsOrderedRecordsWithinItsBounds) {
  // Objects larger than the room they start with keep their order and their nested values; a
  // repeated key keeps its first place and takes the later value.
  const auto j = ParseJson(R"({"a":1,"b":[1,{"x":true}],"c":"s","d":null,"e":{"k":[2,3]},"f":2.5,"a":7})");
  ASSERT_TRUE(j);
  EXPECT_EQ(DumpJson(*j), R"({"a":7,"b":[1,{"x":true}],"c":"s","d":null,"e":{"k":[2,3]},"f":2.5})");
  EXPECT_EQ(DumpJson(*ParseJson("[[],{},[{}]]")), "[[],{},[{}]]");
  EXPECT_EQ(ParseJson("0.1")->get<float>(), 0.1f) << "narrowed from the text";

  JsonReadOptions bounded;
  // Containers count as values and keys do not. {"a":[1,2]} has depth 2 and 4 values, so it just
  // fits; [1,2,3,4] has 5 values and fails; {"a":[[1]]} has only 4 values but fails on depth 3.
  bounded.maxDepth = 2;
  bounded.maxValues = 4;
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"a":[1,2]})", true},  {R"({"a":[[1]]})", false}, {"[1,2,3,4]", false},
      {"[1,2,3]", true},         {"{\"a\":", false},       {"1e39", false},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(ParseJson(c.text, &err, bounded).has_value(), c.ok) << c.text;
    if (!c.ok) EXPECT_FALSE(err.empty()) << c.text;
  }
  JsonReadOptions wide;
  wide.wideNumbers = true;
  // 1e39 is above the largest float, about 3.4e38: the default options refuse it, and wideNumbers
  // lets it through to become infinity.
  EXPECT_TRUE(std::isinf(ParseJson("1e39", nullptr, wide)->get<float>()));
  JsonReadNotes notes;
  // The length must be given, since the string would otherwise stop at the NUL. 3 + 1 + 3 bytes
  // make 7, and the 3 after the NUL are what the notes report.
  const std::string nul("[1]\0[2]", 7);
  EXPECT_EQ(DumpJson(*ParseJson(nul, nullptr, JsonReadOptions{}, &notes)), "[1]");
  EXPECT_EQ(notes.bytesAfterNul, 3u);
}

TEST(StorageTest, AtomicWriteReplacesWholeFileAndRefusesEscapes) {
  TempDir dir("curbside-store-");
  const fs::path old = Storage::Root();
  Storage::SetRoot(dir.path);
  EXPECT_TRUE(Storage::WriteAtomic("/Json/userInfo.json", "first"));
  // Without the leading slash this still names the same file, so the second text replaces the
  // first.
  EXPECT_TRUE(Storage::WriteAtomic("Json/userInfo.json", "second"));
  EXPECT_EQ(*Storage::Read("/Json/userInfo.json"), "second");
  EXPECT_FALSE(Storage::WriteAtomic("../outside", "x"));
  bool tooBig = false;
  EXPECT_TRUE(Storage::WriteAtomic("big", std::string(2000, 'a')));
  // The flag tells a file over the limit, here 2000 bytes against 1000, from one that is not
  // there.
  EXPECT_FALSE(Storage::Read("big", 1000, &tooBig));
  EXPECT_TRUE(tooBig);
  size_t leftovers = 0;
  for (auto& e : fs::directory_iterator(dir.path / "Json"))
    if (e.path().filename().string().find(".tmp") != std::string::npos) ++leftovers;
  EXPECT_EQ(leftovers, 0u);
  Storage::SetRoot(old);
}

TEST(FieldsTest, RecordsKeepOrderShortestFloatsAndRejectWrongTypes) {
  Record r{12, 0.90757126f, {1, 2}, "x"};
  EXPECT_EQ(DumpJson(WriteRecord(r)), R"({"gold":12,"angle":0.90757126,"stars":[1,2],"name":"x"})");
  Record back;
  // Keys come in another order than in Fields and two are left out; neither counts as an error.
  ASSERT_TRUE(ReadRecord(*ParseJson(R"({"angle":-1.5707964,"gold":3})"), back));
  EXPECT_EQ(back.angle, -1.5707964f);
  EXPECT_EQ(back.gold, 3);
  Record keep{5, 0, {}, "k"};
  std::vector<std::string> errors;
  // Both faults are gathered in one pass, one for gold and one for the stars element, so reading
  // does not stop at the first.
  EXPECT_FALSE(ReadRecord(*ParseJson(R"({"gold":"lots","stars":[1,"a"]})"), keep, &errors));
  EXPECT_EQ(keep.gold, 5) << "a failed read changes nothing";
  EXPECT_EQ(errors.size(), 2u);
  // This is 2 to the power 32, which would become 0 if it were simply cut to 32 bits.
  EXPECT_FALSE(ReadRecord(*ParseJson(R"({"gold":4294967296})"), keep)) << "out of int32 range";
}

TEST(ConsoleTest, UnknownCommandsAndBadArgumentsSayOneLine) {
  Console::BeginCapture();
  Console::ExecuteScript("nosuch; frames x; frames 2; dump No/Such");
  const auto out = Console::EndCapture();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "unknown command: nosuch (try help)");
  EXPECT_EQ(out[1], "usage: frames <n>");
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the rest of the line open.
  EXPECT_EQ(out[2].rfind("ok frame", 0), 0u);
  EXPECT_EQ(out[3], "no node at path: No/Such");
}

TEST(ConsoleTest, MemoryReportsTheResidentSizeAndItsPeak) {
  std::vector<char> held(64u << 20, 1);  // 64 MB touched: the peak is at least that
  Console::BeginCapture();
  Console::ExecuteScript("memory; memory now");
  const auto out = Console::EndCapture();
  ASSERT_EQ(out.size(), 2u);
  const auto j = ParseJson(out[0]);
  ASSERT_TRUE(j && j->is_object()) << out[0];
  // A missing key reads as 0 and so fails the 64 MB check below.
  const double resident = j->value("residentMb", 0.0), peak = j->value("peakMb", 0.0);
  EXPECT_GE(resident, 64.0);
  EXPECT_GE(peak, resident);
  EXPECT_EQ(out[1], "usage: memory");
  // Using the block after the measurement keeps the compiler from dropping it earlier.
  EXPECT_EQ(held[held.size() / 2], 1);
}

TEST(ConsoleTest, SpawnPutsATemplateUnderTheGivenParentAndRefusesBadNames) {
  Engine::ResetForTests();
  TempDir overlay("curbside-spawn-");
  overlay.Write("Props/Cone.json", R"({"name": "Cone", "children": [{"name": "Tip"}]})");
  Resources::SetOverlay(overlay.path.string());
  Node* lot = Node::Create("Lot");
  Console::BeginCapture();
  Console::ExecuteScript("spawn Props/Cone Lot; spawn Props/Cone; spawn Props/Nope; spawn Props/Cone No/Such; spawn ../x; spawn");
  const auto out = Console::EndCapture();
  // Done before the first ASSERT, which would leave the test at once with the overlay still
  // pointing at a folder about to be deleted.
  Resources::SetOverlay("");
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], "ok Lot/Cone");
  ASSERT_NE(lot->Find("Cone/Tip"), nullptr);
  EXPECT_EQ(out[1], "ok Cone") << "no parent: a scene root";
  EXPECT_EQ(out[2], "no template: Props/Nope");
  EXPECT_EQ(out[3], "no node at path: No/Such");
  EXPECT_EQ(out[4], "no template: ../x") << "paths stay inside the assets";
  EXPECT_EQ(out[5], "usage: spawn <template> [parent path]");
  // Only the first command adds to Lot: the second makes a root, and the refused ones leave
  // nothing behind.
  EXPECT_EQ(lot->childCount(), 1u);
  Engine::ResetForTests();
}
