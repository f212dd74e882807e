#include "home/Home.h"

// The in-game guide has no steps yet.
void Home::openGuide(int) {}
