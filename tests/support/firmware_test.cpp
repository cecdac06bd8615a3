#include "tests/support/firmware_test.h"

namespace test {

void ExpectClean(const fake::Firmware& firmware) {
  for (const fake::Pool::Allocation& leak : firmware.pool().Live()) {
    ADD_FAILURE() << "pool memory not freed: allocation #" << leak.serial << " of " << leak.size << " bytes";
  }
  for (const auto& volume : firmware.file_systems()) {
    if (volume->open_count() != 0) ADD_FAILURE() << volume->open_count() << " file handles left open";
  }
  for (const std::string& fault : firmware.faults()) ADD_FAILURE() << "firmware misuse: " << fault;
}

}  // namespace test
