/*
 * Sprites wrap a texture and are shared through a map from path to weak pointer, so an entry lasts
 * only while something else holds the sprite. Load fills the map from pictures and Remember enters
 * sprites built in code. The Graphic part gives drawable components a RectTransform, a blended
 * colour, a rectangular hit test and the step that carries a quad from the node's frame into the
 * draw list.
 */
#include "engine/ui/Graphic.h"

#include <map>

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Vec4 rect, Vec4 border, Vec2 pivot) {
  auto s = std::make_shared<Sprite>();
  if (texture) s->path = texture->path;
  s->texture = std::move(texture);
  s->rect = rect;
  s->border = glm::max(border, Vec4(0));
  s->pivot = pivot;
  return s;
}

namespace {
std::map<std::string, std::weak_ptr<Sprite>>& SpriteCache() {
  static std::map<std::string, std::weak_ptr<Sprite>> cache;
  return cache;
}
}  // namespace

void Sprite::Remember(const std::shared_ptr<Sprite>& sprite) {
  static int counter = 0;
  if (!sprite) return;
  // The counter keeps made-up paths apart: the first is "#sprite/1", the next "#sprite/2".
  if (sprite->path.empty()) sprite->path = "#sprite/" + std::to_string(++counter);
  auto& slot = SpriteCache()[sprite->path];
  // A live sprite keeps its slot; only an empty or expired one is taken over.
  if (!slot.lock()) slot = sprite;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& path) {
  auto& cache = SpriteCache();
  if (path.empty()) return nullptr;
  if (auto it = cache.find(path); it != cache.end())
    if (auto s = it->second.lock()) return s;
  auto tex = Resources::Load<Texture>(path);
  if (!tex || tex->width <= 0 || tex->height <= 0) {
    Debug::Log("Sprite: no picture at " + path);
    return nullptr;
  }
  auto s = Create(tex);
  s->path = path;
  cache[path] = s;
  return s;
}

Vec2 Sprite::pixelSize() const {
  // A rect without a positive width and height means the whole texture; with no texture either,
  // the size is zero.
  if (rect.z > 0 && rect.w > 0) return Vec2(rect.z, rect.w);
  return texture ? Vec2(static_cast<float>(texture->width), static_cast<float>(texture->height)) : Vec2(0);
}

Vec4 Sprite::uv() const {
  if (!texture) return Vec4(0, 0, 1, 1);
  if (rect.z > 0 && rect.w > 0)
    return texture->UVRect(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.z),
                           static_cast<int>(rect.w));
  return Vec4(0, 0, 1, 1);
}

void Graphic::Awake() {
  if (node() && !node()->GetComponent<RectTransform>()) node()->AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const { return node() ? node()->GetComponent<RectTransform>() : nullptr; }

Vec4 Graphic::FinalColor(float groupAlpha) const {
  Vec4 c = color * tint_;
  // Fade and group scale alpha alone: 0.8 with fade 0.5 and group 0.5 gives 0.2.
  c.w *= fadeAlpha_ * groupAlpha;
  return glm::clamp(c, Vec4(0), Vec4(1));
}

bool Graphic::HitTest(Vec2 local) const {
  const RectTransform* rt = rectTransform();
  return rt && rt->rect().Contains(local);
}

void Graphic::EmitQuad(UIDrawList& list, const UIPaintContext& ctx, const Vec2 local[4], const Vec2 uv[4],
                       const Vec4& color, const std::shared_ptr<Texture>& texture) {
  Vec2 corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = Vec2(ctx.toList * Vec4(local[i], 0, 1));
  list.AddQuad(corners, uv, color, texture, ctx.clip);
}

}  // namespace engine
