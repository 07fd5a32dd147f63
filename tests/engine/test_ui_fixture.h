/*
 * Builds the scene the UI tests start from and clears it away again. SetUp resets the engine and
 * the event system and fixes the screen size before the canvas is made, and TearDown repeats the
 * resets so that nothing carries over to the next test. The make helpers take a null parent as
 * root.
 */
#pragma once
// A fresh scene with one 1280 x 720 canvas, and helpers to hang rectangles under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace uitest {

using namespace engine;

// The defaults give a centred 100 x 100 rectangle. Tests fill it by position in braces, so
// changing the order of the members would change what those values mean.
struct Box {
  Vec2 anchorMin{0.5f}, anchorMax{0.5f};
  Vec2 anchoredPosition{0};
  Vec2 sizeDelta{100};
  Vec2 pivot{0.5f};
};

class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    EventSystem::Reset();
    Screen::SetSize(1280, 720);
    root = Node::Create("UIRoot");
    canvas = root->AddComponent<Canvas>();
  }
  void TearDown() override {
    Screen::SetSize(1280, 720);
    Engine::ResetForTests();
    EventSystem::Reset();
  }

  RectTransform* MakeRect(const std::string& name, Node* parent, const Box& b) {
    Node* n = Node::Create(name, parent ? parent : root);
    auto* rt = n->AddComponent<RectTransform>();
    rt->SetAnchors(b.anchorMin, b.anchorMax);
    rt->SetPivot(b.pivot);
    rt->SetSizeDelta(b.sizeDelta);
    rt->SetAnchoredPosition(b.anchoredPosition);
    return rt;
  }
  // A centred, white, raycast-target image of `size` at `pos` from the parent's centre.
  Image* MakeImage(const std::string& name, Node* parent, Vec2 pos, Vec2 size) {
    RectTransform* rt = MakeRect(name, parent, Box{Vec2(0.5f), Vec2(0.5f), pos, size});
    return rt->node()->AddComponent<Image>();
  }

  Node* root = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace uitest
