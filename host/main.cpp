#include "host/driver.h"
#include "host/input.h"
#include "host/standard_streams.h"
#include "platform/platform.h"

int main() {
    platform::attachStandardStreams();
    reopenClosedStandardStreams();
    input::catchInterrupts();
    return runDemo();
}
