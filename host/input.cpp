/*
 * Merges window messages and interrupts into one answer; glance() holds an Escape in escapeSeen
 * until pump() reports and clears it.
 */
#include "host/input.h"

#include "base/interrupts.h"
#include "platform/platform.h"

namespace input {
namespace {

bool escapeSeen = false;  // a glance saw Escape since the last pump

}  // namespace

void catchInterrupts() { interrupts::catchThem(); }

void reset() { escapeSeen = false; }

bool pump() {
    // Runs before the flags are tested, so messages are handled even when the answer is already
    // no.
    const bool escape = !platform::pumpMessages();
    const bool goOn = !(escape || escapeSeen || interrupts::stopAsked());
    escapeSeen = false;
    return goOn;
}

bool glance() {
    if (!platform::pumpMessages() || interrupts::stopAsked()) escapeSeen = true;
    return !escapeSeen;
}

bool escapePending() { return escapeSeen || interrupts::stopAsked(); }

}  // namespace input
