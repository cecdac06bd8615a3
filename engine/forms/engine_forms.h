// The forms engine as the rest of the engine and the graphical setup reach it: the rebuild of the live tables, the
// expression evaluator over them, the condition evaluator, and the boxes that show a failed check. One object per
// engine, made once its tables exist.
#pragma once

#include <memory>

#include "engine/forms/conditions.h"
#include "engine/forms/expression_evaluator.h"
#include "engine/forms/form_rebuild.h"
#include "engine/forms/form_updates.h"
#include "engine/forms/forms_environment.h"
#include "engine/forms/page_walk.h"

namespace engine {

class Engine;

class EngineForms {
 public:
  static base::Result<std::unique_ptr<EngineForms>> Create(Engine& engine);
  ~EngineForms();

  FormRebuilder& rebuilder() { return rebuilder_; }
  FormUpdates& updates() { return updates_; }
  FormsEnvironment& environment() { return environment_; }
  ExpressionEvaluator& evaluator() { return evaluator_; }
  ConditionEvaluator& conditions() { return conditions_; }
  CheckMessages& check_messages() { return *messages_; }
  QuestionStore& store() { return *store_; }
  TextServices& text() { return *text_; }
  PageWalk& walk() { return walk_; }

  // What a visit to setup loads before its pages are shown, in this order: the tables rebuilt, every callback told
  // the form opens, the defaults caches built, the current values loaded over the standard defaults, every callback
  // asked for its value, the snapshot of stored values released.
  base::Status LoadSetupForms();
  // One debug line per formset of the live tables (pages, controls, conditions as they evaluate now, values read)
  // and one for the whole; a rebuild that is run again must give the same tables.
  void ReportForms();

 private:
  EngineForms(Engine& engine, std::unique_ptr<QuestionStore> store, std::unique_ptr<TextServices> text,
              std::unique_ptr<CheckMessages> messages);

  Engine& engine_;
  std::unique_ptr<QuestionStore> store_;
  std::unique_ptr<TextServices> text_;
  std::unique_ptr<CheckMessages> messages_;
  FormsEnvironment environment_;
  ExpressionEvaluator evaluator_;
  ConditionEvaluator conditions_;
  FormUpdates updates_;
  FormRebuilder rebuilder_;
  PageWalk walk_;
};

}  // namespace engine
