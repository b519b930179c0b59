// The GL checking mode: the driver's debug output on, synchronous, and each error or warning it
// gives reported once on stderr with the pass whose program was in use (or the step under way
// when none was). On in every GL test and whenever a program that draws (the demo, capture, the
// studio) runs with DEMO_GL_CHECK=1: gl::prepareContext turns it on. A run without it pays nothing.
#pragma once

#include <cstdint>

namespace gl_check {

// Whether the environment asks for the checking mode (DEMO_GL_CHECK=1).
bool requested();

// Turns debug output on and starts following which program is in use. Needs the entry points;
// calling it again (for a new context) keeps the one wrapper.
void install();
bool installed();

// Names a linked program in reports (a ShaderPass's name); unnamed programs show their number.
void nameProgram(uint32_t program, const char* name);

// What the program is doing between draws ("compile post pass 4"); shown with each report.
void setStage(const char* stage, int32_t index = -1);

// While on, messages are neither reported nor counted: a test that provokes errors on purpose.
void setExpectingErrors(bool expecting);

// Messages reported so far (each distinct one once).
int32_t reportCount();

}  // namespace gl_check
