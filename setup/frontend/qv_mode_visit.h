// The "Qv Mode" page in a visit to setup: the page built over the visit's display, items and engine, the two faces
// of setup switched by F7 and by the pages' own buttons, and the page's changes made before a save.
#pragma once

#include <memory>

#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/qv_mode.h"

namespace setup {

class SetupSession;

class QvVisit final : public QvPageHost {
 public:
  explicit QvVisit(SetupSession& session);
  ~QvVisit() override;
  QvVisit(const QvVisit&) = delete;
  QvVisit& operator=(const QvVisit&) = delete;

  // The visit's face while it runs; null outside a visit.
  static QvVisit* Current();

  // Builds the page once per visit; false when it could not be built (the visit goes on without it).
  bool Build(const QvPageOptions& options);
  // Whether the settings ask setup to open on the Qv Mode page (byte 448 of Setup).
  bool StartsOnQvMode();
  QvModePage* page() const { return page_.get(); }
  bool on_qv_page();
  bool on_advanced_page();

  // F7: from the Advanced Mode page to the Qv Mode page and back; nothing on any other page.
  void ToggleFaces(ItemContext& context);
  // The Qv Mode page from the Advanced Mode page's button.
  void EnterFromAdvanced();

  // QvPageHost
  engine::Engine& Engine() override;
  PageDisplay& Display() override;
  ItemContext& Items() override;
  const WidgetFactoryContext& Factory() override;
  void ShowAdvancedFace() override;
  void SetMainPage(PageItemNode* page, ItemRecord* focus) override;
  void AskLoadDefaults() override;
  void AskSaveAndExit() override;
  void AskExit() override;

 private:
  void SyncPageState();

  SetupSession& session_;
  std::unique_ptr<QvBoardFacts> board_;
  std::unique_ptr<QvModePage> page_;
  // The item of the Advanced Mode page that was focused when the Qv Mode page was entered from it.
  ItemRecord* saved_advanced_item_ = nullptr;
};

// Row handlers: the Advanced Mode page's "QvMode(F7)" button, and the Qv Mode page's bottom-bar questions.
uint64_t OnQvModeButton(uint64_t record, uint64_t detail);
uint64_t OnQvDefaultButton(uint64_t record, uint64_t detail);
uint64_t OnQvSaveExitButton(uint64_t record, uint64_t detail);

}  // namespace setup
