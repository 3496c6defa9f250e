// Lowers the calling thread's scheduling priority, for work that runs ahead in the background
// (the music analysis) and must not slow the start-up or the frames it competes with for cores:
// the scheduler then runs it where the main thread leaves time. A thread that waits for such work
// gives its core to it anyway. Nothing happens where the system refuses.
#pragma once

void lower_this_thread_priority();
