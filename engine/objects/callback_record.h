// What an object reports to whoever listens: a page, a value, an answer, a tab or a list item chosen. The code that
// runs an object owns the record the object fills (its cookie); a report without a record means "cancelled".
#pragma once

#include <cstdint>
#include <variant>

namespace engine {

class EngineObject;

// A submenu control was chosen.
struct PageChosen {
  uint16_t page_index;
};

// An edit box or value control confirmed a value: where it goes in its variable, and the new value or text.
struct ValueEntered {
  uint32_t variable_index;
  uint32_t offset;
  uint32_t width;
  const void* value;
};

// A message box was answered: the button index (0 first button, 1 second button or Escape, n label n).
struct ButtonAnswer {
  uint64_t answer;
};

// A password control confirmed a new password text.
struct PasswordEntered {
  uint32_t variable_index;
  uint32_t offset;
  uint32_t width;
  const char16_t* text;
};

// A tab of the menu-tab row was chosen.
struct TabChosen {
  uint32_t page_index;
};

// A list box reported an item: the selection, or a hot-key item that leaves the selection alone.
struct ItemChosen {
  uint16_t index;
};

using CallbackRecord =
    std::variant<std::monostate, PageChosen, ValueEntered, ButtonAnswer, PasswordEntered, TabChosen, ItemChosen>;

// The receiver of an object's reports. record is the object's cookie as it filled it, or null for a cancel.
class ObjectListener {
 public:
  virtual void OnObjectResult(EngineObject& object, const CallbackRecord* record) = 0;

 protected:
  ~ObjectListener() = default;
};

}  // namespace engine
