// The headless screen of test programs that look at pixels of their own targets.
#include "tests/gl_test_support.h"

const TestScreen testScreen{64, 64};
