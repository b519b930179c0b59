/*
 * Folds window messages, a remembered Escape and signals into one go-on answer.
 */
#include "host/input.h"

#include "base/interrupts.h"
#include "platform/platform.h"

namespace input {

void catchInterrupts() { interrupts::catchThem(); }

bool Input::pump() {
    // Pumped before the other checks, so window messages are handled even when an Escape is
    // already waiting.
    const bool escape = !platform::pumpMessages();
    const bool goOn = !(escape || escapeSeen || interrupts::stopAsked());
    escapeSeen = false;
    return goOn;
}

bool Input::glance() {
    if (!platform::pumpMessages() || interrupts::stopAsked()) escapeSeen = true;
    return !escapeSeen;
}

bool Input::escapePending() const { return escapeSeen || interrupts::stopAsked(); }

}  // namespace input
