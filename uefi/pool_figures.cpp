#include "uefi/pool_figures.h"

namespace uefi {

PoolFigures& DriverPoolFigures() {
  static PoolFigures figures;
  return figures;
}

}  // namespace uefi
