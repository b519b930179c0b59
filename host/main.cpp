/*
 * Repairs the standard streams before anything else runs, then hands over to the driver.
 */
#include "host/driver.h"
#include "host/input.h"
#include "host/standard_streams.h"

int main() {
    reopenClosedStandardStreams();
    input::catchInterrupts();
    return runDemo();
}
