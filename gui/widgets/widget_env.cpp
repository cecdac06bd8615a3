#include "gui/widgets/widget_env.h"

#include "gui/runtime/gui_session.h"

namespace gui {
namespace {
WidgetEnv g_env;
WidgetHost g_default_host;
}  // namespace

WidgetEnv WidgetEnv::ForSession(GuiSession& session, ImageCache* images, WidgetHost* host) {
  WidgetEnv env;
  env.app = &session.app();
  env.animations = &session.animations();
  env.focus = &session.focus();
  env.timers = &session.timers();
  env.deferred = &session.deferred();
  env.display = &session.display();
  env.images = images;
  env.tooltip = session.tooltip();
  env.host = host;
  return env;
}

WidgetEnv& Env() { return g_env; }
void SetEnv(const WidgetEnv& env) { g_env = env; }
void ClearEnv() { g_env = WidgetEnv{}; }
WidgetHost& Host() { return g_env.host ? *g_env.host : g_default_host; }

int32_t ScaledX(int32_t value) { return static_cast<int32_t>(static_cast<float>(value) * Host().ScaleX()); }
int32_t ScaledY(int32_t value) { return static_cast<int32_t>(static_cast<float>(value) * Host().ScaleY()); }

}  // namespace gui
