#pragma once
// Work that may wait a long time (a print server, a desktop service's
// dialog) runs on a thread of its own, so that the windows go on painting and
// answering; what it found comes back to the message loop's thread. While any
// such work is under way the loop looks for finished work every few tens of
// milliseconds; otherwise it does not look at all.

#include <functional>

// Runs Work on a new thread. Work must not touch windows, controls or the
// library's text and drawing: it returns what to do with its result, and
// that runs on the loop's thread, from the loop, once Work has returned.
// Without a running application the whole of it runs at once, here.
void RunInBackground(std::function<std::function<void()>()> Work);

// How many pieces of work have started and not yet come back.
int BackgroundWorkPending();
