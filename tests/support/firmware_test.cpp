#include "tests/support/firmware_test.h"

namespace test {

void ExpectClean(const fake::Firmware& firmware) {
  for (const fake::Pool::Allocation& leak : firmware.pool().Live()) {
    ADD_FAILURE() << "pool memory not freed: allocation #" << leak.serial << " of " << leak.size << " bytes";
  }
  for (const std::string& fault : firmware.faults()) ADD_FAILURE() << "firmware misuse: " << fault;
}

}  // namespace test
