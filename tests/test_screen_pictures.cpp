// The headless screen of test programs that present whole pictures of the show.
#include "tests/gl_test_support.h"

const TestScreen testScreen{256, 144};
