// The items of one visit: the context that item behaviours and item events reach, the page state they share with
// the pages, and the adapters through which the display code reads item values and the form pages build their
// rows. The visit's session owns one; nothing of it outlives the visit.
#pragma once

#include <memory>
#include <string>

#include "setup/frontend/form_pages.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/page_display.h"

namespace setup {

class SetupSession;

class SessionItems final {
 public:
  explicit SessionItems(SetupSession& session);
  ~SessionItems();
  SessionItems(const SessionItems&) = delete;
  SessionItems& operator=(const SessionItems&) = delete;

  ItemContext& context() { return context_; }
  ItemReader& reader();
  FormRowSource& rows();

 private:
  class Services;
  class Reader;
  class Rows;

  PageState state_;
  ItemBehaviours behaviours_;
  ItemContext context_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<Rows> rows_;
};

}  // namespace setup
