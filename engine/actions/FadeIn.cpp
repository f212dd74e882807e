/*
 * Makes a FadeTo whose end opacity is fixed at 255.
 */
#include "engine/actions/FadeIn.h"

namespace engine {

FadeIn* FadeIn::create(float duration) { return createAction<FadeIn>(duration, std::uint8_t{255}); }

}  // namespace engine
