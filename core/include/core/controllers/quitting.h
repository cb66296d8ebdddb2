#pragma once
// The application is ending. Once everything the user made is written, the work still running
// in the background has no one left to show its result to: a preview render or a waveform stops
// where it is and keeps no part of what it made, so that the end does not wait for it.

namespace korvel::quitting {

// Everything that must be written is written: background work may stop.
void begin();
bool begun();
// A new start of the application's services in the same process (tests).
void reset();

}  // namespace korvel::quitting
