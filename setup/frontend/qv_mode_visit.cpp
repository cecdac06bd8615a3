/*
 * Connects the Qv Mode page to the running setup session: it builds the page once, hands it the
 * session's engine, display and items, and carries out the page's requests for a face change or a
 * question. Entering the page from the Advanced Mode page remembers the focused item; going back
 * hands that item to the session's pages and forgets it. The free row handlers carry no object, so
 * they reach the visit through one file-wide pointer set by the constructor.
 */
#include "setup/frontend/qv_mode_visit.h"

#include "engine/core/engine.h"
#include "engine/variables/variable_cache.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/qv_mode_board.h"
#include "setup/frontend/setup_session.h"

namespace setup {
namespace {

QvVisit* current_visit = nullptr;

// Byte 448 of Setup (the engine's variable 0) set: setup opens on the Qv Mode page.
constexpr uint32_t kSetupVariable = 0;
constexpr uint32_t kStartFaceByte = 448;

}  // namespace

QvVisit::QvVisit(SetupSession& session) : session_(session), board_(MakeProviderFacts()) { current_visit = this; }

QvVisit::~QvVisit() {
  // The page goes first, while Current() still answers and the board facts it refers to are alive.
  page_.reset();
  // A visit constructed later has taken the pointer over; it is left alone then.
  if (current_visit == this) current_visit = nullptr;
}

QvVisit* QvVisit::Current() { return current_visit; }

bool QvVisit::Build(const QvPageOptions& options) {
  if (page_) return true;
  RegisterQvPageBehaviours(*session_.items().context().behaviours);
  QvPageOptions o = options;
  // The caller's scale is replaced with the session's; the other options pass through unchanged.
  o.scale = session_.scale();
  page_ = QvModePage::Build(*this, *board_, o);
  return page_ != nullptr;
}

bool QvVisit::StartsOnQvMode() {
  uint8_t byte = 0;
  engine::VariableCaches& variables = session_.engine().variables();
  // Without current values, or when the read fails, setup does not open on this page.
  if (!variables.has_current()) return false;
  if (variables.ReadCachedValue(kSetupVariable, kStartFaceByte, 1, &byte, engine::Defaults::kCurrent).IsError()) {
    return false;
  }
  return byte != 0;
}

bool QvVisit::on_qv_page() { return page_ && page_->shown(); }

bool QvVisit::on_advanced_page() {
  PageItemNode* advanced = session_.pages().advanced_root();
  return advanced != nullptr && session_.display().current_page() == advanced;
}

void QvVisit::ToggleFaces(ItemContext& context) {
  if (!page_) return;
  if (on_advanced_page()) {
    // During an item event the event's own copy of the page state counts, so the focused item is
    // taken from it; the session's pages serve when there is no copy.
    saved_advanced_item_ = context.state != nullptr ? context.state->return_item : session_.pages().return_item;
    page_->Enter();
    return;
  }
  if (on_qv_page()) page_->Leave();
}

void QvVisit::EnterFromAdvanced() {
  if (!page_ || !on_advanced_page()) return;
  saved_advanced_item_ = session_.pages().return_item;
  page_->Enter();
}

engine::Engine& QvVisit::Engine() { return session_.engine(); }
PageDisplay& QvVisit::Display() { return session_.display(); }
ItemContext& QvVisit::Items() { return session_.items().context(); }
const WidgetFactoryContext& QvVisit::Factory() { return session_.factory(); }

void QvVisit::ShowAdvancedFace() {
  ItemRecord* item = saved_advanced_item_;
  saved_advanced_item_ = nullptr;
  session_.pages().ShowAdvancedFace(item);
  SyncPageState();
}

// A switch made inside an item event: the event's copy of where the pages are follows, or the end of the event
// would write the old places back.
void QvVisit::SyncPageState() {
  ItemContext& items = Items();
  if (items.pages != nullptr && items.state != nullptr) items.pages->LoadPageState(*items.state);
}

void QvVisit::SetMainPage(PageItemNode* page, ItemRecord* focus) {
  session_.pages().return_page = page;
  session_.pages().return_item = focus;
  SyncPageState();
}

void QvVisit::AskLoadDefaults() { session_.dialogs().confirm.OnDefaultsKey(); }
void QvVisit::AskSaveAndExit() { session_.dialogs().confirm.OnSaveAndExitKey(); }
void QvVisit::AskExit() { session_.dialogs().confirm.OnEscapeKey(); }

uint64_t OnQvModeButton(uint64_t, uint64_t) {
  if (QvVisit* visit = QvVisit::Current()) visit->EnterFromAdvanced();
  return 0;
}

uint64_t OnQvDefaultButton(uint64_t, uint64_t) {
  if (QvVisit* visit = QvVisit::Current()) visit->AskLoadDefaults();
  return 0;
}

uint64_t OnQvSaveExitButton(uint64_t, uint64_t) {
  if (QvVisit* visit = QvVisit::Current()) visit->AskSaveAndExit();
  return 0;
}

}  // namespace setup
