// The draw list: node order, canvas order, what is left out, group alpha, clipping, and the
// geometry of filled, nine-sliced and aspect-kept images.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Log.h"
#include "tests/engine/test_ui_fixture.h"

using namespace engine;
using uitest::Box;

namespace {

// Puts images on a canvas, asks UI::BuildDrawList for the result and checks its vertices, indices
// and commands without drawing anything. Each test changes nodes or image settings and builds the
// list again to see the effect. The canvas is 1280 x 720 with the origin at the bottom left, so an
// image at position 0 is centred on (640, 360), and expected corners follow from that. Order is
// checked through colours, one per quad, and shapes through summed triangle areas and vertex
// bounds.
class DrawTest : public uitest::UITest {
 protected:
  Image* Colored(const std::string& name, Node* parent, Vec4 color, Vec2 pos = Vec2(0), Vec2 size = Vec2(100)) {
    Image* img = MakeImage(name, parent, pos, size);
    img->color = color;
    return img;
  }
  // The colour of each quad in draw order.
  static std::vector<Vec4> QuadColors(const UIDrawList& dl) {
    std::vector<Vec4> out;
    // A quad has four vertices, and the first one gives its colour. This reading holds only for
    // lists made up of such quads.
    for (size_t i = 0; i + 3 < dl.vertices.size(); i += 4) out.push_back(dl.vertices[i].color);
    return out;
  }
  // Summed area of the triangles of the list, in draw-list units.
  static float Area(const UIDrawList& dl) {
    float a = 0;
    for (size_t i = 0; i + 2 < dl.indices.size(); i += 3) {
      const Vec2 p = dl.vertices[dl.indices[i]].position, q = dl.vertices[dl.indices[i + 1]].position,
                 r = dl.vertices[dl.indices[i + 2]].position;
      // Half the cross product of two edges is the triangle's area. The absolute value keeps
      // triangles of opposite winding from cancelling out; overlapping ones count twice, so an
      // overlap shows as too large an area.
      a += 0.5f * std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
    }
    return a;
  }
  static std::shared_ptr<Sprite> TestSprite(int w, int h, Vec4 border = Vec4(0)) {
    auto tex = Texture::FromPixels(w, h, std::vector<std::uint8_t>(static_cast<size_t>(w * h * 4), 255), "test");
    return Sprite::Create(tex, Vec4(0), border);
  }
  // The components are 0 or 1 and the fades below use halves, so the products are exact and
  // colours can be compared with ==.
  const Vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
};

TEST_F(DrawTest, DrawOrderIsNodeOrderDepthFirst) {
  Image* a = Colored("a", nullptr, red);
  Colored("b", nullptr, green);
  Colored("c", a->node(), blue);
  EXPECT_EQ(QuadColors(UI::BuildDrawList()), (std::vector<Vec4>{red, blue, green}));
  // The child moves along with its parent, so red and blue stay together behind green.
  a->node()->SetAsLastSibling();  // a view opened on top
  EXPECT_EQ(QuadColors(UI::BuildDrawList()), (std::vector<Vec4>{green, red, blue}));

  // A second root canvas sorted below the first draws first.
  Node* other = Node::Create("Other");
  other->AddComponent<Canvas>()->sortingOrder = -1;
  const Vec4 white{1, 1, 1, 1};
  Colored("w", other, white);
  EXPECT_EQ(QuadColors(UI::BuildDrawList()), (std::vector<Vec4>{white, green, red, blue}));
}

TEST_F(DrawTest, HiddenThingsAreLeftOutAndGroupsFade) {
  Image* a = Colored("a", nullptr, red);
  Image* b = Colored("b", nullptr, green);
  Image* c = Colored("c", nullptr, blue);
  b->node()->SetActive(false);
  c->color.w = 0;
  EXPECT_EQ(QuadColors(UI::BuildDrawList()), (std::vector<Vec4>{red}));
  b->node()->SetActive(true);
  b->node()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  b->color.w = 0.5f;
  // Group alpha and image alpha multiply: 0.5 * 0.5 = 0.25. The third image has alpha 0 and still
  // adds no quad.
  EXPECT_EQ(QuadColors(UI::BuildDrawList()), (std::vector<Vec4>{red, Vec4(0, 1, 0, 0.25f)}));
  a->node()->AddComponent<Canvas>()->SetEnabled(false);  // a nested canvas switched off
  EXPECT_EQ(QuadColors(UI::BuildDrawList()), (std::vector<Vec4>{Vec4(0, 1, 0, 0.25f)}));
}

TEST_F(DrawTest, QuadsShareACommandUntilTextureOrClipChanges) {
  Colored("a", nullptr, red);
  Colored("b", nullptr, green);
  Image* t = Colored("t", nullptr, blue);
  t->SetSprite(TestSprite(4, 4));
  RectTransform* mask = MakeRect("mask", nullptr, Box{{.5f, .5f}, {.5f, .5f}, {100, 50}, {80, 60}});
  mask->node()->AddComponent<RectMask>();
  Colored("clipped", mask->node(), red);
  const UIDrawList& dl = UI::BuildDrawList();
  ASSERT_EQ(dl.commands.size(), 3u);
  // Two quads of two triangles each make 12 indices, so the two plain images share the first
  // command.
  EXPECT_EQ(dl.commands[0].indexCount, 12u);
  EXPECT_EQ(dl.commands[1].texture, t->GetSprite()->texture);
  // The clip is x, y, width, height. The mask's centre is (640 + 100, 360 + 50) = (740, 410);
  // taking off half of 80 x 60 gives the corner (700, 380).
  EXPECT_EQ(dl.commands[2].clip, Vec4(700, 380, 80, 60));
  EXPECT_EQ(dl.canvasSize, Vec2(1280, 720));
}

TEST_F(DrawTest, FillAmountCutsTheRectangle) {
  Image* img = Colored("fill", nullptr, red, Vec2(0), Vec2(200, 100));  // (540, 310) .. (740, 410)
  img->SetSprite(TestSprite(8, 8));
  img->type = Image::Type::Filled;
  struct Case {
    const char* what;
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float area;       // fraction of the rectangle
    Vec4 bounds;      // x0, y0, x1, y1 of every vertex
  };
  // Radial angles are measured as if the rectangle were a square and then stretched. An eighth
  // from the bottom reaches the bottom-left corner: half of 100 x 50 is 2500, an eighth of 20000.
  // A true 45 degree cut in this 200 x 100 rectangle would cover only 1250. Half of the 90 degree
  // fill is likewise cut along the diagonal, so its bounds are the whole rectangle.
  const Case cases[] = {
      {"horizontal from the left", Image::FillMethod::Horizontal, 0, true, 0.25f, 0.25f, {540, 310, 590, 410}},
      {"horizontal from the right", Image::FillMethod::Horizontal, 1, true, 0.25f, 0.25f, {690, 310, 740, 410}},
      {"vertical from the top", Image::FillMethod::Vertical, 1, true, 0.5f, 0.5f, {540, 360, 740, 410}},
      {"radial 360 quarter from the bottom", Image::FillMethod::Radial360, 0, true, 0.25f, 0.25f, {540, 310, 640, 360}},
      {"radial 360 eighth", Image::FillMethod::Radial360, 0, true, 0.125f, 0.125f, {540, 310, 640, 360}},
      {"radial 360 counter-clockwise", Image::FillMethod::Radial360, 0, false, 0.25f, 0.25f, {640, 310, 740, 360}},
      {"radial 360 three quarters", Image::FillMethod::Radial360, 2, true, 0.75f, 0.75f, {540, 310, 740, 410}},
      {"radial 90 half from the bottom-left", Image::FillMethod::Radial90, 0, true, 0.5f, 0.5f, {540, 310, 740, 410}},
      {"radial 180 half from the bottom", Image::FillMethod::Radial180, 0, true, 0.5f, 0.5f, {540, 310, 640, 410}},
      {"nothing", Image::FillMethod::Horizontal, 0, true, 0.0f, 0.0f, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->SetFillAmount(c.amount);
    const UIDrawList& dl = UI::BuildDrawList();
    EXPECT_NEAR(Area(dl), c.area * 200 * 100, 1e-1f);
    // Only the zero amount gets here without vertices, since the area check has already failed for
    // any other case; its bounds are placeholders.
    if (dl.vertices.empty()) continue;
    Vec2 lo(1e9f), hi(-1e9f);
    for (auto& v : dl.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      // uv follows position: the sprite spans the whole rectangle.
      EXPECT_NEAR(v.uv.x, (v.position.x - 540) / 200, 1e-4f);
      EXPECT_NEAR(v.uv.y, (v.position.y - 310) / 100, 1e-4f);
    }
    // The area can't tell sides apart: a quarter from the left and one from the right both cover
    // 5000. The bounds can.
    EXPECT_NEAR(lo.x, c.bounds.x, 1e-3f);
    EXPECT_NEAR(lo.y, c.bounds.y, 1e-3f);
    EXPECT_NEAR(hi.x, c.bounds.z, 1e-3f);
    EXPECT_NEAR(hi.y, c.bounds.w, 1e-3f);
  }
}

TEST_F(DrawTest, NineSliceKeepsTheBordersUnstretched) {
  Image* img = Colored("panel", nullptr, red, Vec2(0), Vec2(100, 60));  // (590, 330) .. (690, 390)
  img->SetSprite(TestSprite(30, 30, Vec4(10)));
  img->type = Image::Type::Sliced;
  {
    const UIDrawList& dl = UI::BuildDrawList();
    // The slices don't share vertices: three columns (10, 80, 10) by three rows (10, 40, 10) give
    // nine separate quads.
    ASSERT_EQ(dl.vertices.size(), 9u * 4u);
    // Bottom-left corner quad: 10 x 10 units showing the first third of the picture.
    EXPECT_EQ(dl.vertices[0].position, Vec2(590, 330));
    // Vertex 2 of a quad is the corner opposite vertex 0, so these two give its full extent.
    EXPECT_EQ(dl.vertices[2].position, Vec2(600, 340));
    EXPECT_NEAR(dl.vertices[2].uv.x, 1.0f / 3, 1e-5f);
    EXPECT_NEAR(dl.vertices[2].uv.y, 1.0f / 3, 1e-5f);
    // Centre quad: stretched to 80 x 40 over the middle third.
    EXPECT_EQ(dl.vertices[4 * 4].position, Vec2(600, 340));
    EXPECT_EQ(dl.vertices[4 * 4 + 2].position, Vec2(680, 380));
    EXPECT_NEAR(dl.vertices[4 * 4 + 2].uv.x, 2.0f / 3, 1e-5f);
    EXPECT_NEAR(Area(dl), 100 * 60, 1e-2f);
  }
  img->fillCenter = false;
  // Just the centre quad goes; the eight around it stay.
  EXPECT_EQ(UI::BuildDrawList().vertices.size(), 8u * 4u);
  img->fillCenter = true;
  // Smaller than its borders: they shrink to fit and the middle rows and columns vanish.
  img->rectTransform()->SetSizeDelta(Vec2(15, 15));
  {
    const UIDrawList& dl = UI::BuildDrawList();
    // The borders need 10 + 10 = 20 units but have 15, so each shrinks to 7.5. Nothing is left for
    // the middle, and only the four corners are drawn.
    EXPECT_EQ(dl.vertices.size(), 4u * 4u);
    EXPECT_NEAR(Area(dl), 15 * 15, 1e-2f);
  }
  // Borders given on the image win over the sprite's; a border-less sprite draws one quad.
  img->rectTransform()->SetSizeDelta(Vec2(100, 60));
  img->border = Vec4(5, 0, 5, 0);
  // Borders on x and z alone cut the width into three columns and leave one row, so three quads
  // remain.
  EXPECT_EQ(UI::BuildDrawList().vertices.size(), 3u * 4u);
  img->border = Vec4(0);
  // The image's border is now zero and this sprite has none either, so nothing is left to slice
  // by.
  img->SetSprite(TestSprite(30, 30));
  EXPECT_EQ(UI::BuildDrawList().vertices.size(), 4u);
}

TEST_F(DrawTest, PreserveAspectFitsThePictureInside) {
  Image* img = Colored("icon", nullptr, red, Vec2(0), Vec2(100, 100));
  img->SetSprite(TestSprite(200, 100));
  img->preserveAspect = true;
  const UIDrawList& dl = UI::BuildDrawList();
  ASSERT_EQ(dl.vertices.size(), 4u);
  // A 2:1 picture in a 100 x 100 box becomes 100 x 50, centred: y runs from 360 - 25 = 335 to 385,
  // and x keeps the full width.
  EXPECT_EQ(dl.vertices[0].position, Vec2(590, 335));
  EXPECT_EQ(dl.vertices[2].position, Vec2(690, 385));
}

TEST_F(DrawTest, AMissingSpriteDrawsNothingAndSaysSo) {
  Image* img = Colored("img", nullptr, red);
  // Only lines added after this point count, so an earlier message can't satisfy the check.
  const size_t logBefore = engine::Log::All().size();
  img->SetSprite("Sprites/does/not/exist");
  // A name that can't be found hides the image, whereas the null sprite set further down draws a
  // plain rectangle. The two cases must stay distinct.
  EXPECT_TRUE(UI::BuildDrawList().vertices.empty());
  bool named = false;
  for (size_t i = logBefore; i < engine::Log::All().size(); ++i)
    named = named || engine::Log::All()[i].find("Sprites/does/not/exist") != std::string::npos;
  EXPECT_TRUE(named);
  img->SetSprite(std::shared_ptr<Sprite>());  // no sprite at all: a plain colour rectangle
  EXPECT_EQ(UI::BuildDrawList().vertices.size(), 4u);
}

}  // namespace
