// How the forms engine scales with the number of questions: rebuilding the tables from a published formset,
// building the defaults caches and evaluating every control's conditions, for 10,000 questions against 1,000.
//   forms_scaling  the time for 10,000 divided by the time for 1,000 (linear would be 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/unit/engine/forms/formset_fixture.h"
#include "uefi/firmware_volume.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uefi::Guid kFormset = uefi::MakeGuid("9A4C2E86-1B7D-4F30-A5E9-6C8B0D2F4E17");
constexpr uefi::Guid kStore = uefi::MakeGuid("E7B3D159-0C6A-4A28-9F41-2D5B7C9E1A63");
constexpr int kPerForm = 50;

// Forms of 50 checkboxes; every fifth hides under the one before it and every seventh greys out under a REF's
// neighbour, as a board's forms do.
std::vector<uint8_t> Questions(int count) {
  engine::testing::Formset f;
  f.Begin(kFormset, 0x10).VarStoreEfi(1, kStore, 7, static_cast<uint16_t>(count), "BenchConfig");
  for (int q = 0; q < count; ++q) {
    if (q % kPerForm == 0) {
      if (q != 0) f.End();
      f.Form(static_cast<uint16_t>(1 + q / kPerForm), 0x11);
      if (q + kPerForm < count) f.Ref(0x12, static_cast<uint16_t>(2 + q / kPerForm));
    }
    const uint16_t id = static_cast<uint16_t>(q + 1);
    const bool hidden = q % 5 == 4, greyed = q % 7 == 6;
    if (hidden) f.Scope(engine::ifr::kSuppressIf).EqIdVal(static_cast<uint16_t>(id - 1), 1);
    if (greyed) f.Scope(engine::ifr::kGrayOutIf).EqIdVal(static_cast<uint16_t>(id - 2), 0);
    f.Checkbox(0x13, id, 1, static_cast<uint16_t>(q), static_cast<uint8_t>(q % 2));
    if (greyed) f.End();
    if (hidden) f.End();
  }
  f.End();  // the last FORM
  f.End();  // FORM_SET
  return f.PackageList(kFormset);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One round: engine started on a fresh firmware, then the timed work.
double Measure(const std::vector<uint8_t>& section, int questions) {
  double best = 1e9;
  {
    fake::Firmware firmware;
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
    firmware.hii_database().Add(Questions(questions));
    // The settings are stored already, as on any boot after the first.
    firmware.variables().Seed(u"BenchConfig", kStore, 7, std::vector<uint8_t>(static_cast<size_t>(questions), 0));
    static constexpr engine::HookTable kNoHooks({});
    base::Result<std::unique_ptr<engine::Engine>> started = engine::Engine::Start(kNoHooks, firmware.image());
    if (!started.ok()) {
      std::fprintf(stderr, "engine did not start\n");
      std::exit(1);
    }
    engine::Engine& e = **started;
    const Clock::time_point start = Clock::now();
    if (e.forms().rebuilder().RebuildFormTables().IsError() || e.variables().LoadDefaultsCaches().IsError() ||
        e.variables().LoadVariableCache(engine::Defaults::kStandard).IsError()) {
      std::fprintf(stderr, "rebuild or defaults failed\n");
      std::exit(1);
    }
    engine::FormTables& tables = e.tables();
    size_t shown = 0;
    for (uint32_t c = 0; c < tables.control_count(); ++c) {
      const engine::FormControl& control = tables.control_at(c);
      if (!control.exists() || control.record().hii_handle == 0) continue;
      shown += e.forms().conditions().EvaluateConditions(control) == engine::ConditionCode::kNone;
    }
    const double took = Seconds(Clock::now() - start);
    if (shown == 0) std::exit(1);
    best = std::min(best, took);
  }
  return best;
}

}  // namespace

int main() {
  std::ifstream file(std::string(QUOR_BOARD_FORMS_DIR) + "/setup_data.bin", std::ios::binary);
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<uint8_t> section(sizeof engine::kSetupDataSectionGuid);
  std::memcpy(section.data(), &engine::kSetupDataSectionGuid, sizeof engine::kSetupDataSectionGuid);
  section.insert(section.end(), image.begin(), image.end());
  // Rounds alternate between the sizes, so that a busy moment of the machine weighs on both; each keeps its best.
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 15; ++round) {
    small = std::min(small, Measure(section, 1000));
    large = std::min(large, Measure(section, 10000));
  }
  std::printf("forms_scaling %.2f 12\n", large / small);
  return 0;
}
