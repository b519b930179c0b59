// Input as the driver sees it: the platform's message pump, SIGINT and SIGTERM, and looks at
// input between the pumps the show places.
//
// The show acts on Escape only at its own pumps. Long loading work in between (probe filters,
// warm-up frames, the pause) still looks at input often, so that the window keeps answering the
// desktop and Escape is not lost: such a glance keeps what it saw for the next pump, and tells
// the work to stop early.
#pragma once

namespace input {

// Lets SIGINT and SIGTERM end the show the way Escape does. The handler only sets a flag (a
// second signal ends the process at once, as by default).
void catchInterrupts();

// What the glances of one run of the show saw.
struct Input {
    bool escapeSeen = false;  // a glance saw Escape (or an interrupt) since the last pump

    // One of the show's own pumps: answers false when Escape was pressed (now or seen by a glance
    // since the last pump) or an interrupt came; true to go on.
    bool pump();
    // A look at input between the show's pumps: handles the window's messages and keeps an Escape
    // or an interrupt for the next pump. Answers true while neither has been seen, so it serves
    // as the "keep going?" hook of long work.
    bool glance();
    // Whether an Escape or an interrupt is waiting for the next pump.
    bool escapePending() const;
};

}  // namespace input
