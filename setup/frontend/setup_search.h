// Setup search: F9 over the "Qv Mode" or the "Advanced Mode" page opens a dialog in which the user types a query;
// every setting of the board's own formset whose English prompt contains it (letters compared without case) becomes
// a live setup row in the dialog's result list, built as the form pages build it, so that the setting can be
// changed there and is saved with the others. Leaving the dialog shows the page it was opened over, with the values
// read again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/frontend/dialog_host.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/page_rows.h"

namespace setup {

class DialogSession;

namespace kind {
inline constexpr uint32_t kSearchRoot = 0x1004D;
inline constexpr uint32_t kSearchPanel = 0x1004C;
inline constexpr uint32_t kSearchQuery = 0x1004B;
}  // namespace kind

// A query holds at most this many characters; a search finds at most this many settings.
inline constexpr size_t kSearchQueryLength = 32;
inline constexpr size_t kMostSearchResults = 512;

// A setting found: its place in the live tables.
struct SearchResult {
  uint32_t page_index = 0;
  uint32_t position = 0;
  bool operator==(const SearchResult&) const = default;
};

// Letters a to z made capitals; every other character stays.
std::u16string UpperAscii(std::u16string_view text);
// Empty, or one character that is not a digit, is too short to search for.
bool SearchQueryTooShort(std::u16string_view query);
// Whether the prompt contains the query (already in capitals), comparing the prompt's letters as capitals.
bool PromptMatches(std::u16string_view prompt, std::u16string_view upper_query);
// The forms that are never searched.
bool FormSearched(uint16_t form_id);

class SetupSearch {
 public:
  explicit SetupSearch(DialogSession& session) : session_(session) {}
  ~SetupSearch();
  SetupSearch(const SetupSearch&) = delete;
  SetupSearch& operator=(const SetupSearch&) = delete;

  PageItemNode* root() const { return dialog_.root; }
  const std::vector<SearchResult>& results() const { return results_; }
  const std::u16string& query() const { return query_; }

  // F9: the dialog over the page shown now, with the focus in the query.
  void Open();
  // The query field reported its text (Enter): the search runs.
  void Search(std::u16string_view text);
  // "OK": the field's text is taken as by Enter.
  void OnOk();
  // Escape, "Exit": the page the dialog was opened over comes back, its values read again.
  void Close();

  // The settings whose prompts contain the query, in page order, then control order; at most kMostSearchResults.
  void CollectMatches(ItemContext& context);

 private:
  void Build();
  void ClearRows();
  void BuildRows(ItemContext& context);
  void ShowMessage(uint16_t title, std::u16string_view text);

  DialogSession& session_;
  PageTree dialog_;
  std::u16string query_;
  std::vector<SearchResult> results_;
  bool open_ = false;
  // Where the dialog was opened: the page, its focused item and its open form page.
  PageItemNode* saved_page_ = nullptr;
  ItemRecord* saved_item_ = nullptr;
  PageItemNode* saved_return_page_ = nullptr;
  ItemRecord* saved_return_item_ = nullptr;
  PageItemNode* saved_form_page_ = nullptr;
  StringSlot message_;
};

// The F9 hot key.
void OnSearchKey(ItemContext& context);
// The search button of the "Advanced Mode" and "Qv Mode" pages.
uint64_t OnSearchButton(uint64_t record, uint64_t detail);

}  // namespace setup
