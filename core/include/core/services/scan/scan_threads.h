#pragma once

namespace korvel {

// Work a program asks of every worker thread a scan starts (the probe's workers and the result's
// formatting threads), run on the thread before its first task: the command line lays each
// thread's heap out on huge pages. Set once, before the first scan; none by default.
using ScanThreadStart = void (*)();
void setScanThreadStart(ScanThreadStart start);

// Runs the work set by setScanThreadStart, if any, on the calling thread.
void scanThreadStarted();

}  // namespace korvel
