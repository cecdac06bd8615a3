// Pointer routing and keyboard focus. The router hit-tests the view tree and keeps the hovered and the captured
// view; the focus list keeps the views that can take the keyboard focus. Both remember views through handles that
// clear themselves, so a view freed by its own handler (or by a page change between a press and its release)
// is simply forgotten.
#pragma once

#include <cstdint>
#include <span>

#include "gui/runtime/application.h"
#include "gui/runtime/ref.h"
#include "gui/widgets/view.h"

namespace gui {

// How far a release may land from its press and still count as a click.
inline constexpr int32_t kClickSlop = 20;

class FocusList : public KeyListener {
 public:
  // Reorder and insert take at most this many views at once; more are refused.
  static constexpr size_t kMaxBatch = 20;

  enum class Move : uint8_t {
    kNextEnabled = 1,      // toward the tail
    kPreviousEnabled = 2,  // toward the head
    kLast = 3,             // the tail
    kFirst = 4,            // the head
    kFirstEnabledFromHead = 5,
    kFirstEnabledFromTail = 6,
    kCurrent = 7,
  };

  FocusList(Application& app, DisplayManager* display) : app_(app), display_(display) {}
  ~FocusList() override;

  void OnKey(uint8_t action) override;
  void AddItem(View* view, bool enabled);
  void FocusFirst();
  bool ReorderItems(std::span<View* const> views);
  bool InsertItems(View* after, std::span<View* const> views);
  bool RemoveItems(View* view, std::span<View* const> views);
  void Clear();
  void EnsureFocus();
  void SetFocus(View* view);
  void ClearFocus(View* view);
  View* Navigate(Move move) const;
  View* focused() const;
  size_t size() const;

 private:
  struct Node {
    bool enabled = false;
    WeakPtr<View> view;
    Node* toward_head = nullptr;
    Node* toward_tail = nullptr;
  };
  Node* Find(const View* view) const;
  void Unlink(Node* node);
  void PurgeDead();
  static bool Usable(const Node* n) { return n && n->enabled && n->view; }

  Application& app_;
  DisplayManager* display_;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  Node* current_ = nullptr;
};

class PointerRouter : public PointerListener, public Application::PressPoint {
 public:
  PointerRouter(Application& app, FocusList& focus);
  ~PointerRouter() override;

  void SetRoot(View* root) { root_ = root; }
  View* root() const { return root_.get(); }
  View* hover() const { return hover_.get(); }
  View* captured() const { return captured_.get(); }

  void Move(int32_t x, int32_t y) override;
  void LeftDown(int32_t x, int32_t y) override;
  void LeftUp(int32_t x, int32_t y) override;
  void RightDown(int32_t x, int32_t y) override;
  void RightUp(int32_t x, int32_t y) override;
  void ThirdButton(int32_t x, int32_t y) override;
  void ClearHover() override { hover_.reset(); }

  void Get(int32_t& x, int32_t& y) override { x = press_x_, y = press_y_; }
  void Set(int32_t x, int32_t y) override { press_x_ = x, press_y_ = y; }

 private:
  View* Hit(int32_t x, int32_t y);

  Application& app_;
  FocusList& focus_;
  WeakPtr<View> root_;
  WeakPtr<View> captured_;
  WeakPtr<View> hover_;
  int32_t press_x_ = -1;
  int32_t press_y_ = -1;
};

}  // namespace gui
