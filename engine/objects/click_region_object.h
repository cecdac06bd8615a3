// A region of the text screen that the text-mode front end makes clickable: it takes a pointer action inside it.
#pragma once

#include <cstdint>

#include "engine/objects/engine_object.h"

namespace engine {

// Text cells, inclusive on every side.
struct ClickRegionRow {
  uint32_t left;
  uint32_t top;
  uint32_t right;
  uint32_t bottom;
  uint32_t value;
};

// The front end that owns click regions: they take clicks only while it shows a page that is not hidden.
class ClickTarget {
 public:
  virtual bool ShowsVisiblePage() const = 0;

 protected:
  ~ClickTarget() = default;
};

class ClickRegionObject : public EngineObject {
 public:
  // front_end may be null: then no click is taken.
  ClickRegionObject(Engine& engine, const ClickTarget* front_end) : EngineObject(engine), front_end_(front_end) {}

  base::Result<void> Initialize(const ClickRegionRow& row);
  base::Result<void> HandleAction(ActionSource& source) override;

  uint32_t value() const { return row_.value; }

 private:
  const ClickTarget* front_end_;
  ClickRegionRow row_{};
};

}  // namespace engine
