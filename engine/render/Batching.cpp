// Culling, the instanced batches and their draws, the UI draw list and the debug text.
#include "engine/render/RenderInternal.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSettings.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace engine::gl {

// Layers outside 0..31 belong to no mask, and that test comes first because shifting a 32-bit
// value by a negative count or by 32 or more is undefined. The unsigned cast keeps bit 31 an
// ordinary bit. Mask 5 holds layers 0 and 2.
bool InMask(std::int32_t mask, int layer) {
  return layer >= 0 && layer < 32 && ((static_cast<std::uint32_t>(mask) >> static_cast<unsigned>(layer)) & 1u);
}

// ---- Batching

// Sorts `items` by what they draw and turns runs of equal keys into instanced batches over
// `instanceData` (copied from `matrices`).
void MakeBatches(std::vector<Item>& items, const std::vector<Mat4>& matrices, std::vector<Batch>& batches,
                 std::vector<Mat4>& instanceData, bool byMaterial) {
  // The order must compare the same fields as the run test below, or equal items would not end up
  // side by side. Without byMaterial, items of different materials share a batch, which then
  // carries the material and receive flag of whichever came first.
  std::sort(items.begin(), items.end(), [byMaterial](const Item& a, const Item& b) {
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.submesh != b.submesh) return a.submesh < b.submesh;
    if (!byMaterial) return false;
    if (a.material != b.material) return a.material < b.material;
    return a.receive < b.receive;
  });
  const bool instancing = RenderSettings::instancing;
  for (size_t i = 0; i < items.size();) {
    size_t j = i + 1;
    // With instancing off, j stays at i + 1 and each item becomes a batch of one.
    if (instancing)
      while (j < items.size() && items[j].mesh == items[i].mesh && items[j].submesh == items[i].submesh &&
             (!byMaterial || (items[j].material == items[i].material && items[j].receive == items[i].receive)))
        ++j;
    // instanceData is appended to, not cleared, so several item lists can share one upload. With
    // 10 matrices already in it, a run of 3 gets first 10 and count 3, and the next run starts at
    // 13.
    const auto first = static_cast<std::uint32_t>(instanceData.size());
    float nearest = items[i].distance;
    for (size_t k = i; k < j; ++k) {
      instanceData.push_back(matrices[items[k].matrix]);
      nearest = std::min(nearest, items[k].distance);
    }
    batches.push_back(Batch{items[i].mesh, items[i].submesh, items[i].material, items[i].receive, first,
                            static_cast<std::uint32_t>(j - i), nearest});
    i = j;
  }
}

// Replaces the whole instance buffer, so the data must already hold the matrices of every batch
// drawn from it: Batch::first counts from its start. Empty data still reserves room for one
// matrix.
void UploadInstances(const std::vector<Mat4>& data) {
  glBindBuffer(GL_ARRAY_BUFFER, S().instanceVbo);
  // Orphan and refill: the driver does not wait for the previous frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<size_t>(data.size(), 1) * sizeof(Mat4)), nullptr,
               GL_STREAM_DRAW);
  if (!data.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(Mat4)), data.data());
}

// The instanced draw call has no argument for a first instance, so the batch's start goes in
// through PointInstances, after the mesh's vertex array is bound.
void DrawBatch(const Batch& b) {
  auto& s = S();
  const SubMesh& sm = b.mesh->submeshes[b.submesh];
  glBindVertexArray(b.mesh->glVao);
  PointInstances(b.first);
  // GL wants the start as a byte offset: firstIndex 300 with 2-byte indices is 600.
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), b.mesh->glIndexBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(static_cast<size_t>(sm.firstIndex) * b.mesh->glIndexBytes),
                          static_cast<GLsizei>(b.count));
  s.stats.drawCalls++;
  // 36 indices drawn 5 times count as 60 triangles.
  s.stats.triangles += static_cast<int>(sm.indexCount / 3 * b.count);
}

// ---- UI and debug text

void DrawUIList(const UIDrawList& dl, int fbW, int fbH) {
  auto& s = S();
  if (dl.commands.empty() || dl.indices.empty() || !s.ui.id) return;
  const size_t nv = dl.vertices.size();
  // One bad index drops the whole list before any GL state has changed. The flag keeps the message
  // from repeating every frame.
  for (auto i : dl.indices)
    if (i >= nv) {
      if (!s.loggedBadDrawList) Log::Write("Renderer: the UI draw list has an index past its vertices; UI not drawn");
      s.loggedBadDrawList = true;
      return;
    }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage builds up in the target: 0.5 drawn over 0.5 leaves
  // 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, fbW, fbH);
  UseProgram(s.ui.id);
  // The canvas is always kReferenceHeight units high and its width follows the framebuffer's
  // shape. At scale 2, a framebuffer 1600 pixels wide spans 800 units, so x is multiplied by
  // 2/800.
  const float scale = static_cast<float>(fbH) / Screen::kReferenceHeight;
  glUniform2f(s.ui.canvasToClip, 2.0f * scale / static_cast<float>(fbW), 2.0f / Screen::kReferenceHeight);
  glUniform1i(s.ui.texture, 0);
  glBindVertexArray(s.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(nv * sizeof(UIVertex)), dl.vertices.data(), GL_STREAM_DRAW);
  // The index buffer binding is part of the vertex array's state, so uiVao has to be bound before
  // this.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.uiIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(dl.indices.size() * 4), dl.indices.data(), GL_STREAM_DRAW);
  for (const auto& c : dl.commands) {
    // The sum is taken in size_t so that two large 32-bit values do not wrap on a 64-bit build and
    // pass the test.
    if (c.indexCount == 0 || static_cast<size_t>(c.firstIndex) + c.indexCount > dl.indices.size()) continue;
    // A negative clip width means no clipping, while a width of 0 clips everything away. Edges
    // round outwards to keep partly covered pixels: at scale 1, x 10.4 with width 5.2 covers
    // pixels 10 up to 16.
    if (c.clip.z >= 0) {
      const int x0 = static_cast<int>(std::floor(c.clip.x * scale)), y0 = static_cast<int>(std::floor(c.clip.y * scale));
      const int x1 = static_cast<int>(std::ceil((c.clip.x + c.clip.z) * scale));
      const int y1 = static_cast<int>(std::ceil((c.clip.y + std::max(0.0f, c.clip.w)) * scale));
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, TextureName(c.texture.get()));
    // The nearest filter is tested first, so a texture without linear filtering is clamped even
    // when repeat is set.
    glBindSampler(0, c.texture && !c.texture->linearFilter ? s.samplerClampNearest
                     : c.texture && c.texture->repeat       ? s.samplerRepeat
                                                            : s.samplerClamp);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(c.firstIndex) * 4));
    s.stats.drawCalls++;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  // A bound sampler object overrides the texture's own filter and wrap settings, so it must not
  // stay on unit 0. Depth test and face culling are left off for the caller.
  glBindSampler(0, 0);
}

// Debug text from stb_easy_font's quads (a pixel font drawn as rectangles), in canvas units.
void AddText(UIDrawList& dl, const DebugText& t, int fbH) {
  std::string text = t.text;
  // Tabs and other control characters become spaces; the newline stays because the font code
  // starts a new line on it.
  for (auto& ch : text)
    if (static_cast<unsigned char>(ch) < 32 && ch != '\n') ch = ' ';
  // A quad takes 64 bytes, four vertices of 16. Ten characters get 2764 bytes, room for 43 quads,
  // and the font code stops when the buffer is full.
  std::vector<char> buf(text.size() * 270 + 64);
  const int quads = stb_easy_font_print(0, 0, text.data(), nullptr, buf.data(), static_cast<int>(buf.size()));
  // The font's capitals are 7 units of a 10-unit line; whole pixels per unit keep it crisp.
  const float px = std::max(1.0f, std::round(t.size / 10.0f));
  const Vec2 origin(std::round(t.rect.x), std::round(t.rect.y));
  const float toCanvas = Screen::kReferenceHeight / static_cast<float>(fbH);
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The shadow goes in first so that the text covers it. At 3 pixels per unit it is shifted by 2
  // pixels right and down.
  for (int shadow = 1; shadow >= 0; --shadow) {
    const float off = shadow ? std::max(1.0f, std::round(px * 0.5f)) : 0.0f;
    const Vec4 color = shadow ? Vec4(0, 0, 0, 0.75f * t.color.w) : t.color;
    for (int q = 0; q < quads; ++q) {
      Vec2 c[4];
      for (int k = 0; k < 4; ++k) {
        // Only x and y of each 16-byte vertex are read. Vertex 1 of quad 2 starts at byte 144.
        const float* v = reinterpret_cast<const float*>(buf.data() + (static_cast<size_t>(q) * 4 + static_cast<size_t>(k)) * 16);
        const float sx = origin.x + v[0] * px + off, sy = origin.y + (v[1] + 1.0f) * px + off;
        // Layout is done in whole framebuffer pixels with y down; here y is flipped and converted
        // to canvas units, which DrawUIList scales back.
        c[k] = Vec2(sx, static_cast<float>(fbH) - sy) * toCanvas;
      }
      // stb's quads wind clockwise in y-down pixels: reverse to counter-clockwise from bottom-left.
      const Vec2 ccw[4] = {c[3], c[2], c[1], c[0]};
      dl.AddQuad(ccw, uv, color, nullptr);
    }
  }
}

void DrawDebugTexts(int fbW, int fbH) {
  auto& s = S();
  if (s.fps) {
    char line[96];
    // The floor avoids dividing by zero when no time has passed. A delta of 0.016 prints "16.0 ms
    // (62.5 fps)".
    const float dt = std::max(s.fpsDelta, 1e-6f);
    std::snprintf(line, sizeof line, "%.1f ms (%.1f fps)", dt * 1000.0f, 1.0f / dt);
    const float size = static_cast<float>(fbH) * 4.0f / 100.0f;
    s.texts.push_back(DebugText{Vec4(8, 6, static_cast<float>(fbW), size), line, size, Vec4(0, 1, 1, 1)});
  }
  if (s.texts.empty()) return;
  UIDrawList dl;
  // All texts share one list, so their vertices are uploaded once; s.texts is left filled.
  for (const auto& t : s.texts) AddText(dl, t, fbH);
  DrawUIList(dl, fbW, fbH);
}

}  // namespace engine::gl
