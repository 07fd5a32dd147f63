// The map reader fills its lists straight from the parser's events, or at a glance when the text is
// in the writer's own compact form. Whatever the bytes, both ways must keep exactly what reading the
// text as a Json tree and each entry with ReadRecord keeps; that reading is done here as the
// yardstick, on documents good, truncated, mistyped, huge, deep and repeated. A leading blank is
// off the compact form, so it sends the same document down the full reader.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/Fields.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "game/play/MapDocument.h"

using namespace game;

namespace {

// Returns whether the document as a whole is accepted. A bad entry never changes that, it is only
// left out. The output is emptied first, so a refusal leaves nothing in it from an earlier use.
bool ReadByTree(std::string_view text, GSE_MainClass& out) {
  out = GSE_MainClass();
  // Checked before parsing, so a text over the bound is refused whatever it holds.
  if (text.size() > kMaxMapDocumentBytes) return false;
  engine::JsonReadOptions options;
  options.maxDepth = kMaxMapDepth;
  options.maxValues = kMaxMapValues;
  auto json = engine::ParseJson(text, nullptr, options);
  if (!json || !json->is_object()) return false;
  // The index k ties this array to the keys below: both must stay in the same order, or entries
  // would land in another list than the one they are named under.
  std::vector<GSE_SubClass>* lists[] = {&out.InGamePlane, &out.InGameObject, &out.InGamePlayer, &out.InGameMissionObject};
  const char* keys[] = {"InGamePlane", "InGameObject", "InGamePlayer", "InGameMissionObject"};
  // All four lengths are checked before the first entry is read, so one list that is too long
  // refuses the document while the output is still empty. Values that are not arrays pass here and
  // are skipped by the next loop.
  for (const char* key : keys) {
    auto it = json->find(key);
    if (it != json->end() && it->is_array() && it->size() > kMaxMapEntriesPerList) return false;
  }
  for (int k = 0; k < 4; ++k) {
    auto it = json->find(keys[k]);
    // A missing key or a value of another kind leaves its list empty without failing the document.
    if (it == json->end() || !it->is_array()) continue;
    for (const auto& ej : *it) {
      GSE_SubClass e;
      // Nine numbers is the least an entry needs: eight drop it, ten are kept with the tenth
      // number. The record is made anew for each element, so a field missing from one entry cannot
      // show the value of the one before.
      if (engine::ReadRecord(ej, e) && e.Transform.size() >= 9) lists[k]->push_back(std::move(e));
    }
  }
  return true;
}

// Order matters as well as content, since entries are compared position by position in each of the
// four lists.
void ExpectSameLists(const GSE_MainClass& a, const GSE_MainClass& b) {
  const std::vector<GSE_SubClass>* la[] = {&a.InGamePlane, &a.InGameObject, &a.InGamePlayer, &a.InGameMissionObject};
  const std::vector<GSE_SubClass>* lb[] = {&b.InGamePlane, &b.InGameObject, &b.InGamePlayer, &b.InGameMissionObject};
  for (int k = 0; k < 4; ++k) {
    // A fatal check, because the loop below indexes both lists by the length of the first. It
    // leaves only this function; the caller goes on with its next comparison.
    ASSERT_EQ(la[k]->size(), lb[k]->size()) << "list " << k;
    for (size_t i = 0; i < la[k]->size(); ++i) {
      EXPECT_EQ((*la[k])[i].Name, (*lb[k])[i].Name) << "list " << k << " entry " << i;
      EXPECT_EQ((*la[k])[i].Transform, (*lb[k])[i].Transform) << "list " << k << " entry " << i;
      EXPECT_EQ((*la[k])[i].Option, (*lb[k])[i].Option) << "list " << k << " entry " << i;
    }
  }
}

// The document read straight and after a leading blank (off the writer's compact form), each as
// the tree reading reads it.
void ExpectReadAsTheTreeReadsIt(const char* name, const std::string& doc) {
  // Failures are raised in shared helpers, so the case name has to travel with them to tell which
  // document was being read.
  SCOPED_TRACE(name);
  GSE_MainClass read, byEvents, byTree;
  const bool ok = ReadByTree(doc, byTree);
  // The result is compared and then the lists too, even for a refused document: the tree reading
  // leaves them empty then, so the reader has to as well.
  EXPECT_EQ(ReadMapDocument(doc, read, "t"), ok);
  ExpectSameLists(read, byTree);
  // White space before the root is legal JSON, so the tree's answer for the text without the blank
  // still holds for this one.
  EXPECT_EQ(ReadMapDocument(" " + doc, byEvents, "t"), ok);
  ExpectSameLists(byEvents, byTree);
}

// Nine numbers, the shortest Transform that keeps its entry.
const std::string kT9 = "[1,2,3,4,5,6,10,10,10]";

// The depth counts the brackets around the zero: 0 gives "0" and 2 gives "[[0]]".
std::string Nested(int depth) {
  std::string v = "0";
  for (int i = 0; i < depth; ++i) v = "[" + v + "]";
  return v;
}

TEST(MapReaderTest, KeepsWhatTheTreeReadingKeeps) {
  // The last entry has no Option at all, so an absent field is covered next to an empty and a
  // filled one.
  const std::string good = R"({"InGamePlane":[{"Name":"Ground","Transform":)" + kT9 +
                           R"(,"Option":[]}],"InGameObject":[{"Name":"Car_Sedan1 a","Transform":)" + kT9 +
                           R"(,"Option":[10,20,30]},{"Name":"Item_Coin","Transform":)" + kT9 + R"(}]})";
  struct Case {
    const char* name;
    std::string doc;
  };
  // The integer cases sit on the edges of int32: 2147483647 and -2147483648 fit, one step further
  // out does not, and 18446744073709551616 is 2^64, past 64 bits as well. 1e39 fits a double but
  // not a float. Nested values already lie three levels down, in the root, the list and the entry,
  // so 12 brackets reach level 15 and 16 reach level 19. The last case passes its length, since a
  // plain C string would end at the NUL.
  const Case cases[] = {
      {"good", good},
      {"truncated", good.substr(0, good.size() / 2)},
      {"empty object", "{}"},
      {"root not an object", "[" + good + "]"},
      {"root a string", R"("InGamePlane")"},
      {"lists of the wrong kind", R"({"InGamePlane":{"Name":"Ground"},"InGameObject":"x","InGamePlayer":null,)"
                                  R"("InGameMissionObject":[[1,2],null,7,"s"]})"},
      {"fields of the wrong type", R"({"InGameObject":[{"Name":5,"Transform":)" + kT9 + R"(},)"
                                   R"({"Name":"a","Transform":[1,2,3,4,5,6,10,10,1.5]},)"
                                   R"({"Name":"b","Transform":[1,2,3,4,5,6,10,10,"10"]},)"
                                   R"({"Name":"c","Transform":)" + kT9 + R"(,"Option":{"a":1}},)"
                                   R"({"Name":null,"Transform":)" + kT9 + R"(},)"
                                   R"({"Name":"d","Transform":[1,2,3,4,5,6,10,10,[10]]},)"
                                   R"({"Name":"e","Transform":[1,2,3,4,5,6,10,10]},)"
                                   R"({"Transform":)" + kT9 + "}]}"},
      {"numbers past int32", R"({"InGameObject":[{"Name":"a","Transform":[2147483648,0,0,0,0,0,10,10,10]},)"
                             R"({"Name":"b","Transform":[-2147483649,0,0,0,0,0,10,10,10]},)"
                             R"({"Name":"c","Transform":[2147483647,-2147483648,0,0,0,0,10,10,10]},)"
                             R"({"Name":"d","Transform":[18446744073709551616,0,0,0,0,0,10,10,10]}]})"},
      {"a float past single precision", R"({"InGameObject":[],"Other":1e39})"},
      {"repeated keys take the later value",
       R"({"InGameObject":[{"Name":5,"Name":"a","Transform":"x","Transform":)" + kT9 +
           R"(,"Option":[1],"Option":[2,3]}],"InGamePlane":[{"Name":"p","Transform":)" + kT9 +
           R"(}],"InGamePlane":null,"InGamePlayer":"x","InGamePlayer":[{"Name":"PlayerCar","Transform":)" + kT9 + "}]}"},
      {"unknown values deep inside an entry", R"({"InGameObject":[{"Name":"a","Extra":)" + Nested(12) +
                                                  R"(,"More":{"x":[{"y":{}}]},"Transform":)" + kT9 + "}]}"},
      {"nested past the bound", R"({"InGameObject":[{"Name":"a","Extra":)" + Nested(16) + R"(,"Transform":)" + kT9 + "}]}"},
      {"bytes after a NUL", good + std::string("\0{]", 3)},
  };
  for (const Case& c : cases) ExpectReadAsTheTreeReadsIt(c.name, c.doc);
  // The bad documents may leave lines in the shared log; they are taken out so that they don't
  // reach a test that reads it.
  engine::Log::Drain();
}

TEST(MapReaderTest, TheWritersCompactFormAndTextsJustOffIt) {
  GSE_MainClass doc;
  doc.InGamePlane.push_back({"Ground", {0, 0, 0, 0, 0, 0, 10, 10, 10}, {}});
  // Both ends of int32 and a small negative number, so the longest numbers and the sign go through
  // writing and reading.
  doc.InGameObject.push_back({"Car_Sedan1 3", {2147483647, -2147483648, -5, 0, 2700, 0, 10, 10, 10}, {25, -10, 0}});
  doc.InGameMissionObject.push_back({"ParkingArea 1", {0, 0, 70, 0, 0, 0, 10, 10, 10, 1}, {}});
  const std::string written = WriteMapDocument(doc);
  // Changes the first match only and leaves the written text itself alone. If the text to replace
  // is not there, the case fails instead of silently testing the unchanged document.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = written;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string doc;
  };
  // The table holds no expected results; each is taken from the tree reading. The NUL is added as
  // a string of length one, because appending a "\0" literal would add nothing.
  const Case cases[] = {
      {"as written", written},
      {"lists in another order", R"({"InGamePlayer":[],"InGamePlane":[{"Name":"a","Transform":)" + kT9 + R"(,"Option":[]}]})"},
      {"a list twice", R"({"InGamePlane":[{"Name":"a","Transform":)" + kT9 + R"(,"Option":[]}],"InGamePlane":[{"Name":"b","Transform":)" + kT9 + R"(,"Option":[]}]})"},
      {"white space", with(R"(,"Option")", R"(, "Option")")},
      {"fields in another order", R"({"InGamePlane":[{"Transform":)" + kT9 + R"(,"Name":"a","Option":[]}]})"},
      {"an escape in a name", with("Car_Sedan1 3", R"(Car_Sedan1 \"3\")")},
      {"a name beyond ASCII", with("Car_Sedan1 3", "Car_Sedan1 \xc3\xa9")},
      {"broken UTF-8 in a name", with("Car_Sedan1 3", "Car_Sedan1 \xc3")},
      {"a control byte in a name", with("Car_Sedan1 3", "Car_Sedan1\t3")},
      {"minus zero", with("-5", "-0")},
      {"a leading zero", with("-5", "-05")},
      {"a fraction", with("2700", "2700.0")},
      {"an exponent", with("2700", "27e2")},
      {"one past int32", with("2147483647", "2147483648")},
      {"eleven digits", with("2147483647", "21474836470")},
      {"eight transform numbers", with("[0,0,70,0,0,0,10,10,10,1]", "[0,0,70,0,0,0,10,10]")},
      {"an unknown key", with(R"({"InGamePlane")", R"({"Other":1,"InGamePlane")")},
      {"bytes after the end", written + "x"},
      {"a NUL after the end", written + std::string(1, '\0')},
      {"cut short", written.substr(0, written.size() - 1)},
  };
  for (const Case& c : cases) ExpectReadAsTheTreeReadsIt(c.name, c.doc);
  // Agreeing with the tree reading would not reveal a value lost in writing, so the text is also
  // compared with the document it was written from.
  GSE_MainClass again;
  ASSERT_TRUE(ReadMapDocument(written, again, "t"));
  ExpectSameLists(again, doc);
  engine::Log::Drain();
}

TEST(MapReaderTest, ListsPastTheBoundAreRefusedWhole) {
  const std::string entry = R"({"Name":"a","Transform":)" + kT9 + "}";
  // One entry to begin with and kMaxMapEntriesPerList more make a list just one past the bound.
  std::string many = entry;
  for (size_t i = 0; i < kMaxMapEntriesPerList; ++i) many += "," + entry;
  for (const std::string& doc : {R"({"InGameMissionObject":[)" + many + "]}",
                                 // Only the later value of a repeated list counts.
                                 R"({"InGameObject":[)" + many + R"(],"InGameObject":[)" + entry + "]}"}) {
    GSE_MainClass byEvents, byTree;
    EXPECT_EQ(ReadMapDocument(doc, byEvents, "t"), ReadByTree(doc, byTree));
    ExpectSameLists(byEvents, byTree);
  }
  engine::Log::Drain();
}

TEST(MapReaderTest, LogLinesNameEachEntryLeftOutListByList) {
  // The number of lines is compared exactly below, so lines from earlier work must be gone first.
  engine::Log::Drain();
  GSE_MainClass doc;
  // The object list comes first in the text; its lines still follow the plane list's.
  ASSERT_TRUE(ReadMapDocument(R"({"InGameObject":[7,{"Name":"a","Transform":[1]},{"Name":"b","Option":"x"}],)"
                              R"("InGamePlane":{"Name":"Ground"}})",
                              doc, "t"));
  // The index counts every element of the list, kept or not, so the bare 7 takes place 0. The last
  // entry has no Transform either, yet gets a single line, for the field of the wrong type.
  const std::vector<std::string> expected = {
      "GameScene map t: \"InGamePlane\" is not a list; read as empty",
      "GameScene map t: InGameObject[0] skipped: not a JSON object",
      "GameScene map t: InGameObject[1] skipped: \"Transform\" has 1 numbers, needs 9",
      "GameScene map t: InGameObject[2] skipped: field \"Option\" has the wrong type",
  };
  const auto lines = engine::Log::Drain();
  // Fatal, because the loop indexes the lines by the expected count.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];

  // A refused document says only why: nothing about the entries it held.
  EXPECT_FALSE(ReadMapDocument(R"({"InGameObject":[7],"x":)", doc, "t"));
  const auto refused = engine::Log::Drain();
  // Together with the list order above, this means notes on entries have to wait until the whole
  // text has been read: the 7 is met before the text breaks off.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("GameScene map t is not a JSON object: "), std::string::npos) << refused[0];
  EXPECT_EQ(doc.EntryCount(), 0u);
}

}  // namespace
