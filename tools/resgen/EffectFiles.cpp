#include "EffectFiles.h"

namespace resgen {

void EffectFiles::write(OutputTree&) const {}

}  // namespace resgen
