/*
 * Makes a FadeTo whose end opacity is fixed at 0.
 */
#include "engine/actions/FadeOut.h"

namespace engine {

FadeOut* FadeOut::create(float duration) { return createAction<FadeOut>(duration, std::uint8_t{0}); }

}  // namespace engine
