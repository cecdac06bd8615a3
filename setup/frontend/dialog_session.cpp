#include "setup/frontend/dialog_session.h"

#include <cstring>

#include "engine/strings/hii_strings.h"
#include "gui/widgets/edit_box.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/small_widgets.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_label.h"

namespace setup {
namespace {

DialogSession* running = nullptr;

base::Buffer Bytes(const void* data, size_t size) {
  base::Result<base::Buffer> b = base::Buffer::CopyOf({static_cast<const uint8_t*>(data), size});
  return b ? b.ReleaseValue() : base::Buffer();
}

}  // namespace

void ShowDialogItem(PageItemNode& node, DialogHost& host) {
  gui::Widget* w = node.widget;
  ItemRecord* r = node.record;
  if (w == nullptr || r == nullptr) return;
  w->UpdateColors();  // the colours that the style run gave
  const uint64_t engine_package = reinterpret_cast<uint64_t>(engine::kEngineStrings);
  auto text = [&] {
    std::u16string t = r->gui && r->gui->string_id != 0 ? host.GetString(engine_package, r->gui->string_id) : u"";
    return t.empty() ? std::u16string(u" ") : t;  // a label keeps its last text when given none
  };
  switch (node.widget_type) {
    case WidgetType::kTextLabel: {
      if (!r->gui) return;
      base::Result<base::Buffer> value = gui::TextValue(text());
      if (!value) return;
      w->SetValueType(gui::ValueType::kText);
      w->SetValue(value.ReleaseValue());
      return;
    }
    case WidgetType::kTextButton:
      if (r->gui) static_cast<gui::TextButton*>(w)->SetLabelText(text());
      return;
    case WidgetType::kListBox: {
      auto data = std::make_unique<gui::OptionListData>();
      int16_t current = 0;  // the row shown as chosen
      if (r->options) {
        for (const ItemOptionList::Entry& e : r->options->entries) {
          data->options.push_back({gui::ValueType::kText, host.GetString(r->options->hii_handle, e.string_id)});
        }
      } else if (r->gui && r->gui->page_data != 0) {
        const auto* lines =
            reinterpret_cast<const ListPayload*>(r->gui->page_data);  // NOLINT(performance-no-int-to-ptr)
        for (const std::u16string& t : lines->texts) data->options.push_back({gui::ValueType::kText, t});
        if (lines->current < lines->texts.size()) current = static_cast<int16_t>(lines->current);
      } else {
        return;
      }
      w->SetValueFormat(gui::ValueFormat::kOptionList);
      w->SetData(std::move(data));
      w->SetValueType(gui::ValueType::kOption);
      w->SetValue(Bytes(&current, sizeof current));
      return;
    }
    case WidgetType::kLevelBar:
      if (r->gui) {
        const uint32_t level = r->gui->value;
        static_cast<gui::LevelBar*>(w)->SetLevel(Bytes(&level, sizeof level), 100);
      }
      return;
    case WidgetType::kEditBox:
      if (r->kind == kind::kTextInputField && r->gui) {
        base::Result<base::Buffer> empty = gui::TextValue(u"");
        if (!empty) return;
        // The limits first: the field reads them when it learns that it holds a text.
        w->SetData(std::make_unique<gui::TextLimits>(0, static_cast<uint16_t>(r->gui->value)));
        w->SetValueType(gui::ValueType::kText);
        w->SetValue(empty.ReleaseValue());
      }
      return;
    default:
      return;
  }
}

void ReleaseDialogTree(PageItemNode* root) {
  if (root == nullptr) return;
  DestroyItemWidgets(*root);
  FreeItemTree(*root);
}

DialogSession::DialogSession(DialogHost& host, SetupActions& actions) : host(host), actions(actions) { running = this; }

DialogSession::~DialogSession() {
  if (running == this) running = nullptr;
}

DialogSession* DialogSession::Current() { return running; }

void DialogSession::Build() {
  confirm.Build();
  popups.Build();
}

}  // namespace setup
