// The browser's side of the platform layer: the hooks through which the key
// poll and the key waits give the page its turn. The program itself runs
// straight through; under Asyncify these calls suspend it and resume it later.
#pragma once

// Called by every key poll: about once per animation frame (the rest of the
// time it returns at once) presents the screen and yields until the next one.
void webPollHook();

// Yields until a key is pushed or `timeout_ms` has passed (never, when negative).
void webWaitForKey(int timeout_ms);

// Tells the page that the program has ended with `code`, then never returns:
// the page starts a fresh instance to run it again.
[[noreturn]] void webEndProcess(int code);
